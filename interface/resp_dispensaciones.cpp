/*
 * Holds the outcome of a batch as one overall flag and a collection of results, and converts it
 * from and to XML. Reading goes through IObject_FromXML, whether the nodes come directly or from a
 * file, and it creates results only when the overall code is refused. Results enter the collection
 * through AddCopy, so the collection owns its own objects. ToString turns the flag and the
 * collection back into text, and ToXMLFile saves that text. SetInternalResponse fills the same
 * state without an answer.
 */
#include "interface/resp_dispensaciones.h"

#include "common/handler.h"
#include "common/log.h"
#include "common/routines.h"
#include "common/xml_object.h"
#include "interface/answer_file.h"
#include "interface/batch_walk.h"
#include "interface/config.h"
#include "interface/xml_text.h"

namespace dispensing {

namespace {
constexpr const char* kClass = "CRespDispensaciones.";
std::string Proc(const char* name) { return std::string(kClass) + name; }
void Log(const char* procedure, std::string_view text) {
  common::objLog().Writeln(Proc(procedure) + ":" + std::string(text));
}
}  // namespace

// The collection is created once and not replaced later, only added to or cleared in place. A
// caller that holds ResultadoDispensacion therefore sees later changes.
CRespDispensaciones::CRespDispensaciones() : resultado_(std::make_shared<platform::Collection>()) {}

// DispensacionRealizada and ResultadoDispensacion are registered with Get alone, so late-bound
// callers can read them but not assign them.
const platform::ClassInfo& CRespDispensaciones::Class() const {
  using C = CRespDispensaciones;
  static const auto info = [] {
    auto table = platform::ClassInfo::Of<C>("CRespDispensaciones");
    table.Property("blnCodigoErrorDisp", &C::blnCodigoErrorDisp, &C::SetblnCodigoErrorDisp)
        .Property("DatosValidos", &C::DatosValidos, &C::SetDatosValidos)
        .Get("DispensacionRealizada", &C::DispensacionRealizada)
        .Get("ResultadoDispensacion", &C::ResultadoDispensacion)
        .Method("addDispensationResult", &C::addDispensationResult);
    return common::WithTransformEvents(table);
  }();
  return info;
}

// Copies field by field into a new object and adds it as the last step, so a failure on the way
// leaves no half-filled result. The failure itself is ignored and that result is simply absent. A
// new CRespError field must be copied here as well.
void CRespDispensaciones::AddCopy(const CRespError& r) {
  common::IgnoreErrors([&] {
    auto copy = std::make_shared<CRespError>();
    copy->SetCodigo(r.Codigo());
    copy->SetDescription(r.Description());
    copy->SetCodigoDispensado(r.CodigoDispensado());
    copy->SetTipoRespuesta(r.TipoRespuesta());
    resultado_->Add(copy);
  });
}

// A null argument adds nothing and raises nothing.
platform::Variant CRespDispensaciones::addDispensationResult(std::shared_ptr<CRespError> objRespError) {
  if (objRespError) AddCopy(*objRespError);
  return {};
}

// The vector is new, but its pointers refer to the objects in the collection, so changing one
// changes the stored result.
std::vector<std::shared_ptr<CRespError>> CRespDispensaciones::Results() const {
  std::vector<std::shared_ptr<CRespError>> out;
  for (const platform::Variant& item : *resultado_) out.push_back(item.As<CRespError>());
  return out;
}

// Nothing is cleared at the start, so a second read adds to the results of the first, and results
// added before a failure stay although false is returned.
bool CRespDispensaciones::IObject_FromXML(const platform::xml::NodeList& nodes) {
  common::TraceScope trace(Proc("IObject_FromXML"));
  bool ok = common::StandardHandler(Proc("IObject_FromXML"), [&] {
    Log("IObject_FromXML", "Cargando propiedades de clase a partir de un objeto NodeList");
    RaiseEvent(common::kOnBeforeTransformFromXML);
    Log("IObject_FromXML", "eeeeeeeeeeeeeeee " + std::to_string(nodes.length()));
    // The empty case is tested first because item(0) would have no node to give. The count serves
    // the log lines only.
    const std::string firstChildren =
        std::to_string(nodes.empty() ? std::size_t{0} : nodes.item(0).childNodes().length());
    // The result code, the array, its items and their fields may each come
    // by reference. Everything the answer is about to make is weighed before
    // any of it is made: a refused answer has made no result.
    const platform::xml::References refs = ReferencesOf(nodes);
    const BatchWalk walk(nodes, refs);
    common::LogAllowance lines(Proc("IObject_FromXML"));
    // Counts the RESULTRESP nodes met so far, not all nodes. If such a node comes second in the
    // list, i is 1 while its code is still entry 0.
    std::size_t code = 0;
    for (std::size_t i = 0; i < nodes.length(); ++i) {
      platform::xml::Node node = nodes.item(i);
      lines.Writeln(Proc("IObject_FromXML") + ":nombre del nodo : " + node.nodeName() + " de i = " + std::to_string(i));
      if (common::UpperCase(node.nodeName()) != "RESULTRESP") continue;
      // True means success despite the member's name. With several codes the last one decides this
      // flag, while dispensacionRealizada_ stays true once set: codes "0" then "1" leave false and
      // true.
      codigoErrorDisp_ = walk.Codes()[code++] == "0";
      if (codigoErrorDisp_) {
        lines.Writeln(Proc("IObject_FromXML") + ":CORRECTOOOOOOOOOOOO " + firstChildren);
        dispensacionRealizada_ = true;
        continue;
      }
      lines.Writeln(Proc("IObject_FromXML") + ":errrorrrr " + firstChildren);
      // Every refused code walks every result list again.
      for (const platform::xml::Node& list : walk.Lists()) {
        for (const platform::xml::Node& item : list.children()) {
          // Text between the items, such as line breaks, is also a child node and must not become
          // an empty result.
          if (item.nodeType() != platform::xml::NodeType::Element) continue;
          platform::xml::NodeList fields = refs.Follow(item).childNodes();
          lines.Writeln(Proc("IObject_FromXML") + ":en el for  yy " + std::to_string(fields.length()));
          // Each result starts empty: a missing field is not taken from the one before.
          CRespError working;
          // createResp returns the local object itself, and AddCopy copies it before it goes out
          // of scope.
          AddCopy(working.createResp(fields, refs, lines));
        }
      }
    }
    RaiseEvent(common::kOnEndTransformFromXML);
  });
  trace.SetResult(common::BooleanText(ok));
  return ok;
}

bool CRespDispensaciones::FromXMLFile(const std::string& strFile) {
  return ReadAnswerFile("CRespDispensaciones", strFile, [this](const auto& nodes) { return IObject_FromXML(nodes); });
}

// The text is built in a local string and moved out only when complete, so a failure returns an
// empty string and not a cut-off document.
std::string CRespDispensaciones::ToString() {
  common::TraceScope trace(Proc("ToString"));
  std::string out;
  common::StandardHandler(Proc("ToString"), [&] {
    std::string text = RootStartTag("RespuestaPeticion");
    // Only the flag is kept, not the code received, so a refused code of "7" is written as 1.
    text += codigoErrorDisp_ ? "<ResultResp >0</ResultResp>" : "<ResultResp >1</ResultResp>";
    text += common::kLineEnd;
    auto results = Results();
    // Without results the Respuestas element is left out altogether, not written empty.
    if (!results.empty()) {
      text += "<Respuestas >";
      text += common::kLineEnd;
      for (const auto& result : results) {
        text += result->ToString();
        text += common::kLineEnd;
      }
      text += "</Respuestas>";
      text += common::kLineEnd;
    }
    text += "</RespuestaPeticion>";
    text += common::kLineEnd;
    out = std::move(text);
  });
  // The whole text, as far as one answer may fill the log.
  Log("ToString", "   " + common::Abridged(common::EscapeControls(out), common::kAnswerLogBytes));
  return out;
}

bool CRespDispensaciones::ToXMLFile(const std::string& strFile) {
  return SaveGeneratedFile("CRespDispensaciones", strFile, "la respuesta de la dispensación",
                           [this] { return ToString(); });
}

void CRespDispensaciones::SetInternalResponse(bool fromIni) {
  SetInternalAnswer(
      "CRespDispensaciones", fromIni,
      [&] {
        // A configured answer counts as not accepted, so ToString writes 1 for it. The values are
        // loaded before AddCopy, so a load that raises adds nothing.
        codigoErrorDisp_ = false;
        CConfig& config = objConfig();
        CRespError working;
        working.SetCodigo(config.LoadInternalResponse("ResultResp"));
        working.SetDescription(config.LoadInternalResponse("CodigoAviso"));
        working.SetTipoRespuesta(config.LoadInternalResponse("CodigoAviso"));
        working.SetCodigoDispensado(config.LoadInternalResponse("CodigoAviso"));
        AddCopy(working);
      },
      [&] {
        // Clearing first leaves the failure result as the only one, even if results from an
        // earlier read were present.
        common::ClearCollection(*resultado_);
        codigoErrorDisp_ = false;
        CRespError failure;
        failure.SetCodigo("99999");
        failure.SetDescription(kInternalFailureText);
        failure.SetTipoRespuesta("1");
        failure.SetCodigoDispensado("99999");
        AddCopy(failure);
      });
}

}  // namespace dispensing
