#include "interface/facade.h"

#include <chrono>
#include <vector>

#include "common/handler.h"
#include "common/log.h"
#include "common/routines.h"
#include "common/system_errors.h"
#include "interface/auditor.h"
#include "interface/config.h"
#include "interface/exchange.h"
#include "interface/file_admin.h"
#include "interface/identifier.h"
#include "interface/xml_text.h"
#include "pdf/writer/cpdf.h"
#include "platform/files.h"
#include "platform/hooks.h"
#include "platform/module.h"
#include "platform/process.h"

namespace dispensing {
namespace {

constexpr const char* kSingle = "CInterface.SolicitudDispensacion";
constexpr const char* kBatch = "CInterface.SolicitudDispensaciones";
constexpr const char* kWait = "CInterface.WaitResponse";

// The longest a pass of the wait blocks: the message pump runs at least this
// often; the answer's mark and the executor's end wake it at once.
constexpr std::chrono::milliseconds kWaitPass{5};

// Elapsed milliseconds as whole seconds, halves to the even number.
std::int64_t WholeSeconds(std::int64_t milliseconds) {
  std::int64_t seconds = milliseconds / 1000, rest = milliseconds % 1000;
  if (rest > 500 || (rest == 500 && seconds % 2 != 0)) ++seconds;
  return seconds;
}

// Which answer the caller gets once the wait is over, and from which file.
struct AnswerChoice {
  ResponseTypeEnum type;
  std::string file;  // empty for the internal answer
  ReceivedTypeEnum audit;
};

AnswerChoice ChooseAnswer(bool received, const std::string& answerFile, bool defaultExists,
                          const std::string& defaultFile) {
  if (received) return {rspReceived, answerFile, rcvService};
  if (defaultExists) return {rspDefault, defaultFile, rcvXML};
  return {rspInternal, {}, rcvInternal};
}

// The request file stays while its executor may still read it (it has read
// it once it has answered): an executor that outlives the wait removes it
// itself when it is done.
void RemoveExchangedFiles(CFileAdmin& files, const std::string& id, ResponseTypeEnum type, bool requestRead) {
  CConfig& config = objConfig();
  if (config.EliminarXMLPeticion() != 0 && requestRead) files.DeleteFromSended(id);
  if (type == rspReceived && config.EliminarXMLRespuesta() != 0) files.DeleteFromReceived(id);
}

}  // namespace

CInterface::CInterface() : MainObject("CInterface") { Initialize(); }

const platform::ClassInfo& CInterface::Class() const {
  using C = CInterface;
  static const auto info = [] {
    auto table = platform::ClassInfo::Of<C>("CInterface");
    WithSharedMembers(table)
        .Method("SolicitudDispensacion", &C::SolicitudDispensacion)
        .Method("SolicitudDispensaciones", &C::SolicitudDispensaciones);
    return table;
  }();
  return info;
}

template <class Answer>
std::shared_ptr<Answer> CInterface::Answered(const char* procedure, const std::function<void(Answer&)>& body) {
  auto answer = std::make_shared<Answer>();
  bool ok = false;
  {
    common::TraceScope trace(procedure);
    ok = common::StandardHandler(
        procedure, [&] { body(*answer); },
        [&](const platform::Error&) {
          answer = std::make_shared<Answer>();
          answer->SetInternalResponse(false);
        });
    common::HandOver(OwnErrors());
    answer->SetDatosValidos(ok);
    trace.SetResult(common::BooleanText(ok));
  }
  return answer;
}

template <class Answer>
void CInterface::Exchange(const char* procedure, const std::string& id, bool batch,
                          const std::function<bool(const std::string&)>& writeRequest, Answer& answer) {
  CFileAdmin files;
  const std::string requestFile = files.GetSendedPath() + id + ".xml";
  const std::string answerFile = files.GetReceivedPath() + id + ".xml";
  auto fallback = [&](bool received) {
    return batch ? ChooseAnswer(received, answerFile, files.ExistDefaultResponseArchive(), files.DefaultResponseArchive())
                 : ChooseAnswer(received, answerFile, files.ExistDefaultResponseFile(), files.DefaultResponseFile());
  };
  auto give = [&](const AnswerChoice& choice) {
    if (choice.file.empty()) answer.SetInternalResponse(true);
    else answer.FromXMLFile(choice.file);  // an unreadable file leaves its errors, not a failure
  };

  files.RefuseForeignEntries(objAuditor().OutputFileName(), procedure);
  // Another exchange of this identifier (another caller, or the executor of
  // an earlier request still running) owns its files and its audit record
  // until it is done: wait for it, and never touch them meanwhile.
  files.MakeAuditor();
  std::unique_ptr<ExchangeLock> exchange = ExchangeLock::Take(ExchangeLockFile(id), objConfig().PeticionTimeOut());
  if (!exchange) {
    Log(std::string(procedure) + ":Otra solicitud con el identificador " + id +
        " sigue en curso; se usa la respuesta por defecto");
    const AnswerChoice choice = fallback(false);
    give(choice);
    RaiseEvent(kAlTerminar, {platform::Variant(false), platform::Variant(std::int32_t{choice.type})});
    return;
  }

  files.MakeAuditor();
  objAuditor().Save(id, audHeader);
  files.MakeSended();
  if (batch) Log(std::string(procedure) + ":MakeAuditor " + common::BooleanText(files.MakeAuditor()));
  if (!writeRequest(requestFile)) common::RaiseSystemError(common::kErrCannotExportRequest, procedure);
  objAuditor().Save(id, audMarkPetitionDone);
  RaiseEvent(kAlIniciar, {platform::Variant(id)});

  const bool received = RunExecutor(procedure, id, batch, *exchange);
  // The facade has the batch answer now: it no longer carries the completion mark.
  if (batch && received && platform::FileExists(answerFile)) platform::SetAttr(answerFile, platform::attr::kArchive);
  const AnswerChoice choice = fallback(received);
  objAuditor().Save(id, audSetResponse, choice.audit);
  give(choice);
  RemoveExchangedFiles(files, id, choice.type, received || exchange->ExecutorDone());
  exchange.reset();
  RaiseEvent(kAlTerminar, {platform::Variant(received), platform::Variant(std::int32_t{choice.type})});
}

std::shared_ptr<CRespuestaPeticion> CInterface::SolicitudDispensacion(
    std::shared_ptr<CPeticionDispensacion> objPeticionDispensacion) {
  return Answered<CRespuestaPeticion>(kSingle, [&](CRespuestaPeticion& answer) {
    if (!objPeticionDispensacion) platform::Raise(platform::err::kObjectVariableNotSet, kSingle);
    CPeticionDispensacion& request = *objPeticionDispensacion;
    if (common::TrimBlanks(request.IDPrescripcion()).empty()) request.SetIDPrescripcion(MakeItpIdentifier(request));
    const std::string id = request.IDPrescripcion();
    // Checked before it reaches the log; a refused one is never written there.
    const bool validId = IsValidIdentifier(id);
    Log(std::string(kSingle) + ":Iniciando una solicitud de dispensación " + (validId ? id : std::string()));
    if (!state_.enabled) common::RaiseSystemError(common::kErrInterfaceDisabled, kSingle);
    if (!request.RequiredFields()) common::RaiseSystemError(common::kErrRequiredFields, kSingle);
    if (!validId) common::RaiseSystemError(common::kErrNoPrescriptionId, kSingle);
    Exchange(kSingle, id, false, [&](const std::string& file) { return request.ToXMLFile(file); }, answer);
  });
}

std::shared_ptr<CRespDispensaciones> CInterface::SolicitudDispensaciones(
    std::shared_ptr<CListadoDispensaciones> objListaDispensaciones, std::optional<bool> Imprimir) {
  return Answered<CRespDispensaciones>(kBatch, [&](CRespDispensaciones& answer) {
    Log(std::string(kBatch) + ":Iniciando una solicitud de dispensación ");
    // The sheet comes before every check: a batch refused below still has it.
    // Never into an app folder others can write, though: the sheet would be theirs to read or swap.
    if (Imprimir.value_or(false)) {
      CFileAdmin::RequireAppFolderClosed(kBatch);
      std::make_shared<pdf::cPDF>()->mostrarPDF(objListaDispensaciones);
    }
    if (!state_.enabled) common::RaiseSystemError(common::kErrInterfaceDisabled, kBatch);
    if (!objListaDispensaciones) platform::Raise(platform::err::kObjectVariableNotSet, kBatch);
    const auto requests = objListaDispensaciones->Requests();
    if (requests.empty()) common::RaiseSystemError(common::kErrNothingToDispense, kBatch);
    const std::string id = "MD__" + requests.front()->IDPrescripcion();
    if (!IsValidIdentifier(id)) common::RaiseSystemError(common::kErrNoPrescriptionId, kBatch);
    Exchange(
        kBatch, id, true, [&](const std::string& file) { return objListaDispensaciones->ToXMLFile(file); }, answer);
  });
}

bool CInterface::RunExecutor(const std::string& procedure, const std::string& id, bool batch,
                             ExchangeLock& exchange) {
  CFileAdmin files;
  // An answer left by an earlier request of this identifier must never be
  // taken for this one's; under the identifier's lock no exchange is writing one.
  files.DeleteFromReceived(id);
  if (!files.ExistExecutorFile()) common::RaiseSystemError(common::kErrExecutorMissing, procedure);
  const std::string folder = platform::ModuleFolder();
  // An argument vector, never a shell: the identifier cannot change the command.
  std::vector<std::string> argv{common::AddBackslash(folder) + "executor", "IDPres=" + id};
  if (batch) argv.emplace_back("MD");
  files.MakeReceived();  // watched during the wait
  exchange.StartExecutor(argv, folder);
  return WaitResponse(id, exchange);
}

bool CInterface::WaitResponse(const std::string& id, ExchangeLock& exchange) {
  common::TraceScope trace(kWait);
  bool found = false;
  common::StandardHandler(kWait, [&] {
    CConfig& config = objConfig();
    const std::int16_t interval = config.IntervaloComprobacion();
    const std::int16_t limit = config.PeticionTimeOut();
    CFileAdmin files;
    const std::string answerBase = files.GetReceivedPath() + id;
    const std::string answerFile = answerBase + ".xml";
    bool lastPass = false;
    const auto start = std::chrono::steady_clock::now();
    std::int64_t elapsed = 0;
    while (elapsed < limit && !found) {
      const auto ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
      elapsed = WholeSeconds(ms);
      if (interval == 0) platform::Raise(platform::err::kDivisionByZero);
      if (elapsed % interval == 0 && files.ExistResponseFile(id)) {
        try {
          const std::uint32_t attributes = platform::GetAttr(answerFile);
          Log("CInterface.WaitResponse: Hemos encontrado el fichero pero esta liberado???? el fichero --> " +
              answerBase + " con los atributos " + std::to_string(attributes));
          found = attributes == platform::attr::kHidden;
        } catch (const platform::Error&) {
          // Gone between the two looks: not there yet for this pass.
        }
      }
      platform::DoEvents();
      // An executor that is done leaves nothing more to wait for: after one
      // more pass, the steps that follow the wait run at once.
      if (found || lastPass) break;
      // The executor says it is done once its answer is marked (or ends).
      lastPass = exchange.WaitForExecutor(kWaitPass);
    }
    // No answer file is 53, file not found, also while Recibidos/ does not exist yet.
    if (!platform::FileExists(answerFile)) platform::Raise(platform::err::kFileNotFound);
    const std::uint32_t attributes = platform::GetAttr(answerFile);
    Log("CInterface.WaitResponse: antes del ultimo objFileAdmin.ExistResponseFile --> " + std::to_string(attributes));
    if (!found || attributes != platform::attr::kHidden) {
      Log("CInterface.WaitResponse: dentro del if --> " + std::to_string(attributes));
      found = files.ExistResponseFile(id);
    }
  }, [&](const platform::Error&) { found = false; });
  trace.SetResult(common::BooleanText(found));
  return found;
}

}  // namespace dispensing
