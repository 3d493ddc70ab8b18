// One result of a batch answer.
#pragma once

#include <memory>
#include <string>

#include "common/log.h"
#include "platform/automation.h"
#include "platform/xml/objects.h"
#include "platform/xml/document.h"
#include "platform/xml/references.h"

namespace dispensing {

class CRespError : public platform::Object {
 public:
  const platform::ClassInfo& Class() const override;

  std::string Codigo() const { return codigo_; }
  void SetCodigo(std::string v) { codigo_ = std::move(v); }
  std::string Description() const { return description_; }
  void SetDescription(std::string v) { description_ = std::move(v); }
  std::string CodigoDispensado() const { return codigoDispensado_; }
  void SetCodigoDispensado(std::string v) { codigoDispensado_ = std::move(v); }
  std::string TipoRespuesta() const { return tipoRespuesta_; }
  void SetTipoRespuesta(std::string v) { tipoRespuesta_ = std::move(v); }

  // Fills the fields named by the children of one result element
  // (CODRESP, DESCRESP, CODDISP, TIPRESP in any letter case); the others keep
  // their values. Errors reach the caller. Fields sent by reference are
  // followed and charged to their message's budget.
  CRespError& createResp(const platform::xml::NodeList& objNode);
  // The same for a reader that has charged its whole walk ahead: fields are
  // followed through `refs` without charging them again, and the lines go
  // through the answer's log allowance.
  CRespError& createResp(const platform::xml::NodeList& objNode, const platform::xml::References& refs,
                         common::LogAllowance& lines);
  // The item text of the batch answer file.
  std::string ToString() const;

 private:
  std::shared_ptr<CRespError> createRespObject(std::shared_ptr<platform::xml::NodeListObject> objNode);
  template <class Value, class Line>
  CRespError& Fill(const platform::xml::NodeList& nodes, Value&& valueOf, Line&& writeln);

  std::string codigo_, description_, codigoDispensado_, tipoRespuesta_;
};

}  // namespace dispensing
