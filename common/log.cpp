/*
 * Formats log lines and appends them to the file of the thread's message or trace log. Text passes
 * through EscapeControls, may get a date prefix and reaches CLog::Write, which drops it unless the
 * file option is on and a file name is set. LogAllowance stands in front of the message log with a
 * byte budget and reports on destruction how many lines it dropped. TraceScope pairs an IN line
 * with an OUT line.
 */
#include "common/log.h"

#include <memory>

#include "platform/convert.h"
#include "platform/files.h"
#include "platform/module.h"

namespace common {
namespace {
constexpr std::string_view kCrLf = "\r\n";

void AppendHex(std::string& out, unsigned value, int digits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Highest digit first: 0x1B with two digits gives "1" at shift 4, then "B" at shift 0.
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}
}  // namespace

std::string EscapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, because where char is signed the bytes of accented letters would be negative and
    // pass for controls below 0x20.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c < 0x20 || c == 0x7F) out += "\\x", AppendHex(out, c, 2);
    else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
             static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // C1 controls (NEL among them) end a line for some readers.
      out += "\\u00", AppendHex(out, static_cast<unsigned char>(text[++i]), 2);
    } else out += static_cast<char>(c);
  }
  return out;
}

std::string DatePrefix() { return platform::FormatDate(platform::Now(), "yyyy/mm/dd hh:nn:ss "); }

std::string Abridged(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return std::string(text);
  // Steps back while the first byte left out continues a character: "añb" (4 bytes) cut at 2 keeps
  // "a" and reports 3 bytes left out.
  std::size_t cut = bytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // a continuation byte
  return std::string(text.substr(0, cut)) + " ... (" + std::to_string(text.size() - cut) + " bytes más)";
}

LogAllowance::LogAllowance(std::string procedure, std::size_t bytes)
    : procedure_(std::move(procedure)), bytes_(bytes), left_(bytes) {}

LogAllowance::~LogAllowance() {
  if (leftOut_ == 0) return;
  // An exception leaving a destructor would end the program.
  try {
    objLog().Writeln(procedure_ + ":no se registran otras " + std::to_string(leftOut_) +
                     " líneas de esta respuesta (el registro de una respuesta no pasa de " +
                     std::to_string(bytes_) + " bytes)");
  } catch (...) {
  }
}

void LogAllowance::Writeln(std::string_view text) {
  // What a line takes in the file: escaped, after its date, with its line end.
  constexpr std::size_t kFrame = 22;
  // The frame is the 20-byte date prefix plus CR LF. With no more than that left no text fits, so
  // the line is only counted for the destructor.
  if (left_ <= kFrame) {
    left_ = 0;
    ++leftOut_;
    return;
  }
  const std::size_t room = left_ - kFrame;
  // Escaped before measuring, since one control byte can become four. CLog::Writeln escapes again
  // without effect: the escapes are printable and backslashes are left alone.
  const std::string escaped = EscapeControls(text);
  // With 100 bytes left, room is 78 and a 30-byte line leaves 48.
  left_ = escaped.size() > room ? 0 : room - escaped.size();  // an abridged line ends the allowance
  objLog().Writeln(Abridged(escaped, room));
}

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
  // Logs never fail their caller: a line that cannot be written is lost. A new
  // file appears with its banner already in it, whoever else is writing.
  try {
    // A new CLog has options 0 and no file name, so it writes nothing until both are set.
    if ((options_ & lfgToFile) == 0 || fileName_.empty()) return;
    platform::AppendToFile(fileName_, std::string(line) + std::string(kCrLf), creationMode_, Banner(datePrefix),
                           sizeLimit_);
  } catch (...) {
  }
}

void CLog::Writeln(std::string strData, std::optional<bool> blnAddDate) {
  // Needed even for an undated line, because the banner of a message log uses the same prefix.
  std::string prefix = DatePrefix();
  // One call, one line: text from outside cannot start a line of its own.
  strData = EscapeControls(strData);
  if (blnAddDate.value_or(true)) strData = prefix + strData;
  Write(strData, prefix);
}

void CLog::WriteTrace(platform::Variant&, bool blnIsIn, std::string strMethod, std::optional<std::string> strMoreData,
                      std::optional<bool> blnAddDate) {
  std::string prefix = DatePrefix();
  std::string line = blnAddDate.value_or(true) ? prefix : std::string();
  // "IN " is padded to the width of "OUT" so that the columns line up.
  line += blnIsIn ? "IN " : "OUT";
  line += '\t';
  line += EscapeControls(strMethod);
  line += '\t';
  line += EscapeControls(strMoreData.value_or(""));
  line += '\t';
  Write(line, prefix);
}

void CLog::Trace(bool in, std::string_view method, std::string_view moreData) {
  // Saves the string copies when file output is off; Write would drop the line anyway.
  if ((options_ & lfgToFile) == 0) return;
  platform::Variant unused;
  WriteTrace(unused, in, std::string(method), std::string(moreData));
}

CLog& objLog() {
  // Options or a file name set on one thread do not reach the logs of another.
  thread_local auto log = std::make_shared<CLog>(LogKind::Message);
  return *log;
}

CLog& objTrace() {
  thread_local auto trace = std::make_shared<CLog>(LogKind::Trace);
  return *trace;
}

TraceScope::TraceScope(std::string procedure) : procedure_(std::move(procedure)) {
  // Reads the member, since the parameter has been moved from.
  objTrace().Trace(true, procedure_);
}

// Runs during exception unwinding too, with an empty result column if SetResult was not reached.
TraceScope::~TraceScope() { objTrace().Trace(false, procedure_, result_); }

}  // namespace common
