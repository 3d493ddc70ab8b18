// The answer to a batch request: the overall result and one CRespError per
// dispensing, read from the service's node list or the batch answer file,
// written as that file, or built internally when no answer came.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "interface/resp_error.h"
#include "platform/automation.h"
#include "platform/collection.h"
#include "platform/xml/document.h"

namespace dispensing {

class CRespDispensaciones : public platform::Object {
 public:
  CRespDispensaciones();
  const platform::ClassInfo& Class() const override;

  // True when the service's overall result code was exactly "0".
  bool blnCodigoErrorDisp() const { return codigoErrorDisp_; }
  void SetblnCodigoErrorDisp(bool v) { codigoErrorDisp_ = v; }
  bool DatosValidos() const { return datosValidos_; }
  void SetDatosValidos(bool v) { datosValidos_ = v; }
  bool DispensacionRealizada() const { return dispensacionRealizada_; }
  std::shared_ptr<platform::Collection> ResultadoDispensacion() const { return resultado_; }
  // Appends a copy of the result; a later change of the argument leaves it. Returns Empty.
  platform::Variant addDispensationResult(std::shared_ptr<CRespError> objRespError);

  // For the facade and the sender.
  bool IObject_FromXML(const platform::xml::NodeList& nodes);
  bool FromXMLFile(const std::string& strFile);  // 32009 not loadable, 32000 not readable
  bool ToXMLFile(const std::string& strFile);    // 32003 when the text does not parse
  std::string ToString();
  // True: one result from section RespuestaDefecto; False (or any failure on
  // the way): the internal failure result. Never fails.
  void SetInternalResponse(bool fromIni);

  // The results in order (C++ view of ResultadoDispensacion).
  std::vector<std::shared_ptr<CRespError>> Results() const;

 private:
  void AddCopy(const CRespError& result);

  bool codigoErrorDisp_ = false;
  bool datosValidos_ = false;
  bool dispensacionRealizada_ = false;
  std::shared_ptr<platform::Collection> resultado_;
};

}  // namespace dispensing
