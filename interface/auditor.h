// The audit trail: one INI section per request identifier in Auditoria/,
// each process updating its own keys, so that the sender can learn whether
// the facade has already answered its caller.
#pragma once

#include <sys/types.h>

#include <cstdint>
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
  // Both file names are fixed here: the daily one keeps today's date for the
  // auditor's whole life.
  CAuditor();
  ~CAuditor() override;
  const platform::ClassInfo& Class() const override;

  bool Enable() const { return enable_; }
  void SetEnable(bool v) { enable_ = v; }
  bool DiaryStore() const { return diaryStore_; }
  void SetDiaryStore(bool v) { diaryStore_ = v; }
  // The daily file (Auditoria/yymmdd.log) when DiaryStore, else Auditoria/audit.log.
  std::string OutputFileName() const { return diaryStore_ ? dailyFile_ : singleFile_; }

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
  bool enable_ = true;
  bool diaryStore_ = false;
  std::string dailyFile_;
  std::string singleFile_;
};

// The thread's auditor, created on first use.
CAuditor& objAuditor();

// Mode of a new audit file: readable by its owner only.
inline constexpr mode_t kAuditFileMode = 0600;

}  // namespace dispensing
