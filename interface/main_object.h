// What the facade and the sender share: their construction (logs, error list,
// settings, SOAP client, auditor), their handler and the enums they publish.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/error_list.h"
#include "common/handler.h"
#include "common/log.h"
#include "platform/soap/client.h"

namespace dispensing {

enum InterfaceFlagsEnum : std::int32_t { ifgSaveXMLSendedToFile = 1 };
enum ResponseTypeEnum : std::int32_t { rspReceived = 1, rspDefault = 2, rspInternal = 3 };

// The state a constructed facade or sender keeps.
struct MainObjectState {
  std::unique_ptr<platform::soap::SoapClient> client;
  std::string servicio;
  bool enabled = false;
  std::string logFile;    // <module folder>/<title>.log
  std::string traceFile;  // <module folder>/<title>.txt
  std::string iniFile;    // <module folder>/<title>.ini
  std::int32_t opciones = 0;
};

// Configures the thread's logs, empties its error list and loads the settings.
// `procedure` names the trace lines and the error source ("CInterface.Class_Initialize");
// `linePrefix` starts every message line it writes. A failed load is error
// 32001 and leaves the object disabled, its message log on and its trace off.
void ConstructMainObject(const std::string& procedure, const std::string& linePrefix, MainObjectState& state);

// The standard handler whose log line starts with `prefix` (the sender's
// identifier and a blank): "<prefix><procedure>:(<number>)<description>".
template <class Body, class Cleanup>
bool PrefixedHandler(const std::string& prefix, const std::string& procedure, Body&& body, Cleanup&& cleanup) {
  try {
    body();
    return true;
  } catch (...) {
    platform::Error error = common::CurrentError();
    common::objLog().Writeln(prefix + procedure + ":(" + std::to_string(error.Number) + ")" + error.Description);
    common::RegisterError(error);
    cleanup(error);
    return false;
  }
}

}  // namespace dispensing
