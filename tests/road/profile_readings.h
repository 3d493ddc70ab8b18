// What readers read from a profile file, for tests that compare files by it.
#pragma once

#include <map>
#include <string>

#include "platform/profile.h"
#include "platform/text.h"
#include "temp_app.h"

namespace audittest {

// "section/key" (folded) -> the value the profile reader reads.
using Readings = std::map<std::string, std::string>;

// The value of every key of every section name the file holds, read by the
// profile reader (the first section of a name and its first key win), names
// without regard to case. A section named "" is a record taken out of
// reading, not one that any writer names.
inline Readings ReadingsOf(const std::string& file) {
  const std::string text = testsupport::ReadFile(file);
  Readings readings;
  std::string section;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    if (pos == 0 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);  // the readers' mark, at the start only
    line.erase(0, line.find_first_not_of(" \t"));
    if (line.starts_with("[")) {
      section = line.substr(1, line.find(']') - 1);
      section.erase(0, section.find_first_not_of(" \t"));
      section.erase(section.find_last_not_of(" \t") + 1);
    } else if (auto eq = line.find('='); eq != std::string::npos && !section.empty()) {
      std::string key = line.substr(0, eq);
      key.erase(key.find_last_not_of(" \t") + 1);
      readings[platform::text::FoldCase(section + "/" + key)] = platform::GetProfileString(file, section, key, "<none>");
    }
    pos = end + 1;
  }
  return readings;
}

}  // namespace audittest
