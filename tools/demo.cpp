// The demo's main road, as a caller of the modules walks it: everything is
// created by ProgID and called by name, exactly as the front end will.
//   demo OUTPUT.pdf [TIS]
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/automation.h"
#include "platform/module.h"

VELMORA_PROGRAM("demo", 1, 0)

namespace {

using platform::CreateObject;
using platform::ObjectRef;
using platform::Variant;

void PrintErrors(const ObjectRef& owner) {
  auto errors = owner->Get("Errores").ToObject();
  for (std::int32_t i = 1; i <= errors->Get("Count").ToLong(); ++i) {
    auto item = errors->Call("Item", i).ToObject();
    std::printf("  error %d: %s\n", item->Get("Number").ToLong(), item->Get("Description").ToString().c_str());
  }
}

// The patient's card, as the front end's card icon reads it: the token gives
// the card number, the card's certificate in the user's store the holder's
// name. The number read, or empty when the read failed.
std::string ReadCard() {
  ObjectRef argument = CreateObject("Initiator.CArgument");
  ObjectRef errorItem = CreateObject("Initiator.CErrorItem");
  ObjectRef card = CreateObject("Initiator.CCard");
  argument->Put("Usuario", Variant("farmacia"));
  argument->Put("Password", Variant("demo"));
  if (!card->Call("GetCardData", argument, errorItem).ToBool()) {
    std::printf("Card read failed: %d %s\n", errorItem->Get("Number").ToLong(),
                errorItem->Get("Description").ToString().c_str());
    return {};
  }
  std::printf("Card read: holder %s, TIS %s\n", argument->Get("TitularTarjeta").ToString().c_str(),
              argument->Get("TIS").ToString().c_str());
  return argument->Get("TIS").ToString();
}

// The patient's pending prescriptions; the identifier of the first, if any.
std::string ListPrescriptions(const std::string& tis, bool future) {
  ObjectRef argument = CreateObject("Initiator.CArgument");
  argument->Put("TIS", Variant(tis));
  argument->Put("Usuario", Variant("farmacia"));
  argument->Put("Password", Variant("demo"));
  ObjectRef query = CreateObject("Initiator.CInitiator");
  ObjectRef result = query->Call("RecuperarPrescripciones", argument, future).ToObject();
  std::printf("%s prescriptions of %s:\n", future ? "Future" : "Pending", tis.c_str());
  if (!result || !result->Get("DatosValidos").ToBool()) {
    PrintErrors(query);
    return {};
  }
  auto records = result->Get("Registros").ToObject();
  std::string first;
  for (std::int32_t i = 1; i <= records->Get("Count").ToLong(); ++i) {
    auto p = records->Call("Item", i).ToObject();
    std::printf("  %s  %s  product %s  packages %s\n", p->Get("IDPrescripcion").ToString().c_str(),
                p->Get("FechaPrescripcion").ToString().c_str(), p->Get("CodigoProducto").ToString().c_str(),
                p->Get("EnvasesPrescritos").ToString().c_str());
    if (first.empty()) first = p->Get("IDPrescripcion").ToString();
  }
  return first;
}

// Dispenses prescriptions as one batch, as the front end does: a single
// prescription travels as a batch of one; the list window sends several
// together. The one request object is refilled for each prescription. With
// `print` the batch's dispensing sheet, Interface.pdf beside the module, is
// written and opened before the batch goes out.
void Dispense(const std::string& tis, const std::vector<std::pair<std::string, std::string>>& items,
              bool print = false) {
  ObjectRef request = CreateObject("Interface.CPeticionDispensacion");
  ObjectRef list = CreateObject("Interface.CListadoDispensaciones");
  std::string names;
  for (const auto& [id, product] : items) {
    const std::pair<const char*, std::string> fields[] = {
        {"IDPrescripcion", id},  {"CodigoDispensado", product}, {"EnvasesDispensados", "1"},
        {"Importe", "12.50"},    {"ImporteAportacion", "5.00"},  {"IdFarmacia", "F0001"},
        {"IdProvincia", "48"},   {"IdUsuario", "farmacia"},     {"ClaveUsuario", "demo"},
        {"IdFarmaceutico", "1"}, {"NumeroReceta", id},          {"Tis", tis},
        {"Idioma", "1"},
        {"FechaDispensacion", "2024/03/15"},
    };
    for (const auto& [name, value] : fields) request->Put(name, Variant(value));
    list->Call("aniadirDispensacion", request);
    names += (names.empty() ? "" : ", ") + id + " (product " + product + ")";
  }
  ObjectRef facade = CreateObject("Interface.CInterface");
  ObjectRef answer = facade->Call("SolicitudDispensaciones", list, print).ToObject();
  if (print) std::printf("Printed the dispensing sheet: Interface.pdf beside the module\n");
  std::printf("Dispensing %s: ", names.c_str());
  if (!answer || !answer->Get("DatosValidos").ToBool()) {
    std::printf("failed\n");
    PrintErrors(facade);
    return;
  }
  if (answer->Get("DispensacionRealizada").ToBool()) {
    std::printf("OK\n");
    return;
  }
  std::printf("incidences\n");
  auto results = answer->Get("ResultadoDispensacion").ToObject();
  for (std::int32_t i = 1; i <= results->Get("Count").ToLong(); ++i)
    std::printf("  %s\n", results->Call("Item", i).ToObject()->Get("Description").ToString().c_str());
}

void WriteSamplePdf(const std::string& path, const std::string& text) {
  ObjectRef pdf = CreateObject("Interface.cPDF");
  Variant file(path);
  Variant args[] = {file};
  pdf->Invoke("PDFCreate", platform::CallKind::Method, args);
  pdf->Get("Fonts").ToObject()->Call("Add", "F1", "Helvetica", 1);
  pdf->Call("NewPage", 0);
  pdf->Call("WTextBox", 60, 40, 40, 500, text, "F1", 14);
  ObjectRef pdf417 = CreateObject("Interface.cPDF417");
  std::string rows = pdf417->Call("CodigoPDF", text).ToString();
  pdf->Call("WTextBox", 110, 40, 300, 500, "PDF417 rows for the barcode font:\r\n" + rows, "F1", 8);
  pdf->Call("PDFClose");
  std::printf("Wrote %s\n", path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: demo OUTPUT.pdf [TIS]\n");
    return 2;
  }
  std::string tis = argc > 2 ? argv[2] : "1234567890123456";
  try {
    if (std::string read = ReadCard(); !read.empty()) tis = read;
    std::string first = ListPrescriptions(tis, false);
    ListPrescriptions(tis, true);
    if (!first.empty()) Dispense(tis, {{first, "650671"}});
    Dispense(tis, {{"20240003", "919191"}});  // a product the service refuses
    // Two prescriptions as one batch, as the list window sends them, with
    // their dispensing sheet (the front end never asks for one).
    Dispense(tis, {{"20240001", "650671"}, {"20240002", "493270"}}, true);
    WriteSamplePdf(argv[1], "Paciente " + tis + (first.empty() ? "" : ", receta " + first));
  } catch (const platform::Error& e) {
    std::fprintf(stderr, "demo: (%d) %s\n", e.Number, e.Description.c_str());
    return 1;
  }
  return 0;
}
