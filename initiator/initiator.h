// The prescription query: sends a CArgument to the service's query for the
// patient's current or future prescriptions and returns the answer as a
// CPrescripciones. Its construction sets up the module's logs and error list
// for the calling thread. Failures never leave as exceptions: the result's
// DatosValidos is False and Errores tells why.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "common/error_list.h"
#include "platform/automation.h"
#include "platform/collection.h"
#include "platform/soap/client.h"

namespace initiator {

class CPrescripciones;

class CInitiator : public platform::Object {
 public:
  CInitiator();
  ~CInitiator() override;
  const platform::ClassInfo& Class() const override;

  // The errors handed over by the last query of this object.
  std::shared_ptr<platform::Collection> Errores();
  // objArg: a CArgument of this module, by reference; anything else fails
  // the query like any other error. blnCronico True asks for the future
  // prescriptions. Always returns a result.
  std::shared_ptr<CPrescripciones> RecuperarPrescripciones(platform::Variant& objArg, std::optional<bool> blnCronico);

  // Reads the service address, namespace and proxy settings once per object
  // and prepares the SOAP client; a failure is retried by the next query.
  bool ConectarServicio();
  bool Conectado() const { return conectado_; }

 private:
  std::string Ini(const char* section, const char* key) const;
  bool SaveCopyWanted() const;

  std::unique_ptr<platform::soap::SoapClient> client_;
  bool conectado_ = false;
  std::string logFile_, traceFile_, iniFile_;
  std::shared_ptr<common::CError> errores_ = std::make_shared<common::CError>();
};

}  // namespace initiator
