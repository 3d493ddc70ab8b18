// What the facade and the sender share: their construction (logs, error list,
// settings, SOAP client, auditor), the members and events they publish alike,
// their teardown and the enums they publish.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/error_list.h"
#include "platform/automation.h"
#include "platform/collection.h"
#include "platform/soap/client.h"

namespace dispensing {

enum InterfaceFlagsEnum : std::int32_t { ifgSaveXMLSendedToFile = 1 };
enum ResponseTypeEnum : std::int32_t { rspReceived = 1, rspDefault = 2, rspInternal = 3 };

inline constexpr const char* kAlIniciar = "AlIniciarSolicitudDispensacion";
inline constexpr const char* kAlTerminar = "AlTerminarSolicitudDispensacion";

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

class MainObject : public platform::Object {
 public:
  ~MainObject() override;

  // Each read of these two writes a message line.
  std::string NombreServicio();
  std::string NombreLog();
  std::shared_ptr<platform::Collection> Errores();
  std::int32_t OpcionesLog() const;
  void SetOpcionesLog(std::int32_t value);
  InterfaceFlagsEnum Opciones() const { return static_cast<InterfaceFlagsEnum>(state_.opciones); }
  void SetOpciones(InterfaceFlagsEnum value) { state_.opciones = value; }
  bool Enabled() const { return state_.enabled; }

 protected:
  // `className` names the trace lines of construction and teardown
  // ("CInterface" gives "CInterface.Class_Initialize" and "CInterface.Class_Terminate").
  explicit MainObject(std::string className);

  // Configures the thread's logs, empties its error list and loads the
  // settings; the derived constructor calls it, once LinePrefix() is its own.
  // A failed load is error 32001 and leaves the object disabled, its message
  // log on and its trace off.
  void Initialize();

  // Declares the members above and the four events on a class's table.
  static platform::ClassInfo& WithSharedMembers(platform::ClassInfo& table);

  // What starts every message line the object writes ("" for the facade).
  virtual std::string LinePrefix() const { return {}; }
  void Log(const std::string& text) const;
  // "Recuperado el valor '<value>' para la propiedad <property>".
  void LogPropertyRead(std::string_view property, std::string_view value) const;

  common::CError& OwnErrors();

  MainObjectState state_;

 private:
  std::string className_;
  std::shared_ptr<common::CError> errors_;
};

}  // namespace dispensing
