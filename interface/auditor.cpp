/*
 * Records the progress of each request as keys in an INI section named after its identifier, and
 * reads the answer source back to tell whether a fallback was already given. Save with audHeader
 * comes first in a request's life, writing all the keys with starting values; each later action
 * overwrites one of them. With daily files on, RecordFile leads those later actions and
 * StoreInDelayed to the file that got the header. The switches and the clock belong to the
 * instance, and objAuditor keeps one instance per thread.
 */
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
#include "platform/profile_section.h"

namespace dispensing {
namespace {

constexpr const char* kSentAt = "FECHA_ENVIO";
constexpr const char* kRequestWritten = "PETICION_GENERADA";
constexpr const char* kMessageSent = "MENSAJE_ENVIADO";
constexpr const char* kMessageReceived = "MENSAJE_RECIBIDO";
constexpr const char* kAnswerSource = "RESPUESTA_GENERADA";
constexpr const char* kAnswerText = "TEXTO_RESPUESTA";

// The keys of one action are one locked, atomic write that touches only the
// request's section, so the other process's keys are never lost and the cost
// does not grow with the file; a write that fails is reported, not hidden.
void WriteKeys(const std::string& file, const std::string& section, const platform::ProfileKeys& keys) {
  if (!platform::WriteProfileSection(file, section, keys, kAuditFileMode))
    platform::Raise(platform::err::kPathFileAccess);
}

// The identifier becomes a section name, so it is checked before a file is chosen or touched.
// `source` is the procedure the error is reported under.
void CheckIdentifier(const std::string& id, const char* source) {
  if (!IsValidIdentifier(id)) common::RaiseSystemError(common::kErrNoPrescriptionId, source);
}

}  // namespace

// Save writes these texts and StoreInDelayed compares against them, so changing one also changes
// how records already on disk are read.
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

// The other methods append file names to folder_ by plain concatenation, so the path must end with
// its separator.
CAuditor::CAuditor() : clock_(platform::Now) {
  common::TraceScope trace("CAuditor.Class_Initialize");
  folder_ = CFileAdmin().GetAuditorPath();
}

std::string CAuditor::DailyFile(double date) const {
  return folder_ + platform::FormatDate(date, "yymmdd") + ".log";
}

std::string CAuditor::OutputFileName() const {
  return diaryStore_ ? DailyFile(clock_()) : folder_ + "audit.log";
}

std::string CAuditor::RecordFile(const std::string& id) const {
  if (!diaryStore_) return OutputFileName();
  // The clock is read once so that both names derive from the same instant; a second read just
  // after midnight would shift one of them by a day.
  const double now = clock_();
  const std::string today = DailyFile(now);
  // Today's file is tried first, so an identifier present in both files means the newer record. A
  // header written at 23:59 and a mark made at 00:01 find no section here and go on to yesterday's
  // file.
  if (platform::HasProfileSection(today, id)) return today;
  const std::string yesterday = DailyFile(now - 1);
  if (platform::HasProfileSection(yesterday, id)) return yesterday;
  // With no record in either file, for instance after two midnights, the key goes into a section
  // of today's file that has no header.
  return today;
}

CAuditor::~CAuditor() {
  // An exception that leaves a destructor ends the process, so a failure of the trace is held back
  // here.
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
  // Turns true only when auditing is off or the action has run to its end, so an error on the way
  // leaves False.
  bool result = false;
  common::StandardHandler(kName, [&] {
    if (!enable_) {
      result = true;
      return;
    }
    CheckIdentifier(strIdPrescripcion, kName);
    // A header starts a record in today's file; every later key goes where its header went.
    const std::string file = intAction == audHeader ? OutputFileName() : RecordFile(strIdPrescripcion);
    const std::string no(BoolText(blnNo)), yes(BoolText(blnYes));
    switch (intAction) {
      case audHeader: {
        // A daily file carries the date in its name, so the time is enough; audit.log mixes days
        // and needs both.
        const char* pattern = diaryStore_ ? "hh:nn:ss" : "yy/mm/dd hh:nn:ss";
        // A header for an identifier already in this file sets all six keys back, so an answer
        // source left by an earlier request no longer counts in StoreInDelayed.
        WriteKeys(file, strIdPrescripcion,
                  {{kSentAt, platform::FormatDate(clock_(), pattern)},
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
        // Without `intResponse` the source is written empty, which StoreInDelayed does not take
        // for a fallback answer.
        WriteKeys(file, strIdPrescripcion, {{kAnswerSource, std::string(ReceivedText(intResponse.value_or(rcvNone)))}});
        break;
      case audSetTextResponse:
        WriteKeys(file, strIdPrescripcion, {{kAnswerText, strTextResponse.value_or("")}});
        break;
      // An action outside the enumeration writes nothing and still returns True.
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
    // The INI read routine's trace, with the read found through the section index.
    constexpr const char* kRead = "modGlobal.GetPrivateProfileStringEx";
    common::objTrace().Trace(true, kRead);
    const std::string source =
        platform::GetProfileSectionString(RecordFile(strIdPrescripcion), strIdPrescripcion, kAnswerSource);
    common::objTrace().Trace(false, kRead, source);
    // The source "ini" and the empty value of a fresh header both give False.
    result = source == ReceivedText(rcvXML) || source == ReceivedText(rcvInternal);
  });
  trace.SetResult(common::BooleanText(result));
  return result;
}

CAuditor& objAuditor() {
  // Enable and DiaryStore set on one thread do not reach the auditor of another, so each thread
  // that audits has to set its own.
  thread_local auto auditor = std::make_shared<CAuditor>();
  return *auditor;
}

}  // namespace dispensing
