#include "interface/auditor.h"

#include <memory>
#include <utility>
#include <vector>

#include "common/handler.h"
#include "common/log.h"
#include "common/routines.h"
#include "common/system_errors.h"
#include "common/xml_text.h"
#include "interface/file_admin.h"
#include "interface/identifier.h"
#include "platform/convert.h"
#include "platform/profile.h"

namespace dispensing {
namespace {

constexpr const char* kSentAt = "FECHA_ENVIO";
constexpr const char* kRequestWritten = "PETICION_GENERADA";
constexpr const char* kMessageSent = "MENSAJE_ENVIADO";
constexpr const char* kMessageReceived = "MENSAJE_RECIBIDO";
constexpr const char* kAnswerSource = "RESPUESTA_GENERADA";
constexpr const char* kAnswerText = "TEXTO_RESPUESTA";

using KeyValue = std::pair<const char*, std::string>;

// Each key is one locked, atomic write, so the other process's keys of the
// same section are never lost; a write that fails is reported, not hidden.
void WriteKeys(const std::string& file, const std::string& section, const std::vector<KeyValue>& keys) {
  for (const auto& [key, value] : keys)
    if (!platform::WriteProfileString(file, section, key, value, kAuditFileMode))
      platform::Raise(platform::err::kPathFileAccess);
}

void CheckIdentifier(const std::string& id, const char* source) {
  if (!IsValidIdentifier(id)) common::RaiseSystemError(common::kErrNoPrescriptionId, source);
}

}  // namespace

std::string_view ReceivedText(ReceivedTypeEnum value) {
  switch (value) {
    case rcvService: return "srv";
    case rcvXML: return "xml";
    case rcvIni: return "ini";
    case rcvInternal: return "int";
    default: return {};
  }
}

std::string_view BoolText(BoolTypeEnum value) {
  switch (value) {
    case blnNo: return "No";
    case blnYes: return "Si";
    default: return {};
  }
}

CAuditor::CAuditor() {
  common::TraceScope trace("CAuditor.Class_Initialize");
  std::string folder = CFileAdmin().GetAuditorPath();
  dailyFile_ = folder + platform::FormatDate(platform::Now(), "yymmdd") + ".log";
  singleFile_ = folder + "audit.log";
}

CAuditor::~CAuditor() {
  common::IgnoreErrors([] {
    common::TraceScope trace("CAuditor.Class_Terminate");
  });
}

const platform::ClassInfo& CAuditor::Class() const {
  static const auto info = platform::ClassInfo::Of<CAuditor>("CAuditor")
                               .Property("Enable", &CAuditor::Enable, &CAuditor::SetEnable)
                               .Property("DiaryStore", &CAuditor::DiaryStore, &CAuditor::SetDiaryStore)
                               .Get("OutputFileName", &CAuditor::OutputFileName)
                               .Method("Save", &CAuditor::Save);
  return info;
}

bool CAuditor::Save(const std::string& strIdPrescripcion, AuditTypeEnum intAction,
                    std::optional<ReceivedTypeEnum> intResponse, std::optional<std::string> strTextResponse) {
  constexpr const char* kName = "CAuditor.Save";
  common::TraceScope trace(kName);
  bool result = false;
  common::StandardHandler(kName, [&] {
    if (!enable_) {
      result = true;
      return;
    }
    CheckIdentifier(strIdPrescripcion, kName);
    const std::string file = OutputFileName();
    const std::string no(BoolText(blnNo)), yes(BoolText(blnYes));
    switch (intAction) {
      case audHeader: {
        const char* pattern = diaryStore_ ? "hh:nn:ss" : "yy/mm/dd hh:nn:ss";
        WriteKeys(file, strIdPrescripcion,
                  {{kSentAt, platform::FormatDate(platform::Now(), pattern)},
                   {kRequestWritten, no},
                   {kMessageSent, no},
                   {kMessageReceived, no},
                   {kAnswerSource, ""},
                   {kAnswerText, ""}});
        break;
      }
      case audMarkPetitionDone: WriteKeys(file, strIdPrescripcion, {{kRequestWritten, yes}}); break;
      case audMarkMsgSended: WriteKeys(file, strIdPrescripcion, {{kMessageSent, yes}}); break;
      case audMarkMsgReceived: WriteKeys(file, strIdPrescripcion, {{kMessageReceived, yes}}); break;
      case audSetResponse:
        WriteKeys(file, strIdPrescripcion, {{kAnswerSource, std::string(ReceivedText(intResponse.value_or(rcvNone)))}});
        break;
      case audSetTextResponse:
        WriteKeys(file, strIdPrescripcion, {{kAnswerText, strTextResponse.value_or("")}});
        break;
      default: break;
    }
    result = true;
  });
  return result;
}

bool CAuditor::StoreInDelayed(const std::string& strIdPrescripcion) {
  constexpr const char* kName = "CAuditor.StoreInDelayed";
  common::TraceScope trace(kName);
  bool result = false;
  common::StandardHandler(kName, [&] {
    if (!enable_) return;  // with auditing off no answer counts as late
    CheckIdentifier(strIdPrescripcion, kName);
    // Only a fallback answer ("xml", "int") makes the sender's answer late: with
    // "srv" the facade has taken the sender's own file and is reading it.
    const std::string source = common::GetPrivateProfileStringEx(OutputFileName(), strIdPrescripcion, kAnswerSource);
    result = source == ReceivedText(rcvXML) || source == ReceivedText(rcvInternal);
  });
  trace.SetResult(common::BooleanText(result));
  return result;
}

CAuditor& objAuditor() {
  thread_local auto auditor = std::make_shared<CAuditor>();
  return *auditor;
}

}  // namespace dispensing
