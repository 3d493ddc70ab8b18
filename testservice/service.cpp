// The answers of the four operations, as SOAP 1.1 rpc/encoded messages.
#include "testservice/service.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <functional>

#include "platform/text.h"
#include "testservice/encoded_forms.h"
#include "testservice/wsdl.h"

namespace testservice {
namespace {

// Quotes are written as references in text content too.
std::string Escape(const std::string& v) { return platform::text::EscapeXml(v, platform::text::Quotes::Escaped); }

// A missing field reads as empty, so callers cannot tell it from an empty element. The key must be
// lower case, as ParseRequest stores it.
std::string Get(const Fields& f, const char* key) {
  auto it = f.find(key);
  return it == f.end() ? std::string() : it->second;
}

// Declares the prefixes that the fragments below use. The ns1 prefix is not among them: it is
// declared on the response element.
const char* kEnvelopeOpen =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">\n<SOAP-ENV:Body>\n";
const char* kEnvelopeClose = "</SOAP-ENV:Body>\n</SOAP-ENV:Envelope>\n";

// The part goes inside the response element, while multiRefs follow it as siblings in the Body,
// where the href values of the part point.
std::string Response(const std::string& operation, const std::string& part, const std::string& multiRefs = {}) {
  // The parentheses make a std::string first; two C strings cannot be joined with a plus sign.
  return kEnvelopeOpen + ("<ns1:" + operation + "Response xmlns:ns1=\"" + kTargetNamespace + "\">\n") + part +
         "</ns1:" + operation + "Response>\n" + multiRefs + kEnvelopeClose;
}

// Text and detail are escaped here, but the code goes in as it stands and must already be valid
// XML text. An empty detail leaves the detail element out.
Reply Fault(int status, const std::string& code, const std::string& text, const std::string& detail) {
  std::string body = kEnvelopeOpen;
  body += "<SOAP-ENV:Fault>\n<faultcode>" + code + "</faultcode>\n<faultstring>" + Escape(text) + "</faultstring>\n";
  if (!detail.empty()) body += "<detail><mensaje>" + Escape(detail) + "</mensaje></detail>\n";
  body += "</SOAP-ENV:Fault>\n";
  return {status, body + kEnvelopeClose, 0};
}

// Only the value is escaped; name and type must be valid XML as given.
std::string Simple(const char* name, const std::string& value, const char* type = "xsd:string") {
  return std::string("<") + name + " xsi:type=\"" + type + "\">" + Escape(value) + "</" + name + ">\n";
}

// The declared length comes from the same list as the items, so the two agree; an empty list is
// written as xsd:string[0] with no items.
std::string StringArray(const char* name, const std::vector<std::string>& items) {
  std::string out = std::string("<") + name + " xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:string[" +
                    std::to_string(items.size()) + "]\">\n";
  for (const auto& item : items) out += "<item xsi:type=\"xsd:string\">" + Escape(item) + "</item>\n";
  return out + "</" + name + ">\n";
}

// ---- what the scenario says -------------------------------------------------

Misbehaviour Combine(const Misbehaviour& service, const Misbehaviour& own) {
  // The more specific setting wins as a whole, with its fault texts and answer file. When it is
  // Normal, the service-wide kind applies, so a service-wide fault also reaches entries that ask
  // for nothing.
  Misbehaviour m = own.kind != AnswerKind::Normal ? own : service;
  // Delays add up: 200 ms for the service and 300 ms for the entry make 500 ms.
  m.delayMs = service.delayMs + own.delayMs;
  // An optional that is set overrides the service even when it holds the default form, so an entry
  // can return to inline under a service-wide axis setting.
  m.references = own.references ? own.references : service.references;
  m.referencesFirst = own.referencesFirst ? own.referencesFirst : service.referencesFirst;
  m.oversizeMb = std::max(service.oversizeMb, own.oversizeMb);
  return m;
}

// A well-formed answer larger than `mb` MiB: one long element after the
// result part, which readers skip.
void Pad(std::string& body, const std::string& operation, int mb) {
  const std::string close = "</ns1:" + operation + "Response>";
  // Looks for the last closing tag, since the filler must stay inside the response element. A body
  // without that tag is left unchanged.
  const auto at = body.rfind(close);
  if (at == std::string::npos) return;
  std::string padding = "<relleno xsi:type=\"xsd:string\">";
  // The cast comes before the shift so that the product is computed in size_t. For 1 MiB this is
  // 1048576 + 1024 = 1049600 characters.
  padding.append((static_cast<std::size_t>(mb) << 20) + 1024, 'x');
  padding += "</relleno>\n";
  body.insert(at, padding);
}

// With no user in the scenario, any credentials pass and the configured password is not looked at.
bool CredentialsRefused(const Scenario& s, const std::string& user, const std::string& password) {
  return !s.user.empty() && (user != s.user || password != s.password);
}

const Coded kAccessRefused{"ERRORACCESO", "Usuario o contraseña incorrectos"};

// The result for one dispensed item, copied out of the scenario so that it can be changed per
// request.
struct Outcome {
  std::vector<Coded> warnings, rejections;
  Misbehaviour answer;
};

// Finds the entry by prescription id, then by product code, then the "*" prescription entry; the
// first hit is used alone and nothing is merged. With no hit the item is accepted without extra
// warnings.
Outcome Dispense(const Scenario& s, const Fields& item, bool refused) {
  const Dispensing* d = nullptr;
  auto find = [](const std::map<std::string, Dispensing>& m, const std::string& key) -> const Dispensing* {
    auto it = m.find(key);
    return it == m.end() ? nullptr : &it->second;
  };
  const std::string id = Get(item, "idprescripcion");
  if (!id.empty()) d = find(s.byPrescription, id);
  if (!d) d = find(s.byProduct, Get(item, "codigodispensado"));
  if (!d) d = find(s.byPrescription, "*");
  Outcome o;
  if (d) o = {d->warnings, d->rejections, d->answer};
  // Refused credentials replace the configured rejections, but the entry's warnings and delivery
  // settings stay.
  if (refused) o.rejections = {kAccessRefused};
  // Acceptance is itself reported as a warning, placed first. This must follow the credentials
  // check, or a refused request would also carry the success code.
  if (o.rejections.empty()) o.warnings.insert(o.warnings.begin(), Coded{s.okCode, s.okText});
  return o;
}

// ---- operations -------------------------------------------------------------

std::string SingleAnswer(const Outcome& o) {
  // Codes and texts travel in separate arrays, so both are filled in one pass to keep equal
  // positions paired.
  std::vector<std::string> warnCodes, warnTexts, rejCodes, rejTexts;
  for (const auto& w : o.warnings) warnCodes.push_back(w.code), warnTexts.push_back(w.text);
  for (const auto& r : o.rejections) rejCodes.push_back(r.code), rejTexts.push_back(r.text);
  // The counts match the array lengths. An accepted item with no configured warnings gives 0
  // rejections and 1 warning, the success entry.
  return "<RespuestaPeticion xsi:type=\"ns1:RespuestaPeticion\">\n" +
         Simple("NMotivosRechazo", std::to_string(o.rejections.size()), "xsd:int") +
         Simple("NAvisos", std::to_string(o.warnings.size()), "xsd:int") + StringArray("textoAviso", warnTexts) +
         StringArray("textoMotivosRechazo", rejTexts) + StringArray("codigoMotivosRechazo", rejCodes) +
         StringArray("codigoAviso", warnCodes) + "</RespuestaPeticion>\n";
}

// Needs one outcome per item, in the same order. If nothing is rejected, an empty batch included,
// the answer is just ResultResp 0. A single rejection makes it 1 and lists all the items, the
// accepted ones too.
std::string BatchAnswer(const Scenario& s, const std::vector<Fields>& items, const std::vector<Outcome>& outcomes) {
  bool allAccepted = true;
  for (const auto& o : outcomes) allAccepted = allAccepted && o.rejections.empty();
  std::string out = "<RespuestaPeticion xsi:type=\"ns1:RespuestaPeticionMasiva\">\n" +
                    Simple("ResultResp", allAccepted ? "0" : "1");
  if (!allAccepted) {
    out += "<Respuestas xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"ns1:R58ItemRespuestaPeticionDispensacion[" +
           std::to_string(items.size()) + "]\">\n";
    for (std::size_t i = 0; i < items.size(); ++i) {
      const Outcome& o = outcomes[i];
      const bool rejected = !o.rejections.empty();
      // Only the first rejection of an item is reported, and warnings are not shown in a batch.
      // The conditional yields a temporary, which the reference keeps alive for this iteration.
      const Coded& c = rejected ? o.rejections.front() : Coded{s.okCode, s.okText};
      out += "<item xsi:type=\"ns1:R58ItemRespuestaPeticionDispensacion\">\n" + Simple("CodResp", c.code) +
             Simple("DescResp", c.text) + Simple("CodDisp", Get(items[i], "codigodispensado")) +
             Simple("TipResp", rejected ? "1" : "0") + "</item>\n";
    }
    out += "</Respuestas>\n";
  }
  return out + "</RespuestaPeticion>\n";
}

// The two pieces of a query answer, kept apart because Response puts them in different places.
struct QueryParts {
  std::string part, multiRefs;
};

QueryParts QueryAnswer(const std::vector<Prescription>& list, bool multiref,
                       const std::string& error, const std::string& message) {
  QueryParts q;
  int nextId = 1;
  // Writes the value in place, or puts it in multiRefs and returns an element that points to it.
  // Numbering runs through the whole answer: with six fields each, the first prescription uses
  // ID_1 to ID_6 and the second ID_7 to ID_12.
  auto field = [&](const char* name, const std::string& value) {
    if (!multiref) return Simple(name, value);
    const std::string id = "ID_" + std::to_string(nextId++);
    q.multiRefs += "<string id=\"" + id + "\" SOAP-ENC:root=\"0\" xsi:type=\"xsd:string\">" + Escape(value) +
                   "</string>\n";
    return std::string("<") + name + " href=\"#" + id + "\"/>\n";
  };
  // The error fields stay inline even with multiref on; only prescription fields go through the
  // helper.
  q.part = "<r58RespuestaConsultaPNDPorTIS xsi:type=\"ns1:r58RespuestaConsultaPNDPorTIS\">\n" +
           Simple("CODIGOERROR", error) + Simple("MENSAJEERROR", message) +
           "<PRESCRIPCIONES xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"ns1:PRESCRIPCION[" +
           std::to_string(list.size()) + "]\">\n";
  for (const Prescription& r : list) {
    q.part += "<PRESCRIPCION xsi:type=\"ns1:PRESCRIPCION\">\n";
    q.part += field("IDPRESCRIPCION", r.id);
    q.part += field("FECHAPRESCRIPCION", r.date);
    q.part += field("CODPRODUCTO", r.product);
    q.part += field("ENVASESPRESCRITOS", r.packages);
    q.part += field("VISADO", r.approval);
    q.part += field("REGIMENRECETA", r.regime);
    q.part += "</PRESCRIPCION>\n";
  }
  q.part += "</PRESCRIPCIONES>\n</r58RespuestaConsultaPNDPorTIS>\n";
  return q;
}

// A normal answer, or the misbehaviour the scenario asks for.
Reply Deliver(const std::string& operation, const Misbehaviour& m, const std::function<Reply()>& normal) {
  Reply r;
  switch (m.kind) {
    case AnswerKind::Normal:
      // The normal answer is built only in this case; the other kinds never call the function.
      r = normal();
      // Reference rewriting comes before padding, so the long filler is not passed through it.
      r.body = ToReferenceForm(r.body, m.references.value_or(ReferenceForm::Inline), m.referencesFirst.value_or(false));
      if (m.oversizeMb > 0) Pad(r.body, operation, m.oversizeMb);
      break;
    case AnswerKind::Fault:
      r = Fault(500, "SOAP-ENV:Server", m.faultString.empty() ? "Error interno del servicio" : m.faultString,
                m.faultDetail);
      break;
    case AnswerKind::Empty:
      // A successful status with a response element that has no result part.
      r = {200, kEnvelopeOpen + ("<ns1:" + operation + "Response xmlns:ns1=\"" + kTargetNamespace + "\"/>\n") +
                    kEnvelopeClose, 0};
      break;
    case AnswerKind::File: {
      // A hand-written message, hostile ones included, sent byte for byte.
      std::ifstream in(m.answerFile, std::ios::binary);
      // If the file cannot be opened, the iterators meet the end at once and the body is empty.
      r = {200, std::string(std::istreambuf_iterator<char>(in), {}), 0};
      break;
    }
    case AnswerKind::Malformed:
      // Breaks off inside a start tag and leaves the envelope open, so an XML parser must reject
      // it although the status is 200.
      r = {200, kEnvelopeOpen + ("<ns1:" + operation + "Response xmlns:ns1=\"" + kTargetNamespace + "\">\n<Resp"),
           0};
      break;
  }
  // Set after the switch, so that faults and files are delayed as well; the builders above leave
  // it at zero.
  r.delayMs = m.delayMs;
  return r;
}

}  // namespace

// Picks the operation by its exact name, works out the result from the scenario, and leaves the
// delivery to Deliver. The scenario is only read, so it can be shared between concurrent requests.
Reply Answer(const Scenario& s, const Request& req) {
  if (req.operation.empty()) return Fault(500, "SOAP-ENV:Client", "Petición SOAP no válida", req.error);
  const std::string& op = req.operation;

  if (op == "SolicitudDispensacion") {
    const bool refused = CredentialsRefused(s, Get(req.fields, "idusuario"), Get(req.fields, "claveusuario"));
    Outcome o = Dispense(s, req.fields, refused);
    // The lambda captures locals by reference, which holds because Deliver runs it before
    // returning.
    return Deliver(op, Combine(s.answer, o.answer), [&] { return Reply{200, Response(op, SingleAnswer(o)), 0}; });
  }
  if (op == "SolicitudDispensacionMasiva") {
    const bool refused = CredentialsRefused(s, Get(req.fields, "idusuario"), Get(req.fields, "claveusuario"));
    std::vector<Outcome> outcomes;
    Misbehaviour own;
    for (const Fields& item : req.items) {
      outcomes.push_back(Dispense(s, item, refused));
      // One message carries the whole batch, so one item must decide how it is delivered. The
      // first item with a kind other than Normal or with a delay is kept: for normal, fault, empty
      // the fault wins.
      if (own.kind == AnswerKind::Normal && own.delayMs == 0) own = outcomes.back().answer;
    }
    return Deliver(op, Combine(s.answer, own),
                   [&] { return Reply{200, Response(op, BatchAnswer(s, req.items, outcomes)), 0}; });
  }
  if (op == "consultaPrescripcionesNoDispensadasPorTis" || op == "consultaPrescripcionesNoDispensadasPorTisFuturo") {
    // Of the two names accepted here, only the one ending in "Futuro" ends in "o".
    const bool future = op.back() == 'o';
    auto it = s.patients.find(Get(req.fields, "tis"));
    if (it == s.patients.end()) it = s.patients.find("*");
    // An unknown patient with no "*" entry gets an answer with no error and no prescriptions. The
    // object is static because p refers to it.
    static const Patient kNobody;
    const Patient& p = it == s.patients.end() ? kNobody : it->second;
    std::string error = p.error, message = p.message;
    // A pointer rather than a reference, so that refused credentials can switch it to the empty
    // list.
    const std::vector<Prescription>* list = future ? &p.future : &p.current;
    static const std::vector<Prescription> kNone;
    if (CredentialsRefused(s, Get(req.fields, "usuario"), Get(req.fields, "passwd")))
      error = kAccessRefused.code, message = kAccessRefused.text, list = &kNone;
    // The patient's own setting, even a false one, overrides the one for the service.
    const bool multiref = p.multiref.value_or(s.multiref);
    return Deliver(op, Combine(s.answer, p.answer), [&] {
      QueryParts q = QueryAnswer(*list, multiref, error, message);
      return Reply{200, Response(op, q.part, q.multiRefs), 0};
    });
  }
  return Fault(500, "SOAP-ENV:Client", "Operación desconocida: " + op, {});
}

}  // namespace testservice
