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

 private:
  void Write(std::string_view line, const std::string& datePrefix);
  std::string Banner(std::string_view datePrefix) const;

  LogKind kind_;
  std::string fileName_;
  std::int32_t options_ = 0;
  std::string header_;
  unsigned creationMode_ = 0600;
};

// `text` with every control character written as an escape (\r, \n, \t,
// \xHH for the other C0 controls and DEL, \u00HH for C1 controls), so that
// it stays on one log line whatever it holds.
std::string EscapeControls(std::string_view text);

// "yyyy/mm/dd hh:mm:ss " of now.
std::string DatePrefix();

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
