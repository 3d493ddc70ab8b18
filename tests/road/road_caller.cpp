// A second caller process for the contention rows: dispenses `count` times
// with one identifier and one product through the facade, created by ProgID
// like any caller, and writes one line per answer:
//   <DatosValidos> <DispensacionRealizada> <type> <warning codes...>
// road_caller <count> <identifier> <product> <output file>
#include <fstream>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/collection.h"
#include "platform/module.h"

VELMORA_PROGRAM("road_caller", 1, 0)

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  const int count = std::stoi(argv[1]);
  const std::string id = argv[2], product = argv[3];
  std::ofstream out(argv[4]);
  for (int i = 0; i < count; ++i) {
    platform::ObjectRef facade = platform::CreateObject("Interface.CInterface");
    std::string type = "-";
    facade->Advise([&](std::string_view event, std::span<platform::Variant> args) {
      if (event == "AlTerminarSolicitudDispensacion") type = std::to_string(args[1].ToLong());
    });
    platform::ObjectRef r = platform::CreateObject("Interface.CPeticionDispensacion");
    r->Put("IDPrescripcion", id);
    r->Put("Importe", "12.50");
    r->Put("ImporteAportacion", "1.25");
    r->Put("IdFarmacia", "F001");
    r->Put("FechaDispensacion", "2024/03/07");
    r->Put("Idioma", "es");
    r->Put("IdUsuario", "U1");
    r->Put("IdFarmaceutico", "PH1");
    r->Put("ClaveUsuario", "x");
    r->Put("EnvasesDispensados", "2");
    r->Put("NumeroReceta", "NR-77");
    r->Put("IdProvincia", "48");
    r->Put("CodigoDispensado", product);
    platform::ObjectRef answer = facade->Call("SolicitudDispensacion", r).ToObject();
    out << (answer->Get("DatosValidos").ToBool() ? "True" : "False") << " "
        << (answer->Get("DispensacionRealizada").ToBool() ? "True" : "False") << " " << type;
    for (const platform::Variant& code : *answer->Get("m_colCodigoAviso").As<platform::Collection>())
      out << " " << code.ToString();
    out << "\n" << std::flush;
  }
  return 0;
}
