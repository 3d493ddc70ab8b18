// Prescribe-and-dispense through the facade: a request without identifier
// gets its generated "ITP" identifier, which names its files and reaches the
// service with the prescriber's data; one without the prescriber's data is
// refused before anything is written; a batch item keeps its magistral formula.
#include <regex>

#include "road_fixture.h"
#include "tests/support/test_names.h"

using namespace roadtest;

namespace {

// Zero is a real regime: the service must receive "0" for it, while the refused row uses -1 for a
// regime left out.
constexpr std::int32_t kTrabajador = 0;
// This type also needs a FormulaMagistral: a blank one is refused with it, whereas type 1 goes
// through with an empty formula.
constexpr std::int32_t kFormulaMagistral = 3;
constexpr std::int32_t kEspecialidad = 1;

// A request of a prescription made at the counter: no identifier, the
// prescriber's data instead.
platform::ObjectRef PrescribeAndDispense(RoadApp& road, std::int32_t type = kEspecialidad,
                                         const std::string& formula = {}) {
  // The empty identifier asks for a generated one. The facade writes it back into this same
  // object, so the tests read IDPrescripcion from the request after the call.
  platform::ObjectRef r = road.Request("");
  r->Put("CodigoColegiadoPrescriptor", "COL-4811");
  // Given with slashes, it reaches the wire without them: 2024/03/01 becomes 20240301.
  r->Put("FechaPrescripcion", "2024/03/01");
  // The card number goes to the service as TIS and is also part of the generated identifier, so
  // kItp has to change with it.
  r->Put("Tis", "BBBB123456789012");
  r->Put("RegimenReceta", kTrabajador);
  r->Put("TipoPrescripcion", type);
  r->Put("FormulaMagistral", formula);
  return r;
}

// "ITP", pharmacy, province, pharmacy again, user, card number, yymmddhhmmss.
const std::regex kItp("ITPF00148F001U1BBBB123456789012[0-9]{12}");

}  // namespace

TEST_F(Road, PrescribeAndDispenseGetsItsIdentifierOnTheWayToTheService) {
  RoadApp& road = Start(kScenario);
  auto request = PrescribeAndDispense(road);
  auto answer = road.Single(request);
  EXPECT_TRUE(answer->Get("DatosValidos").ToBool());
  EXPECT_TRUE(answer->Get("DispensacionRealizada").ToBool());

  // This has a value only once Single has returned; before the call it is the empty text given
  // above.
  const std::string id = request->Get("IDPrescripcion").ToString();
  EXPECT_TRUE(std::regex_match(id, kItp)) << id;
  // The start event already carries the identifier, so it has to be generated before the event is
  // raised.
  EXPECT_EQ(road.Events(), (std::vector<std::string>{"AlIniciarSolicitudDispensacion(" + id + ")",
                                                     "AlTerminarSolicitudDispensacion(True,1)"}));
  EXPECT_EQ(road.FilesIn("Enviados"), std::vector<std::string>{id + ".xml"});
  EXPECT_EQ(road.FilesIn("Recibidos"), std::vector<std::string>{id + ".xml"});
  EXPECT_EQ(road.Audit(id, "RESPUESTA_GENERADA"), "srv");

  // The identifier names the files only; the service gets the prescriber's data.
  const auto wire = road.Service().Requests();
  ASSERT_EQ(wire.size(), 1u);
  EXPECT_EQ(wire[0].operation, "SolicitudDispensacion");
  // ElementText returns "" for an absent element as well as for an empty one; this check makes the
  // next line mean that the element is there and empty.
  EXPECT_NE(wire[0].body.find("idPrescripcion"), std::string::npos);
  EXPECT_EQ(ElementText(wire[0].body, "idPrescripcion"), "");
  const std::map<std::string, std::string> expected{{"codColegiadoPrescriptor", "COL-4811"},
                                                    {"fechaPrescripcion", "20240301"},
                                                    {"TIS", "BBBB123456789012"},
                                                    {"regimenReceta", "0"},
                                                    {"tipoPrescripcion", "1"},
                                                    {"codigoDispensado", "650671"}};
  for (const auto& [name, value] : expected) EXPECT_EQ(ElementText(wire[0].body, name), value) << name;
}

namespace {

// A prescribe-and-dispense request missing one thing the service needs.
struct MissingCase {
  const char* name;
  const char* field;
  platform::Variant value;
};

class RequiredFieldMissing : public Road, public ::testing::WithParamInterface<MissingCase> {};

}  // namespace

// Each row starts from a complete request and spoils one field. A refusal must then show in the
// answer, the error list and the message log, and leave no event, file or service request behind.
TEST_P(RequiredFieldMissing, RefusesASingleRequestWith32002BeforeAnythingIsWritten) {
  const MissingCase& c = GetParam();
  RoadApp& road = Start(kScenario);
  // The magistral type with its formula makes every row's field a required one; with the default
  // type the row of the blank formula would be accepted.
  auto request = PrescribeAndDispense(road, kFormulaMagistral, "Pomada de urea al 10%");
  // Put replaces the good value set before, including the password that Request filled in.
  request->Put(c.field, c.value);
  auto answer = road.Single(request);
  EXPECT_FALSE(answer->Get("DatosValidos").ToBool());
  // The whole list is compared, so a second error for the same missing field would fail the test
  // too.
  EXPECT_EQ(road.ErrorNumbers(), std::vector<std::int32_t>{32002});
  EXPECT_EQ(road.ErrorText(32002), "Inicialice los campos obligatorios");
  EXPECT_NE(road.MessageLog().find("CInterface.SolicitudDispensacion:(32002)Inicialice los campos obligatorios"),
            std::string::npos);
  // Not even the start event is raised: the check comes before the request counts as begun.
  EXPECT_EQ(road.Events(), std::vector<std::string>{});
  for (const char* folder : {"Enviados", "Recibidos", "Retrasados"})
    EXPECT_EQ(road.FilesIn(folder), std::vector<std::string>{}) << folder;
  EXPECT_TRUE(road.Service().Requests().empty());
}

// Missing covers more than empty: text of blanks alone, a date that is not in the calendar (31
// February) and -1 in a numeric field are refused alike.
INSTANTIATE_TEST_SUITE_P(
    Road, RequiredFieldMissing,
    ::testing::Values(MissingCase{"Prescriber", "CodigoColegiadoPrescriptor", platform::Variant("  ")},
                      MissingCase{"CardNumber", "Tis", platform::Variant("")},
                      MissingCase{"PrescriptionDate", "FechaPrescripcion", platform::Variant("2024/02/31")},
                      MissingCase{"Regime", "RegimenReceta", platform::Variant(std::int32_t{-1})},
                      MissingCase{"PrescriptionType", "TipoPrescripcion", platform::Variant(std::int32_t{-1})},
                      MissingCase{"FormulaOfAMagistralPrescription", "FormulaMagistral", platform::Variant(" ")},
                      MissingCase{"Password", "ClaveUsuario", platform::Variant("")}),
    testsupport::NameBy<MissingCase>([](const MissingCase& c) { return c.name; }));

TEST_F(Road, BatchItemKeepsItsMagistralFormula) {
  RoadApp& road = Start(kScenario);
  // The ampersand is there to show that the formula is escaped on its way into the message.
  auto formula = PrescribeAndDispense(road, kFormulaMagistral, "Pomada de urea al 10% & vaselina");
  auto answer = road.Batch(road.List({road.Request("B1"), formula}));
  EXPECT_TRUE(answer->Get("DatosValidos").ToBool());
  // In a batch, too, the generated identifier is written into the item's own request object.
  const std::string id = formula->Get("IDPrescripcion").ToString();
  EXPECT_TRUE(std::regex_match(id, kItp)) << id;

  const auto wire = road.Service().Requests();
  ASSERT_EQ(wire.size(), 1u);
  EXPECT_EQ(wire[0].operation, "SolicitudDispensacionMasiva");
  const std::string& body = wire[0].body;
  // The inner search stops at the first item's closing tag and the outer one finds the name within
  // that same tag, two characters on. What lies before `second` is thus the first item, and `item`
  // starts where it ends. Without the cut, ElementText would return the first item's values, as it
  // takes the first match.
  const auto second = body.find("R58ItemPeticionDispensacion", body.find("</R58ItemPeticionDispensacion>"));
  ASSERT_NE(second, std::string::npos) << body;
  const std::string item = body.substr(second);
  // ElementText does not decode entities, so the text is compared as it was sent, with &amp; for
  // the ampersand.
  EXPECT_EQ(ElementText(item, "nombreFormula"), "Pomada de urea al 10% &amp; vaselina") << item;
  EXPECT_EQ(ElementText(item, "tipoPrescripcion"), "3");
  EXPECT_EQ(ElementText(item, "codColegiadoPrescriptor"), "COL-4811");
  EXPECT_EQ(ElementText(item, "TIS"), "BBBB123456789012");
  // The first item is an existing prescription: no formula element at all.
  EXPECT_EQ(body.substr(0, second).find("nombreFormula"), std::string::npos);
}
