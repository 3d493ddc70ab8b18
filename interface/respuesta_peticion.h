// The answer to one dispensing request: warnings and rejection reasons as
// the service sends them, read from its node list or from an answer file,
// written as the answer file, or built internally when no answer came.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/xml_object.h"
#include "platform/xml/objects.h"
#include "platform/xml/references.h"
#include "platform/automation.h"
#include "platform/collection.h"

namespace dispensing {

class CRespuestaPeticion : public platform::Object, public common::IObject {
 public:
  CRespuestaPeticion();
  ~CRespuestaPeticion() override;
  const platform::ClassInfo& Class() const override;

  std::int16_t m_intNMotivosRechazo() const { return nMotivosRechazo_; }
  void Set_m_intNMotivosRechazo(std::int16_t v) { nMotivosRechazo_ = v; }
  std::int16_t m_intNAvisos() const { return nAvisos_; }
  void Set_m_intNAvisos(std::int16_t v) { nAvisos_ = v; }
  // The four lists of texts, created on first use; set by reference.
  std::shared_ptr<platform::Collection> m_colTextoAviso();
  void Set_m_colTextoAviso(std::shared_ptr<platform::Collection> v) { textoAviso_ = std::move(v); }
  std::shared_ptr<platform::Collection> m_colTextoMotivosRechazo();
  void Set_m_colTextoMotivosRechazo(std::shared_ptr<platform::Collection> v) { textoMotivos_ = std::move(v); }
  std::shared_ptr<platform::Collection> m_colCodigoMotivosRechazo();
  void Set_m_colCodigoMotivosRechazo(std::shared_ptr<platform::Collection> v) { codigoMotivos_ = std::move(v); }
  std::shared_ptr<platform::Collection> m_colCodigoAviso();
  void Set_m_colCodigoAviso(std::shared_ptr<platform::Collection> v) { codigoAviso_ = std::move(v); }

  bool DatosValidos() const { return datosValidos_; }
  void SetDatosValidos(bool v) { datosValidos_ = v; }
  // True once a warning code equals the configured CodigoDispensacionCorrecta.
  bool DispensacionRealizada() const { return dispensacionRealizada_; }

  // IObject. FromXML appends to the lists (never clears them); element names
  // compare after upper-casing, others are skipped. ToXML returns nothing.
  platform::xml::NodeList ToXML() override;
  bool FromXML(const platform::xml::NodeList& objIXMLDOMNodeList) override;
  bool RequiredFields() override;

  // For the facade and the sender.
  bool FromXMLFile(const std::string& strFile);  // 32009 not loadable, 32000 not readable
  bool ToXMLFile(const std::string& strFile);    // 32003 when the text does not parse
  std::string ToString();
  // True: the answer of section RespuestaDefecto; False (or any failure on
  // the way): the internal failure answer. Never fails.
  void SetInternalResponse(bool fromIni);

 private:
  std::shared_ptr<platform::xml::NodeListObject> ToXMLObject();
  bool FromXMLObject(std::shared_ptr<platform::xml::NodeListObject> list);
  // FromXML's work; a null list (a caller's Nothing) fails as the runtime would.
  bool ReadNodes(const platform::xml::NodeList* list);
  void ReadItems(const platform::xml::Node& array, const platform::xml::References& refs, platform::Collection& into,
                 bool checkDispensed);
  void SetFailureResponse();

  std::int16_t nMotivosRechazo_ = 0;
  std::int16_t nAvisos_ = 0;
  std::shared_ptr<platform::Collection> textoAviso_, textoMotivos_, codigoMotivos_, codigoAviso_;
  bool datosValidos_ = false;
  bool dispensacionRealizada_ = false;
};

}  // namespace dispensing
