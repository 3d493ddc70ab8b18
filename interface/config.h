// The settings of the Interface module, read from Interface.ini beside it,
// and the message counters kept in that file.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/automation.h"

namespace dispensing {

class CConfig : public platform::Object {
 public:
  CConfig();
  ~CConfig() override;
  const platform::ClassInfo& Class() const override;

  // Published.
  std::string EsquemaXML() const { return esquemaXML_; }
  std::string CodigoDispensacionOk() const { return codigoDispensacionOk_; }

  // Loads every setting from IniFile(); on the first value that is missing or
  // malformed (13, 6) the load stops, the error is logged and registered, the
  // settings after it keep their values and strEsquemaXML() is left alone.
  bool LoadIni();
  // Raise the counter Enviados (Recibidos) of [MensajeSOAP] by one, in one
  // locked read-modify-write; a missing or non-numeric counter becomes 0.
  bool UpdateAndSaveSended();
  bool UpdateAndSaveReceived();
  // A key of [RespuestaDefecto]; an empty key name is error 32011.
  std::string LoadInternalResponse(const std::string& strKey);

  const std::string& IniFile() const { return iniFile_; }
  void SetIniFile(std::string v) { iniFile_ = std::move(v); }
  const std::string& Servicio() const { return servicio_; }
  void SetServicio(std::string v) { servicio_ = std::move(v); }
  void SetEsquemaXML(std::string v) { esquemaXML_ = std::move(v); }
  void SetCodigoDispensacionOk(std::string v) { codigoDispensacionOk_ = std::move(v); }
  std::int16_t GuardarPeticionSOAP() const { return guardarPeticionSOAP_; }
  void SetGuardarPeticionSOAP(std::int16_t v) { guardarPeticionSOAP_ = v; }
  std::int16_t GenerarLog() const { return generarLog_; }
  void SetGenerarLog(std::int16_t v) { generarLog_ = v; }
  std::int16_t GenerarTrace() const { return generarTrace_; }
  void SetGenerarTrace(std::int16_t v) { generarTrace_ = v; }
  std::int16_t PeticionTimeOut() const { return peticionTimeOut_; }
  void SetPeticionTimeOut(std::int16_t v) { peticionTimeOut_ = v; }
  std::int16_t AutoRespuesta() const { return autoRespuesta_; }
  void SetAutoRespuesta(std::int16_t v) { autoRespuesta_ = v; }
  std::int16_t EliminarXMLPeticion() const { return eliminarXMLPeticion_; }
  void SetEliminarXMLPeticion(std::int16_t v) { eliminarXMLPeticion_ = v; }
  std::int16_t EliminarXMLRespuesta() const { return eliminarXMLRespuesta_; }
  void SetEliminarXMLRespuesta(std::int16_t v) { eliminarXMLRespuesta_ = v; }
  std::int16_t ArchivoDiario() const { return archivoDiario_; }
  void SetArchivoDiario(std::int16_t v) { archivoDiario_ = v; }
  bool Auditar() const { return auditar_; }
  void SetAuditar(bool v) { auditar_ = v; }
  std::int16_t IntervaloComprobacion() const { return intervaloComprobacion_; }
  void SetIntervaloComprobacion(std::int16_t v) { intervaloComprobacion_ = v; }
  std::int32_t TamanioMaximoLog() const { return tamanioMaximoLog_; }
  void SetTamanioMaximoLog(std::int32_t v) { tamanioMaximoLog_ = v; }

 private:
  bool UpdateCounter(std::string_view key, std::string_view procedure);

  std::string iniFile_;
  std::string servicio_;
  std::string esquemaXML_;
  std::string codigoDispensacionOk_;
  std::int16_t guardarPeticionSOAP_ = 0;
  std::int16_t generarLog_ = 0;
  std::int16_t generarTrace_ = 0;
  std::int16_t peticionTimeOut_ = 0;
  std::int16_t autoRespuesta_ = 0;
  std::int16_t eliminarXMLPeticion_ = 0;
  std::int16_t eliminarXMLRespuesta_ = 0;
  std::int16_t archivoDiario_ = 0;
  bool auditar_ = false;
  std::int16_t intervaloComprobacion_ = 0;
  std::int32_t tamanioMaximoLog_ = 0;
};

// The thread's configuration, created on first use.
CConfig& objConfig();

// The thread's namespace declarations for the start tag of every root element
// the module writes; set by each successful LoadIni.
std::string& strEsquemaXML();

// The declarations used when EsquemaXML is empty: common::kBuiltInNamespaces.
std::string_view BuiltInNamespaces();

// Interface.ini beside the module: its folder, its title, ".ini".
std::string ModuleIniFile();

// Mode of an Interface.ini the module creates: it may come to hold the proxy password.
inline constexpr mode_t kIniFileMode = 0600;

}  // namespace dispensing
