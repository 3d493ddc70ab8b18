// A second caller process for the contention rows: dispenses `count` times
// with one identifier and one product through the facade, created by ProgID
// like any caller, and writes one line per answer:
//   <DatosValidos> <DispensacionRealizada> <type> <warning codes...>
// road_caller <count> <identifier> <product> <output file>
// An identifier ending in "*" stands for a new one per dispensing: the text
// before it followed by the dispensing's number.
#include <fstream>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/collection.h"
#include "platform/module.h"
#include "road_request.h"

VELMORA_PROGRAM("road_caller", 1, 0)

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  const int count = std::stoi(argv[1]);
  const std::string given = argv[2], product = argv[3];
  const bool newEachTime = !given.empty() && given.back() == '*';
  std::ofstream out(argv[4]);
  for (int i = 0; i < count; ++i) {
    platform::ObjectRef facade = platform::CreateObject("Interface.CInterface");
    std::string type = "-";
    facade->Advise([&](std::string_view event, std::span<platform::Variant> args) {
      if (event == "AlTerminarSolicitudDispensacion") type = std::to_string(args[1].ToLong());
    });
    const std::string id = newEachTime ? given.substr(0, given.size() - 1) + std::to_string(i) : given;
    platform::ObjectRef r = roadtest::NewRequest(id, product, "x");
    platform::ObjectRef answer = facade->Call("SolicitudDispensacion", r).ToObject();
    out << (answer->Get("DatosValidos").ToBool() ? "True" : "False") << " "
        << (answer->Get("DispensacionRealizada").ToBool() ? "True" : "False") << " " << type;
    for (const platform::Variant& code : *answer->Get("m_colCodigoAviso").As<platform::Collection>())
      out << " " << code.ToString();
    out << "\n" << std::flush;
  }
  return 0;
}
