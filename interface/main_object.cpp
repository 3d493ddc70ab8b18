#include "interface/main_object.h"

#include "common/routines.h"
#include "common/system_errors.h"
#include "interface/auditor.h"
#include "interface/config.h"
#include "interface/file_admin.h"
#include "platform/module.h"

namespace dispensing {

void ConstructMainObject(const std::string& procedure, const std::string& linePrefix, MainObjectState& state) {
  const std::string base = common::AddBackslash(platform::ModuleFolder()) + platform::CurrentModule().title;
  state.logFile = base + ".log";
  state.traceFile = base + ".txt";
  state.iniFile = base + ".ini";

  // The message log stays on while the settings load, so a failed load is always logged.
  common::CLog& log = common::objLog();
  log.SetFileName(state.logFile);
  log.SetHeader("Log envío/recepción mensajes con SOAP ");
  log.SetOptions(3);
  common::CLog& trace = common::objTrace();
  trace.SetFileName(state.traceFile);
  trace.SetHeader("Log de trazas del ");
  trace.SetOptions(0);

  common::objError().ResetErrorsCollection();

  PrefixedHandler(linePrefix, procedure, [&] {
    CConfig& config = objConfig();
    config.SetIniFile(state.iniFile);
    if (!config.LoadIni()) common::RaiseSystemError(common::kErrIniNotLoaded, procedure);

    CFileAdmin().DeleteLogFileIfExcededSize();
    trace.Trace(true, procedure);
    state.client = std::make_unique<platform::soap::SoapClient>();
    state.servicio = config.Servicio();
    state.opciones |= config.GuardarPeticionSOAP();
    log.SetOptions(config.GenerarLog() == 1 ? 3 : 0);
    trace.SetOptions(config.GenerarTrace() == 1 ? 1 : 0);
    state.enabled = true;
    objAuditor().SetEnable(config.Auditar());
    objAuditor().SetDiaryStore(config.ArchivoDiario() != 0);
    log.Writeln(linePrefix + "Se cargó correctamente la configuración del archivo " + state.iniFile);
  }, [](const platform::Error&) {});
  trace.Trace(false, procedure);
}

}  // namespace dispensing
