// The outcome of one prescription query: the service's error code and text
// and the patient's pending prescriptions. Its FromXML is the parser of the
// service's answer, multi-references included.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/xml_object.h"
#include "platform/automation.h"
#include "platform/collection.h"
#include "platform/xml/objects.h"

namespace initiator {

class CPrescripcion;
class ReferenceTable;

// The text that goes with code 9999.
inline constexpr std::string_view kUndefinedErrorText = "Error no definido en el sistema.";

class CPrescripciones : public platform::Object, public common::IObject {
 public:
  const platform::ClassInfo& Class() const override;

  bool DatosValidos() const { return datosValidos_; }
  void SetDatosValidos(bool v) { datosValidos_ = v; }  // for the query
  // The prescriptions in answer order, without keys; created on first use.
  std::shared_ptr<platform::Collection> Registros();
  // 0 none, 1 to 14 from the code table, 9999 any other code text.
  std::int32_t CodigoError() const { return codigoError_; }
  std::string DescripcionError() const { return descripcionError_; }
  void SetDescripcionError(std::string v) { descripcionError_ = std::move(v); }

  // IObject. FromXML parses the answer's nodes, whose owner document is the
  // whole answer message; False after a failure (registered and logged): a
  // reference that names nothing, the answer's budget spent, a field out of
  // its range. The error code and text keep what was read; the
  // prescriptions are added only when the whole answer was read and reports
  // no error. ToXML gives nothing, RequiredFields False.
  platform::xml::NodeList ToXML() override;
  bool FromXML(const platform::xml::NodeList& objIXMLDOMNodeList) override;
  bool RequiredFields() override;

 private:
  std::shared_ptr<platform::xml::NodeListObject> ToXMLObject();
  bool FromXMLObject(std::shared_ptr<platform::xml::NodeListObject> list);

  void ReadPrescriptions(const platform::xml::Node& list, const ReferenceTable& table,
                         std::vector<std::shared_ptr<CPrescripcion>>& read);
  std::string RecuperarValorNodo(const platform::xml::Node& node, const ReferenceTable& table);
  std::string ValueOf(const platform::xml::Node& node, const ReferenceTable& table);
  std::int32_t RecuperarCodigo(std::string_view text);

  bool datosValidos_ = false;
  std::shared_ptr<platform::Collection> registros_;
  std::int32_t codigoError_ = 0;
  std::string descripcionError_;
};

}  // namespace initiator
