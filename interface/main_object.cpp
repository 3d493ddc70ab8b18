#include "interface/main_object.h"

#include "common/handler.h"
#include "common/log.h"
#include "common/routines.h"
#include "common/system_errors.h"
#include "interface/auditor.h"
#include "interface/config.h"
#include "interface/file_admin.h"
#include "platform/files.h"
#include "platform/module.h"

namespace dispensing {
namespace {

// The class of the sender, the executor's side of an exchange.
constexpr const char* kSenderClass = "CExecutor";

}  // namespace

MainObject::MainObject(std::string className) : className_(std::move(className)) {}

MainObject::~MainObject() {
  common::IgnoreErrors([&] {
    common::TraceScope trace(className_ + ".Class_Terminate");
    state_.client.reset();
    errors_.reset();
  });
}

void MainObject::Initialize() {
  const std::string procedure = className_ + ".Class_Initialize";
  const std::string linePrefix = LinePrefix();
  const std::string base = common::AddBackslash(platform::ModuleFolder()) + platform::CurrentModule().title;
  state_.logFile = base + ".log";
  state_.traceFile = base + ".txt";
  state_.iniFile = base + ".ini";

  // The message log stays on while the settings load, so a failed load is always logged.
  common::CLog& log = common::objLog();
  log.SetFileName(state_.logFile);
  log.SetHeader("Log envío/recepción mensajes con SOAP ");
  log.SetOptions(3);
  log.SetSizeLimit(std::nullopt);
  common::CLog& trace = common::objTrace();
  trace.SetFileName(state_.traceFile);
  trace.SetHeader("Log de trazas del ");
  trace.SetOptions(0);

  common::objError().ResetErrorsCollection();

  common::StandardHandler(linePrefix + procedure, [&] {
    CConfig& config = objConfig();
    config.SetIniFile(state_.iniFile);
    // Settings another user wrote, or could have swapped in a folder open to
    // them, would send the user's key wherever they say.
    CFileAdmin::RequireAppFolderClosed(procedure);
    platform::RefuseForeign(state_.iniFile, procedure);
    if (!config.LoadIni()) common::RaiseSystemError(common::kErrIniNotLoaded, procedure);

    CFileAdmin().DeleteLogFileIfExcededSize();
    // A size holds for every line written from here on, so that no single
    // operation (an answer that yields many lines) grows the log past it.
    // 0 (the missing key too) only gives each start a fresh log: the lines
    // of this run are what a reader of the log comes for.
    const std::int32_t logLimit = config.TamanioMaximoLog();
    log.SetSizeLimit(logLimit > 0 ? std::optional<std::int64_t>(logLimit) : std::nullopt);
    trace.Trace(true, procedure);
    state_.client = std::make_unique<platform::soap::SoapClient>();
    state_.servicio = config.Servicio();
    state_.opciones |= config.GuardarPeticionSOAP();
    log.SetOptions(config.GenerarLog() == 1 ? 3 : 0);
    trace.SetOptions(config.GenerarTrace() == 1 ? 1 : 0);
    // What killed processes left behind goes before this one writes anything.
    CFileAdmin::RemoveLeftovers(className_ == kSenderClass ? CFileAdmin::Side::Sender : CFileAdmin::Side::Facade);
    state_.enabled = true;
    objAuditor().SetEnable(config.Auditar());
    objAuditor().SetDiaryStore(config.ArchivoDiario() != 0);
    CFileAdmin().KeepAppFolderToOwner(objAuditor().OutputFileName());
    log.Writeln(linePrefix + "Se cargó correctamente la configuración del archivo " + state_.iniFile);
  });
  trace.Trace(false, procedure);
}

platform::ClassInfo& MainObject::WithSharedMembers(platform::ClassInfo& table) {
  using C = MainObject;
  return table.Get("NombreServicio", &C::NombreServicio)
      .Get("NombreLog", &C::NombreLog)
      .Get("Errores", &C::Errores)
      .Property("OpcionesLog", &C::OpcionesLog, &C::SetOpcionesLog)
      .Property("Opciones", &C::Opciones, &C::SetOpciones)
      .Get("Enabled", &C::Enabled)
      .Event("AlConectar")
      .Event("AlTerminarLeerIni")
      .Event(kAlIniciar)
      .Event(kAlTerminar);
}

void MainObject::Log(const std::string& text) const { common::objLog().Writeln(LinePrefix() + text); }

void MainObject::LogPropertyRead(std::string_view property, std::string_view value) const {
  Log("Recuperado el valor '" + std::string(value) + "' para la propiedad " + std::string(property));
}

std::string MainObject::NombreServicio() {
  LogPropertyRead("NombreServicio", state_.servicio);
  return state_.servicio;
}

std::string MainObject::NombreLog() {
  LogPropertyRead("NombreLog", state_.logFile);
  return state_.logFile;
}

common::CError& MainObject::OwnErrors() {
  if (!errors_) errors_ = std::make_shared<common::CError>();
  return *errors_;
}

std::shared_ptr<platform::Collection> MainObject::Errores() { return OwnErrors().Errores(); }

std::int32_t MainObject::OpcionesLog() const { return common::objLog().Options(); }
void MainObject::SetOpcionesLog(std::int32_t value) { common::objLog().SetOptions(value); }

}  // namespace dispensing
