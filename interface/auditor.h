// The audit trail: one INI section per request identifier in Auditoria/,
// each process updating its own keys, so that the sender can learn whether
// the facade has already answered its caller.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/automation.h"

namespace dispensing {

enum AuditTypeEnum : std::int32_t {
  audHeader = 0,
  audMarkPetitionDone = 1,
  audMarkMsgSended = 2,
  audMarkMsgReceived = 3,
  audSetResponse = 4,
  audSetTextResponse = 5,
};

enum ReceivedTypeEnum : std::int32_t { rcvNone = -1, rcvService = 0, rcvXML = 1, rcvIni = 2, rcvInternal = 3 };

enum BoolTypeEnum : std::int32_t { blUnselected = -1, blnNo = 0, blnYes = 1 };

// "srv", "xml", "ini", "int"; empty for rcvNone and any other value.
std::string_view ReceivedText(ReceivedTypeEnum value);
// "No", "Si"; empty for blUnselected and any other value.
std::string_view BoolText(BoolTypeEnum value);

class CAuditor : public platform::Object {
 public:
  // The clock the daily file's date comes from (platform::Now by default).
  using Clock = std::function<double()>;

  CAuditor();
  ~CAuditor() override;
  const platform::ClassInfo& Class() const override;

  bool Enable() const { return enable_; }
  void SetEnable(bool v) { enable_ = v; }
  bool DiaryStore() const { return diaryStore_; }
  void SetDiaryStore(bool v) { diaryStore_ = v; }
  // The daily file of today (Auditoria/yymmdd.log) when DiaryStore, else
  // Auditoria/audit.log. The date is taken at each call, so a caller that
  // stays up past midnight writes its new requests into the new day's file.
  std::string OutputFileName() const;

  // For tests that cross midnight.
  void SetClock(Clock clock) { clock_ = std::move(clock); }

  // Writes the keys of `intAction` into section [strIdPrescripcion]. True
  // without writing when auditing is off; an identifier that fails
  // IsValidIdentifier is 32006 and writes nothing.
  bool Save(const std::string& strIdPrescripcion, AuditTypeEnum intAction,
            std::optional<ReceivedTypeEnum> intResponse = std::nullopt,
            std::optional<std::string> strTextResponse = std::nullopt);

  // Whether the facade has already given its caller a fallback answer
  // ("xml" or "int") for the identifier, so that the sender's answer is late.
  // Always False while auditing is off.
  bool StoreInDelayed(const std::string& strIdPrescripcion);

 private:
  // The file that holds the record of a request under way: a request's keys
  // stay in the file of its header, the daily file of the day it started
  // (today's, else yesterday's when the request crossed midnight).
  std::string RecordFile(const std::string& id) const;
  std::string DailyFile(double date) const;

  bool enable_ = true;
  bool diaryStore_ = false;
  std::string folder_;
  Clock clock_;
};

// The thread's auditor, created on first use.
CAuditor& objAuditor();

// Mode of a new audit file: readable by its owner only.
inline constexpr mode_t kAuditFileMode = 0600;

}  // namespace dispensing
