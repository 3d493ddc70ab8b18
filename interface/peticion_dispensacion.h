// One dispensing request: the fields the caller fills, the request element
// the single dispensing sends and the item element a batch repeats.
//
// An identifier that, trimmed, starts with "ITP" (any letter case) marks a
// prescribe-and-dispense request: the identifier itself is not sent, the
// prescriber, card number, prescription date, regime and type are.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/xml_object.h"
#include "platform/xml/objects.h"
#include "platform/automation.h"

namespace dispensing {

enum RegimenRecetaEnum : std::int32_t { RegimenVacio = -1, Trabajador = 0, Pensionista = 1 };

enum TipoPrescripcionEnum : std::int32_t {
  PrescripcionVacio = -1,
  Especialidad_Farmaceutica = 1,
  Principio_Activo = 2,
  Formula_Magistral = 3,
  Efectos_Y_Accesorios = 5,
};

class CPeticionDispensacion : public platform::Object, public common::IObject {
 public:
  CPeticionDispensacion();
  ~CPeticionDispensacion() override;
  const platform::ClassInfo& Class() const override;

  // The 23 fields, stored exactly as set.
#define VELMORA_TEXT_FIELD(Name, member)                 \
  std::string Name() const { return member; }           \
  void Set##Name(std::string v) { member = std::move(v); }
  VELMORA_TEXT_FIELD(Importe, importe_)
  VELMORA_TEXT_FIELD(ImporteAportacion, importeAportacion_)
  VELMORA_TEXT_FIELD(IdFarmacia, idFarmacia_)
  VELMORA_TEXT_FIELD(FechaDispensacion, fechaDispensacion_)
  VELMORA_TEXT_FIELD(IDPrescripcion, idPrescripcion_)
  VELMORA_TEXT_FIELD(Idioma, idioma_)
  VELMORA_TEXT_FIELD(IdUsuario, idUsuario_)
  VELMORA_TEXT_FIELD(IdFarmaceutico, idFarmaceutico_)
  VELMORA_TEXT_FIELD(ClaveUsuario, claveUsuario_)
  VELMORA_TEXT_FIELD(EnvasesDispensados, envasesDispensados_)
  VELMORA_TEXT_FIELD(NumeroReceta, numeroReceta_)
  VELMORA_TEXT_FIELD(IdProvincia, idProvincia_)
  VELMORA_TEXT_FIELD(CodigoDispensado, codigoDispensado_)
  VELMORA_TEXT_FIELD(CodigoColegiadoPrescriptor, codigoColegiadoPrescriptor_)
  VELMORA_TEXT_FIELD(FechaPrescripcion, fechaPrescripcion_)
  VELMORA_TEXT_FIELD(Tis, tis_)
  VELMORA_TEXT_FIELD(FormulaMagistral, formulaMagistral_)
  VELMORA_TEXT_FIELD(Lector, lector_)
  VELMORA_TEXT_FIELD(NombreMedicamento, nombreMedicamento_)
  VELMORA_TEXT_FIELD(NombrePaciente, nombrePaciente_)
  VELMORA_TEXT_FIELD(NecesitaVisado, necesitaVisado_)
#undef VELMORA_TEXT_FIELD
  RegimenRecetaEnum RegimenReceta() const { return regimenReceta_; }
  void SetRegimenReceta(RegimenRecetaEnum v) { regimenReceta_ = v; }
  TipoPrescripcionEnum TipoPrescripcion() const { return tipoPrescripcion_; }
  void SetTipoPrescripcion(TipoPrescripcionEnum v) { tipoPrescripcion_ = v; }
  bool SaveSOAPMsgToFile() const { return saveSOAPMsgToFile_; }
  void SetSaveSOAPMsgToFile(bool v) { saveSOAPMsgToFile_ = v; }

  // IObject. ToXML gives the request element's children (an empty list after
  // a failure, which is then in the error list); when SaveSOAPMsgToFile is set
  // it also saves Interface.xml beside the module with claveUsuario empty.
  platform::xml::NodeList ToXML() override;
  // Reads nothing: raises its two events and returns True.
  bool FromXML(const platform::xml::NodeList& objIXMLDOMNodeList) override;
  bool RequiredFields() override;

  // For the batch list and the facade.
  bool ToXMLFile(const std::string& path);  // the request element, owner-only file
  std::string ToString();                   // the request element text
  std::string ToStringNew();                // the batch item text

  // Whether the identifier marks a prescribe-and-dispense request.
  bool IsPrescribeAndDispense() const;

  // Copies every field but the identifier and SaveSOAPMsgToFile.
  void CopyFieldsFrom(const CPeticionDispensacion& other);

 private:
  // Late-bound forms of the IObject members.
  std::shared_ptr<platform::xml::NodeListObject> ToXMLObject();
  bool FromXMLObject(std::shared_ptr<platform::xml::NodeListObject> list);

  std::string ParseDate(const std::string& text);
  std::string PrescriptionBranch();

  std::string importe_, importeAportacion_, idFarmacia_, fechaDispensacion_, idPrescripcion_, idioma_,
      idUsuario_, idFarmaceutico_, claveUsuario_, envasesDispensados_, numeroReceta_, idProvincia_,
      codigoDispensado_, codigoColegiadoPrescriptor_, fechaPrescripcion_, tis_, formulaMagistral_, lector_,
      nombreMedicamento_, nombrePaciente_, necesitaVisado_;
  RegimenRecetaEnum regimenReceta_ = RegimenVacio;
  TipoPrescripcionEnum tipoPrescripcion_ = PrescripcionVacio;
  bool saveSOAPMsgToFile_ = false;
};

}  // namespace dispensing
