// Hand-written service answers that abuse multi-references: whole SOAP 1.1
// messages for the single, the batch and the query answer. Each fan-out
// message is a few tens of kB whose references, followed naively, yield
// gigabytes; the same shapes with small counts are ordinary answers.
#pragma once

#include <sys/resource.h>

#include <cstddef>
#include <string>

#include "platform/xml/document.h"

namespace hostile {

inline const std::string kSingle = "SolicitudDispensacion";
inline const std::string kBatch = "SolicitudDispensacionMasiva";
inline const std::string kQuery = "consultaPrescripcionesNoDispensadasPorTis";

// A response to `operation` whose result part is `part`, followed in the
// Body by the multi-reference elements `refs`.
inline std::string Message(const std::string& operation, const std::string& part, const std::string& refs) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\"><SOAP-ENV:Body>"
         "<ns1:" + operation + "Response xmlns:ns1=\"urn:velmora:receta\">" + part + "</ns1:" + operation +
         "Response>" + refs + "</SOAP-ENV:Body></SOAP-ENV:Envelope>\n";
}

inline std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

inline std::string MultiRef(const std::string& id, const std::string& content) {
  return "<multiRef id=\"" + id + "\">" + content + "</multiRef>";
}

// Single answer: `arrays` warning-text arrays, each a reference to one array
// of `items` references to one text of `textBytes` bytes.
inline std::string SingleFanOut(int arrays, int items, std::size_t textBytes) {
  return Message(kSingle,
                 "<RespuestaPeticion><NMotivosRechazo>0</NMotivosRechazo><NAvisos>1</NAvisos>" +
                     Repeat("<textoAviso href=\"#arr\"/>", arrays) + "</RespuestaPeticion>",
                 MultiRef("arr", Repeat("<item href=\"#t\"/>", items)) + MultiRef("t", std::string(textBytes, 'x')));
}

// Batch answer: `codes` refused result codes and `lists` references to one
// list of `items` references to one result whose four fields all refer to
// one text of `textBytes` bytes.
inline std::string BatchFanOut(int codes, int lists, int items, std::size_t textBytes) {
  return Message(kBatch,
                 "<RespuestaPeticion>" + Repeat("<ResultResp>1</ResultResp>", codes) +
                     Repeat("<Respuestas href=\"#list\"/>", lists) + "</RespuestaPeticion>",
                 MultiRef("list", Repeat("<item href=\"#it\"/>", items)) +
                     MultiRef("it", "<CodResp href=\"#t\"/><DescResp href=\"#t\"/><CodDisp href=\"#t\"/>"
                                    "<TipResp href=\"#t\"/>") +
                     MultiRef("t", std::string(textBytes, 'x')));
}

// Query answer: `lists` references to one list of `items` references to one
// prescription of `fields` identifiers, each a reference to one text of
// `textBytes` bytes.
inline std::string QueryFanOut(int lists, int items, int fields, std::size_t textBytes) {
  return Message(kQuery,
                 "<r58RespuestaConsultaPNDPorTIS><CODIGOERROR/><MENSAJEERROR/>" +
                     Repeat("<PRESCRIPCIONES href=\"#list\"/>", lists) + "</r58RespuestaConsultaPNDPorTIS>",
                 MultiRef("list", Repeat("<item href=\"#p\"/>", items)) +
                     MultiRef("p", Repeat("<IDPRESCRIPCION href=\"#t\"/>", fields)) +
                     MultiRef("t", std::string(textBytes, '7')));
}

// The result part's children of a parsed message, as the SOAP client hands
// them over to an answer reader.
inline platform::xml::NodeList PartNodes(platform::xml::Document& document, const std::string& message) {
  if (!document.loadXML(message)) return {};
  return document.documentElement().firstChild().firstChild().firstChild().childNodes();
}

// The process's peak resident size so far, in kB.
inline long PeakKb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace hostile
