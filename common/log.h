// The message and trace logs: plain-text files beside the module, one line
// per call, the file opened and closed around every write.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/automation.h"

namespace common {

enum LogFlagsEnum : std::int32_t { lfgToFile = 1, lfgToDebug = 2 };

enum class LogKind { Message, Trace };

class CLog : public platform::Object {
 public:
  explicit CLog(LogKind kind = LogKind::Message) : kind_(kind) {}
  const platform::ClassInfo& Class() const override;

  // Published members.
  void Writeln(std::string strData, std::optional<bool> blnAddDate = std::nullopt);
  void WriteTrace(platform::Variant& objClass, bool blnIsIn, std::string strMethod,
                  std::optional<std::string> strMoreData = std::nullopt,
                  std::optional<bool> blnAddDate = std::nullopt);

  // For the module's own classes.
  void Trace(bool in, std::string_view method, std::string_view moreData = {});

  const std::string& FileName() const { return fileName_; }
  void SetFileName(std::string v) { fileName_ = std::move(v); }
  std::int32_t Options() const { return options_; }
  void SetOptions(std::int32_t v) { options_ = v; }
  const std::string& Header() const { return header_; }
  void SetHeader(std::string v) { header_ = std::move(v); }
  // Permissions of a log file this log creates: owner-only unless told
  // otherwise, since lines may carry card numbers and identifiers.
  void SetCreationMode(unsigned mode) { creationMode_ = mode; }
  // The size at which the file is deleted: a line that finds it this long
  // or longer starts it anew, banner first. None (the default): no limit.
  void SetSizeLimit(std::optional<std::int64_t> bytes) { sizeLimit_ = bytes; }

 private:
  void Write(std::string_view line, const std::string& datePrefix);
  std::string Banner(std::string_view datePrefix) const;

  LogKind kind_;
  std::string fileName_;
  std::int32_t options_ = 0;
  std::string header_;
  unsigned creationMode_ = 0600;
  std::optional<std::int64_t> sizeLimit_;
};

// `text` with every control character written as an escape (\r, \n, \t,
// \xHH for the other C0 controls and DEL, \u00HH for C1 controls), so that
// it stays on one log line whatever it holds.
std::string EscapeControls(std::string_view text);

// "yyyy/mm/dd hh:mm:ss " of now.
std::string DatePrefix();

// What one answer may add to the message log, whatever its size.
inline constexpr std::size_t kAnswerLogBytes = std::size_t{64} << 10;

// `text` cut to its first `bytes` bytes (never inside a UTF-8 character),
// followed by how many were left out; the text itself when it is shorter.
std::string Abridged(std::string_view text, std::size_t bytes);

// The lines that reading one answer writes into the thread's message log, up
// to `bytes` in all as they stand in the file (escaped, dated, with their
// line ends): a line that does not fit what is left is abridged, and the
// lines after it are only counted; when the allowance goes out of scope
// one line under `procedure` says how many were left out. An answer of any
// size so adds a bounded number of bytes to the log.
class LogAllowance {
 public:
  explicit LogAllowance(std::string procedure, std::size_t bytes = kAnswerLogBytes);
  ~LogAllowance();
  LogAllowance(const LogAllowance&) = delete;
  LogAllowance& operator=(const LogAllowance&) = delete;

  void Writeln(std::string_view text);

 private:
  std::string procedure_;
  std::size_t bytes_;
  std::size_t left_;
  std::size_t leftOut_ = 0;
};

// The thread's logs in this module, created on first use.
CLog& objLog();
CLog& objTrace();

// Writes the IN line now and the OUT line when it goes out of scope, with
// the result text set meanwhile.
class TraceScope {
 public:
  explicit TraceScope(std::string procedure);
  ~TraceScope();
  void SetResult(std::string text) { result_ = std::move(text); }
  const std::string& Procedure() const { return procedure_; }

 private:
  std::string procedure_;
  std::string result_;
};

}  // namespace common
