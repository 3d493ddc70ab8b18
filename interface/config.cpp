/*
 * Holds the settings of the INI file, steps the message counters kept in that file and fetches the
 * texts of the default answer. LoadIni copies the settings into fields, so a change on disk shows
 * only after another call, whereas the counters and default texts go to the file each time.
 * LoadIni also hands the schema text to the thread's strEsquemaXML. Since objConfig and that text
 * exist once per thread, a load on one thread does nothing for another.
 */
#include "interface/config.h"

#include <limits>
#include <memory>
#include <optional>

#include "common/handler.h"
#include "common/log.h"
#include "common/routines.h"
#include "common/system_errors.h"
#include "common/xml_text.h"
#include "platform/convert.h"
#include "platform/module.h"
#include "platform/profile.h"
#include "platform/text.h"

namespace dispensing {
namespace {

constexpr const char* kIniReadTrace = "modGlobal.GetPrivateProfileStringEx";

// As many characters as the INI read routine keeps.
constexpr std::size_t kIniReadChars = 254;

}  // namespace

CConfig::CConfig() {
  common::TraceScope trace("CConfig.Class_Initialize");
}

CConfig::~CConfig() {
  common::IgnoreErrors([] {
    common::TraceScope trace("CConfig.Class_Terminate");
  });
}

const platform::ClassInfo& CConfig::Class() const {
  static const auto info = platform::ClassInfo::Of<CConfig>("CConfig")
                               .Get("EsquemaXML", &CConfig::EsquemaXML)
                               .Get("CodigoDispensacionOk", &CConfig::CodigoDispensacionOk);
  return info;
}

bool CConfig::LoadIni() {
  return common::StandardHandler("CConfig.LoadIni", [&] {
    // Read once: every setting comes from the same version of the file.
    const platform::ProfileReading ini(iniFile_);
    auto read = [&](std::string_view section, std::string_view key) {
      return common::GetPrivateProfileStringEx(ini, section, key);
    };
    auto integer = [&](std::string_view section, std::string_view key) {
      return platform::ToInteger(std::string_view(read(section, key)));
    };
    // The fields are assigned one after another, so an error part way leaves the earlier ones new
    // and the later ones as they were.
    servicio_ = read("Configuracion", "Servicio");
    std::string schema = read("Configuracion", "EsquemaXML");
    // A configured text gets a space at its end to keep it apart from what follows it; an empty
    // setting selects the built-in text as it stands.
    esquemaXML_ = schema.empty() ? std::string(common::kBuiltInNamespaces) : schema + " ";
    guardarPeticionSOAP_ = integer("Configuracion", "GuardarPeticionSOAP");
    generarLog_ = integer("Configuracion", "GenerarLog");
    generarTrace_ = integer("Configuracion", "GenerarTrace");
    peticionTimeOut_ = integer("Asincrono", "PeticionTimeOut");
    autoRespuesta_ = integer("Asincrono", "AutoRespuesta");
    eliminarXMLPeticion_ = integer("Asincrono", "EliminarXMLPeticion");
    eliminarXMLRespuesta_ = integer("Asincrono", "EliminarXMLRespuesta");
    archivoDiario_ = integer("Seguimiento", "ArchivoDiario");
    // Exactly 1 turns auditing on; 2 or -1 leaves it off.
    auditar_ = integer("Seguimiento", "Auditar") == 1;
    intervaloComprobacion_ = integer("Asincrono", "IntervaloComprobacion");
    tamanioMaximoLog_ = platform::ToLong(platform::Val(read("Configuracion", "TamanioMaximoLog")));
    codigoDispensacionOk_ = read("Configuracion", "CodigoDispensacionCorrecta");
    // Comes last, so a load that fails earlier leaves the thread's schema text unchanged.
    strEsquemaXML() = esquemaXML_;
  });
}

bool CConfig::UpdateAndSaveSended() { return UpdateCounter("Enviados", "CConfig.UpdateAndSaveSended"); }

bool CConfig::UpdateAndSaveReceived() { return UpdateCounter("Recibidos", "CConfig.UpdateAndSaveReceived"); }

// Read and write happen under one exclusive lock, so processes counting at
// the same time lose no step; an overflow leaves the file untouched.
bool CConfig::UpdateCounter(std::string_view key, std::string_view procedure) {
  common::TraceScope trace{std::string(procedure)};
  bool ok = common::StandardHandler(procedure, [&] {
    auto next = [](const std::string& current) -> std::optional<std::string> {
      // The text is cut as an ordinary INI read would cut it, so the counter is judged by the same
      // characters.
      std::string value(platform::text::CutToChars(current, kIniReadChars));
      common::objTrace().Trace(true, kIniReadTrace);
      common::objTrace().Trace(false, kIniReadTrace, value);
      // Text that is not a number restarts the counter at 0, and the call that finds it is not
      // counted: "abc" becomes 0, and the next call makes it 1.
      if (!platform::IsNumeric(value)) return "0";
      std::int32_t count = platform::ToLong(std::string_view(value));
      // Tested before the addition, because signed overflow is undefined in C++. 2147483646 still
      // steps to 2147483647, and the call after that raises.
      if (count == std::numeric_limits<std::int32_t>::max()) platform::Raise(platform::err::kOverflow);
      return std::to_string(count + 1);
    };
    if (!platform::UpdateProfileString(iniFile_, "MensajeSOAP", key, next, kIniFileMode))
      platform::Raise(platform::err::kPathFileAccess);
  });
  trace.SetResult(common::BooleanText(ok));
  return ok;
}

std::string CConfig::LoadInternalResponse(const std::string& strKey) {
  constexpr const char* kName = "CConfig.LoadInternalResponse";
  common::TraceScope trace(kName);
  // Stays empty when an error is handled below, so an empty result alone does not tell a refused
  // key from an empty setting.
  std::string value;
  common::StandardHandler(kName, [&] {
    if (strKey.empty()) common::RaiseSystemError(common::kErrBadDefaultKey, kName);
    value = common::GetPrivateProfileStringEx(iniFile_, "RespuestaDefecto", strKey);
  });
  return value;
}

CConfig& objConfig() {
  thread_local auto config = std::make_shared<CConfig>();
  return *config;
}

// Empty on a new thread until LoadIni runs there. It returns a reference because LoadIni assigns
// through it.
std::string& strEsquemaXML() {
  thread_local std::string text;
  return text;
}

std::string_view BuiltInNamespaces() { return common::kBuiltInNamespaces; }

std::string ModuleIniFile() {
  return common::BesideModule(std::string(platform::CurrentModule().title) + ".ini");
}

}  // namespace dispensing
