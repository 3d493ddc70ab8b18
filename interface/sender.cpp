/*
 * Carries one request file through the web service and stores the answer as a file. Both public
 * send methods lead to Send, which takes its texts and operation from a Road and picks the answer
 * class by the batch flag. Send checks and loads the request, connects through ConectarServicio,
 * invokes the operation between two audit marks, then writes, hides and possibly moves the answer
 * file. Each failed step raises an error that ends the sequence, and the caller sees false. The
 * connection state outlives a call, so later requests reuse the client.
 */
#include "interface/sender.h"

#include <optional>

#include "common/handler.h"
#include "common/log.h"
#include "common/routines.h"
#include "common/soap_connection.h"
#include "common/system_errors.h"
#include "common/xml_text.h"
#include "interface/auditor.h"
#include "interface/config.h"
#include "interface/file_admin.h"
#include "interface/identifier.h"
#include "interface/resp_dispensaciones.h"
#include "interface/respuesta_peticion.h"
#include "platform/files.h"
#include "platform/xml/document.h"

namespace dispensing {
namespace {

constexpr const char* kConnect = "CExecutor.ConectarServicio";

// The texts and names that tell the single request from the batch.
struct Road {
  const char* procedure;  // trace name and error source
  const char* operation;  // the service operation
  const char* receiving;  // the receiving line, which carries no object prefix
};
constexpr Road kSingleRoad{"CExecutor.SolicitudDispensacion", "SolicitudDispensacion",
                           "SolicitudDispensacion:Recibiendo mensaje SOAP 'RespuestaPeticion' "};
constexpr Road kBatchRoad{"CExecutor.SolicitudDispensaciones", "SolicitudDispensacionMasiva",
                          "SolicitudDispensaciones:Recibiendo mensaje SOAP 'RespuestaPeticion' "};

}  // namespace

// Initialize runs in this body, where a virtual call such as LinePrefix already reaches the
// override of CExecutor; from the base constructor it would not.
CExecutor::CExecutor() : MainObject("CExecutor") { Initialize(); }

const platform::ClassInfo& CExecutor::Class() const {
  using C = CExecutor;
  // Built once, on the first call, and shared by all instances.
  static const auto info = [] {
    auto table = platform::ClassInfo::Of<C>("CExecutor");
    WithSharedMembers(table)
        .Get("Conectado", &C::Conectado)
        .Get("DatosEnviados", &C::DatosEnviados)
        .Property("IDPrescripcion", &C::IDPrescripcion, &C::SetIDPrescripcion)
        .Method("ConectarServicio", &C::ConectarServicio)
        .Method("SolicitudDispensacion", &C::SolicitudDispensacion)
        .Method("SolicitudDispensaciones", &C::SolicitudDispensaciones);
    return table;
  }();
  return info;
}

bool CExecutor::Conectado() {
  LogPropertyRead("Conectado", common::BooleanText(connected_));
  return connected_;
}

bool CExecutor::DatosEnviados() {
  LogPropertyRead("DatosEnviados", common::BooleanText(dataSent_));
  return dataSent_;
}

// Sets up the client on the first successful call and afterwards only reports that it is
// connected. Send calls it for each request, so callers need not connect beforehand.
bool CExecutor::ConectarServicio() {
  common::TraceScope trace(kConnect);
  bool result = false;
  common::StandardHandler(
      LinePrefix() + kConnect,
      [&] {
        if (connected_) {
          Log(std::string(kConnect) + ":El servicio ya está conectado");
          result = true;
          return;
        }
        Log(std::string(kConnect) + ":Conectando con el servicio web");
        // The client object is kept after a failed attempt, and the next attempt configures the
        // same one again.
        if (!state_.client) state_.client = std::make_unique<platform::soap::SoapClient>();
        const std::string& ini = objConfig().IniFile();
        const bool proxyOn = common::ProxyWanted(ini);
        // This module reads the time-out with the switch, proxy or not.
        const std::string timeOut = common::GetPrivateProfileStringEx(ini, "Proxy", "TimeOut");
        common::ConnectSoapClient(*state_.client, state_.servicio, ini, proxyOn, timeOut);
        // Set before the event, so a listener of AlConectar that reads Conectado already gets
        // true.
        connected_ = true;
        RaiseEvent("AlConectar");
        result = true;
      },
      [&](const platform::Error&) {
        // Also covers an error raised after connected_ was set, for instance by the event: the
        // state goes back to unconnected and the next call tries again.
        result = false;
        connected_ = false;
      });
  trace.SetResult(common::BooleanText(result));
  return result;
}

bool CExecutor::SolicitudDispensacion(const std::string& strIdPrescripcion) { return Send(strIdPrescripcion, false); }

bool CExecutor::SolicitudDispensaciones(const std::string& strIdPrescripcion) { return Send(strIdPrescripcion, true); }

// The shared work of both send methods. The result stays false until the very last step, so true
// means that the answer was written, hidden, moved if late, and announced. A failure after the
// service call still returns false although the service has received the request; DatosEnviados
// tells the two cases apart on an object that has not sent before.
bool CExecutor::Send(const std::string& id, bool batch) {
  const Road& road = batch ? kBatchRoad : kSingleRoad;
  const std::string procedure = road.procedure;
  common::TraceScope trace(procedure);
  bool result = false;
  Log(procedure + ":Iniciando la solicitud de dispensación " + id);
  common::StandardHandler(
      LinePrefix() + procedure,
      [&] {
        // Tested before the event, so a disabled interface announces no start.
        if (!state_.enabled) common::RaiseSystemError(common::kErrInterfaceDisabled, procedure);
        RaiseEvent(kAlIniciar);
        // The identifier names files: one that could reach outside the
        // exchange folders touches none.
        if (!IsValidIdentifier(id)) common::RaiseSystemError(common::kErrNoPrescriptionId, procedure);

        CFileAdmin files;
        files.RefuseForeignEntries(objAuditor().OutputFileName(), procedure);
        platform::xml::Document request;
        if (batch) {
          common::objLog().Writeln(procedure + " SendedPath : " + files.GetSendedPath());
          common::objLog().Writeln(procedure + " strIdPrescripcion : " + id);
        }
        // The file is loaded before connecting, so a missing or unreadable request never reaches
        // the service.
        if (!request.Load(files.GetSendedPath() + id + ".xml"))
          common::RaiseSystemError(common::kErrCannotLoadXml, procedure);
        if (!ConectarServicio()) common::RaiseSystemError(common::kErrCannotConnect, procedure);

        Log(procedure + ":Enviando mensaje SOAP 'PeticionDispensacion' " + id);
        // The folder has to exist before the first mark is saved. The sent mark is written ahead
        // of the call, so a call that fails or never returns leaves a request marked as sent but
        // not as received.
        files.MakeAuditor();
        objAuditor().Save(id, audMarkMsgSended);
        std::optional<platform::xml::NodeList> nodes =
            state_.client->Invoke(road.operation, request.documentElement().childNodes());
        // Reached once Invoke returns without an error, and before the answer is tested: a call
        // that brought no nodes still counts as sent. The flag is not reset by later calls on the
        // same object.
        dataSent_ = true;
        objAuditor().Save(id, audMarkMsgReceived);
        objConfig().UpdateAndSaveSended();
        // An empty optional means no answer at all. From here on nodes may be dereferenced.
        if (!nodes) common::RaiseSystemError(common::kErrNoAnswer, procedure);

        common::objLog().Writeln(id + " " + road.receiving + id);
        objConfig().UpdateAndSaveReceived();

        const std::string answerFile = files.GetReceivedPath() + id + ".xml";
        // A generic lambda, so that both answer classes share the same steps by having a
        // ToXMLFile. The read itself happens while the arguments are evaluated, so a failed read
        // stops here before a folder or file is made, with the same error as a missing answer.
        auto writeAnswer = [&](auto& answer, bool read) {
          if (!read) common::RaiseSystemError(common::kErrNoAnswer, procedure);
          files.MakeReceived();
          Log(procedure + ":Antes de escribir en el fichero");
          // ToXMLFile writes under a temporary name and renames it into place,
          // so the file the facade can see is always complete.
          if (!answer.ToXMLFile(answerFile)) common::RaiseSystemError(common::kErrCannotExportAnswer, procedure);
        };
        if (batch) {
          auto answer = std::make_shared<CRespDispensaciones>();
          writeAnswer(*answer, answer->IObject_FromXML(*nodes));
        } else {
          auto answer = std::make_shared<CRespuestaPeticion>();
          writeAnswer(*answer, answer->FromXML(*nodes));
        }
        Log(procedure + ":DESPUES de escribir en el fichero");
        Log("CExecutor.SolicitudDispensacion:Antes de poner la propiedad a hidden");

        // Asked after the file is complete and before it is marked: an answer
        // the facade can find marked has never been judged late.
        const bool late = objAuditor().StoreInDelayed(id);
        // Done for late answers too, and before the move, while the file is still at the path in
        // answerFile.
        platform::SetAttr(answerFile, platform::attr::kHidden);
        if (late) {
          files.MakeDelayed();
          files.MoveToDelayed(files.GetReceivedPath(), id + ".xml");
        }
        // Raised only when everything above succeeded; a listener that waits for the end of a
        // request must also watch the return value.
        RaiseEvent(kAlTerminar);
        result = true;
      });
  // Stands outside the handler, so it runs after success and failure alike.
  common::HandOver(OwnErrors());
  trace.SetResult(common::BooleanText(result));
  return result;
}

}  // namespace dispensing
