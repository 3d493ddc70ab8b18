// The argument of the card readers and of the prescription query: who holds
// the card, the patient's card number (TIS), the service user and the query
// date. It checks nothing when a value is set.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/xml_object.h"
#include "platform/automation.h"
#include "platform/xml/objects.h"

namespace initiator {

class CArgument : public platform::Object, public common::IObject {
 public:
  CArgument();
  const platform::ClassInfo& Class() const override;

  std::string TitularTarjeta() const { return titularTarjeta_; }
  void SetTitularTarjeta(std::string v) { titularTarjeta_ = std::move(v); }
  std::string TIS() const { return tis_; }
  void SetTIS(std::string v) { tis_ = std::move(v); }
  // "yyyy/mm/dd" of the day the object was made; read only.
  std::string Fecha() const { return fecha_; }
  std::string Usuario() const { return usuario_; }
  void SetUsuario(std::string v) { usuario_ = std::move(v); }
  std::string Password() const { return password_; }
  void SetPassword(std::string v) { password_ = std::move(v); }
  std::int16_t Idioma() const { return idioma_; }
  void SetIdioma(std::int16_t v) { idioma_ = v; }
  std::string Lector() const { return lector_; }
  void SetLector(std::string v) { lector_ = std::move(v); }

  // IObject. ToXML: the five request elements, or an empty list after a
  // failure (32003). FromXML reads nothing and returns False. RequiredFields:
  // Fecha and TIS not empty (blanks count as filled).
  platform::xml::NodeList ToXML() override;
  bool FromXML(const platform::xml::NodeList& objIXMLDOMNodeList) override;
  bool RequiredFields() override;

  // The query request text; empty after a failure.
  std::string ToString();

 private:
  std::shared_ptr<platform::xml::NodeListObject> ToXMLObject();
  bool FromXMLObject(std::shared_ptr<platform::xml::NodeListObject> list);

  std::string titularTarjeta_, tis_, fecha_, usuario_, password_, lector_;
  std::string fechaDigits_;  // the same day as "yyyymmdd"
  std::int16_t idioma_ = 0;
};

}  // namespace initiator
