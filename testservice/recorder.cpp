/*
 * Stores a request as two files that share a numbered base name, the headers first and the body
 * second. Each file is filled under a temporary name and then renamed into place.
 */
#include "testservice/recorder.h"

#include <cstdio>
#include <fstream>

namespace testservice {
namespace {

void WriteWhole(const std::string& path, const std::string& data) {
  const std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << data;
  }
  // The inner block has closed the stream by now, so the data has left its buffer before the final
  // name appears.
  std::rename(tmp.c_str(), path.c_str());
}

// The operation name comes from the request: keep it to safe file-name characters.
std::string SafeName(const std::string& s) {
  std::string out;
  for (char c : s)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') out += c;
  // A name with no usable character becomes "unknown".
  return out.empty() ? "unknown" : out.substr(0, 80);
}

}  // namespace

void Recorder::Record(const std::string& requestLine,
                      const std::vector<std::pair<std::string, std::string>>& headers, const std::string& operation,
                      const std::string& body) {
  if (folder_.empty()) return;
  char number[16];
  // The atomic counter gives concurrent requests different numbers; 7 becomes "0007".
  std::snprintf(number, sizeof number, "%04d", next_++);
  const std::string base = folder_ + "/" + number + "-" + SafeName(operation);
  std::string head = requestLine + "\n";
  for (const auto& [name, value] : headers) head += name + ": " + value + "\n";
  WriteWhole(base + ".headers", head);
  WriteWhole(base + ".xml", body);
}

}  // namespace testservice
