#include "common/log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <memory>

#include "platform/convert.h"
#include "platform/module.h"

namespace common {
namespace {

constexpr std::string_view kCrLf = "\r\n";

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// A new file appears with its banner already in it (written aside and linked
// into place), so a second process never appends ahead of the banner.
bool CreateWithContent(const std::string& path, std::string_view content) {
  std::string temp = path + ".new." + std::to_string(::getpid());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool written = WriteAll(fd, content);
  ::close(fd);
  bool linked = written && ::link(temp.c_str(), path.c_str()) == 0;
  ::unlink(temp.c_str());
  return linked;
}

// One write under an exclusive lock, so lines of two processes never interleave.
void AppendLocked(const std::string& path, std::string_view line) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return;
  ::flock(fd, LOCK_EX);
  WriteAll(fd, line);
  ::close(fd);
}

}  // namespace

std::string DatePrefix() { return platform::FormatDate(platform::Now(), "yyyy/mm/dd hh:nn:ss "); }

const platform::ClassInfo& CLog::Class() const {
  static const auto info = platform::ClassInfo::Of<CLog>("CLog")
                               .Method("Writeln", &CLog::Writeln)
                               .Method("WriteTrace", &CLog::WriteTrace);
  return info;
}

std::string CLog::Banner(std::string_view datePrefix) const {
  const std::string stars(80, '*');
  const auto& module = platform::CurrentModule();
  std::string banner = stars + std::string(kCrLf);
  banner += header_ + " " + module.title + " " + platform::VersionText() + "\t" +
            platform::FormatDate(platform::Now(), "dd/mm/yyyy hh:nn:ss") + std::string(kCrLf);
  banner += stars + std::string(kCrLf);
  if (kind_ == LogKind::Message) banner += std::string(datePrefix) + " Iniciando la clase CInterface" + std::string(kCrLf);
  return banner;
}

void CLog::Write(std::string_view line, const std::string& datePrefix) {
  // Logs never fail their caller: a line that cannot be written is lost.
  try {
    if ((options_ & lfgToFile) == 0 || fileName_.empty()) return;
    std::string text = std::string(line) + std::string(kCrLf);
    if (::access(fileName_.c_str(), F_OK) != 0) {
      if (CreateWithContent(fileName_, Banner(datePrefix) + text)) return;
    }
    AppendLocked(fileName_, text);
  } catch (...) {
  }
}

void CLog::Writeln(std::string strData, std::optional<bool> blnAddDate) {
  std::string prefix = DatePrefix();
  if (blnAddDate.value_or(true)) strData = prefix + strData;
  Write(strData, prefix);
}

void CLog::WriteTrace(platform::Variant&, bool blnIsIn, std::string strMethod, std::optional<std::string> strMoreData,
                      std::optional<bool> blnAddDate) {
  std::string prefix = DatePrefix();
  std::string line = blnAddDate.value_or(true) ? prefix : std::string();
  line += blnIsIn ? "IN " : "OUT";
  line += "\t" + strMethod + "\t" + strMoreData.value_or("") + "\t";
  Write(line, prefix);
}

void CLog::Trace(bool in, std::string_view method, std::string_view moreData) {
  if ((options_ & lfgToFile) == 0) return;
  platform::Variant unused;
  WriteTrace(unused, in, std::string(method), std::string(moreData));
}

CLog& objLog() {
  thread_local auto log = std::make_shared<CLog>(LogKind::Message);
  return *log;
}

CLog& objTrace() {
  thread_local auto trace = std::make_shared<CLog>(LogKind::Trace);
  return *trace;
}

TraceScope::TraceScope(std::string procedure) : procedure_(std::move(procedure)) {
  objTrace().Trace(true, procedure_);
}

TraceScope::~TraceScope() { objTrace().Trace(false, procedure_, result_); }

}  // namespace common
