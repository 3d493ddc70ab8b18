#include "initiator/initiator.h"

#include "common/handler.h"
#include "common/log.h"
#include "common/module_folder.h"
#include "common/routines.h"
#include "common/system_errors.h"
#include "initiator/argument.h"
#include "initiator/owner_only.h"
#include "initiator/prescripciones.h"
#include "common/xml_text.h"
#include "platform/convert.h"
#include "platform/files.h"
#include "platform/module.h"

namespace initiator {

namespace {

constexpr const char* kQuery = "CInitiator.RecuperarPrescripciones";
constexpr const char* kCurrent = "consultaPrescripcionesNoDispensadasPorTis";
constexpr const char* kFuture = "consultaPrescripcionesNoDispensadasPorTisFuturo";
constexpr const char* kCopyName = "Initiator.xml";

// A copy of the request with the password element emptied, for the log and
// the saved copy; the request itself keeps it, since it is what is sent.
platform::xml::Document WithoutPassword(const platform::xml::Document& request) {
  platform::xml::Document copy = request.Clone();
  for (platform::xml::Node field : copy.documentElement().childNodes())
    if (field.nodeName() == "passwd") field.setText("");
  return copy;
}

}  // namespace

CInitiator::CInitiator() {
  common::StandardHandler("CInitiator.Class_Initialize", [&] {
    // Creating it proves that the Interface module is installed; when it is
    // not, nothing below is set up and every query fails to connect.
    platform::ObjectRef fileAdmin = platform::CreateObject("Interface.CFileAdmin");
    // In a folder others can write, the settings could be theirs (a query
    // would send the user's password wherever they say) and the logs theirs
    // to read: nothing is set up, and nothing is written there.
    const std::optional<unsigned> closedMode = common::RequireModuleFolderClosed("CInitiator.Class_Initialize");
    const std::string base = common::AddBackslash(platform::ModuleFolder());
    const std::string title = platform::CurrentModule().title;
    logFile_ = base + title + ".log";
    traceFile_ = base + title + ".txt";
    iniFile_ = base + "Interface.ini";
    common::CLog& log = common::objLog();
    log.SetFileName(logFile_);
    log.SetHeader("Log recepción prescripciones ");
    log.SetOptions(common::lfgToFile);
    log.SetCreationMode(0600);  // it carries the patient's card number
    common::CLog& trace = common::objTrace();
    trace.SetFileName(traceFile_);
    trace.SetHeader("Log de trazas del ");
    trace.SetOptions(0);
    common::objError().ResetErrorsCollection();
    if (closedMode)
      log.Writeln("CInitiator.Class_Initialize: " + platform::FolderClosedText(platform::ModuleFolder(), *closedMode));
    client_ = std::make_unique<platform::soap::SoapClient>();
    fileAdmin.reset();
  });
  common::objTrace().Trace(false, "CInitiator.Class_Initialize");
}

CInitiator::~CInitiator() = default;

const platform::ClassInfo& CInitiator::Class() const {
  using C = CInitiator;
  static const auto info = platform::ClassInfo::Of<C>("CInitiator")
                               .Get("Errores", &C::Errores)
                               .Method("RecuperarPrescripciones", &C::RecuperarPrescripciones);
  return info;
}

std::shared_ptr<platform::Collection> CInitiator::Errores() { return errores_->Errores(); }

std::string CInitiator::Ini(const char* section, const char* key) const {
  return common::GetPrivateProfileStringEx(iniFile_, section, key);
}

bool CInitiator::SaveCopyWanted() const {
  std::optional<double> value = platform::ParseNumber(common::TrimBlanks(Ini("Initiator", "GuardarPeticionSOAP")));
  return value && *value != 0;
}

std::shared_ptr<CPrescripciones> CInitiator::RecuperarPrescripciones(platform::Variant& objArg,
                                                                     std::optional<bool> blnCronico) {
  const bool cronico = blnCronico.value_or(false);
  common::objTrace().Trace(true, kQuery, "True");
  common::objLog().Writeln(std::string(kQuery) + "True");
  // The log carries the patient's card number from here on; a log left by an
  // older installation may still be readable by others.
  KeepOwnerOnly(logFile_);

  auto result = std::make_shared<CPrescripciones>();
  std::shared_ptr<common::CErrorItem> serviceError;
  bool handled = false;
  // Only an error of the SOAP call itself is better told by the client's fault
  // detail; the detail of an earlier call must not rename any other error.
  bool inCall = false;
  try {
    const std::shared_ptr<CArgument> argument = objArg.As<CArgument>();
    if (!argument) platform::Raise(platform::err::kObjectVariableNotSet);
    if (!argument->RequiredFields()) common::RaiseSystemError(common::kErrNothingToDispense, kQuery);

    platform::xml::Document request;
    if (!request.loadXML(argument->ToString())) common::RaiseSystemError(common::kErrArgumentXml, kQuery);
    const platform::xml::Document shown = WithoutPassword(request);

    if (SaveCopyWanted()) {
      const std::string copy = common::AddBackslash(platform::ModuleFolder()) + kCopyName;
      if (platform::FileExists(copy) &&
          (platform::GetAttr(copy) & (platform::attr::kHidden | platform::attr::kSystem)) == 0)
        platform::Kill(copy);
      shown.Save(copy);  // owner-only, like everything that holds a card number
    }

    if (!ConectarServicio()) common::RaiseSystemError(common::kErrCannotConnect, kQuery);

    common::objLog().Writeln("CInitiator.consultaPrescripcionesNoDispensadasPorTis. con el xml--> " + shown.xml());
    common::objLog().Writeln(std::string(kQuery) + ":blnCronico: " + common::BooleanText(cronico));
    const char* operation = cronico ? kFuture : kCurrent;
    common::objLog().Writeln(std::string(kQuery) + ":" + operation);
    inCall = true;
    std::optional<platform::xml::NodeList> answer = client_->Invoke(operation, request.documentElement().childNodes());
    inCall = false;

    if (!answer) common::RaiseSystemError(common::kErrNoAnswer, kQuery);
    if (!result->FromXML(*answer)) common::RaiseSystemError(common::kErrNoAnswer, kQuery);
    if (result->CodigoError() != 0) {
      serviceError = std::make_shared<common::CErrorItem>();
      serviceError->SetNumber(result->CodigoError());
      serviceError->SetDescription(result->DescripcionError());
      serviceError->SetSource("CPrescripciones.IObject_FromXML");
    } else {
      result->SetDatosValidos(true);
    }
  } catch (...) {
    handled = true;
    platform::Error error = common::CurrentError();
    const std::string detail = client_ ? client_->detail() : std::string();
    // An empty detail would leave the caller an error without any text.
    if (inCall && !detail.empty()) error.Description = detail;
    common::RegisterError(error);
    common::objLog().Writeln(std::string(kQuery) + ":(" + std::to_string(error.Number) + ")" + error.Description +
                             "." + detail);
  }

  common::HandOver(*errores_);
  if (!result->DatosValidos() && serviceError) errores_->AddError2(*serviceError);
  common::objTrace().Trace(false, kQuery, common::BooleanText(!handled));
  return result;
}

}  // namespace initiator
