// The query end to end against the local test service: what the caller gets
// back, and what went over the wire.
#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <functional>

#include "hostile_answers.h"
#include "platform/soap/client.h"
#include "query_fixture.h"

namespace {

using querytest::Outcome;
using querytest::Prescription;
using querytest::QueryApp;

// The operation asked for depends on the flag: left out or false gives this one, true gives the
// one below.
constexpr const char* kCurrent = "consultaPrescripcionesNoDispensadasPorTis";
constexpr const char* kFuture = "consultaPrescripcionesNoDispensadasPorTisFuturo";

// The fields of a line are id, date, product, packs, visado and regimen, in that order. The second
// line leaves its packs empty and the third its date. Patient 2222 is known but has no
// prescriptions.
const char* kPatients = R"(
[patient 1111]
prescription = 20240001;20240301;650671;2;0;0
prescription = 20240002;20240302;700100;;1;1
prescription = 20240002;;0001234;1;3;2
future = 20249001;20250115;650671;1;2;0

[patient 2222]
)";

// What the lines above must turn into. 20240301 becomes 2024/03/01, an empty date stays empty, and
// empty packs count as 1. The product is text, so 0001234 keeps its zeros. Two rows share the id
// 20240002, so rows must not be merged by id.
const std::vector<Prescription> kCurrentRows = {{"20240001", "2024/03/01", "650671", 2, 0, 0},
                                                {"20240002", "2024/03/02", "700100", 1, 1, 1},
                                                {"20240002", "", "0001234", 1, 3, 2}};
const std::vector<Prescription> kFutureRows = {{"20249001", "2025/01/15", "650671", 1, 2, 0}};

struct Row {
  const char* name;
  std::string service;  // [service] keys
  const char* tis;
  std::optional<bool> cronico;
  const char* operation;
  std::vector<Prescription> rows;
};

// Inline and multi-reference answers must give the same rows, and a flag left out must act like
// false. A patient with no prescriptions, or one the service does not list, is a valid answer with
// no rows and not an error.
TEST(QueryService, PrescriptionsCurrentAndFutureInlineAndByReference) {
  const Row table[] = {
      {"current, inline, flag left out", "", "1111", std::nullopt, kCurrent, kCurrentRows},
      {"current, inline, flag False", "", "1111", false, kCurrent, kCurrentRows},
      {"future, inline", "", "1111", true, kFuture, kFutureRows},
      {"current, multi-reference", "multiref = yes", "1111", std::nullopt, kCurrent, kCurrentRows},
      {"future, multi-reference", "multiref = yes", "1111", true, kFuture, kFutureRows},
      {"no prescriptions", "multiref = yes", "2222", std::nullopt, kCurrent, {}},
      {"unlisted patient", "", "9999", true, kFuture, {}},
  };
  for (const Row& row : table) {
    SCOPED_TRACE(row.name);
    // The service keys must come before the patient sections, since a key belongs to the section
    // header above it.
    QueryApp q(std::string("[service]\n") + row.service + "\n" + kPatients);
    Outcome out = q.Query(row.tis, row.cronico);
    EXPECT_TRUE(out.valid);
    EXPECT_EQ(out.code, 0);
    EXPECT_EQ(out.rows, row.rows);
    // The text after << is evaluated only when the check fails, which means the list has an entry,
    // so front() is not reached on an empty list.
    EXPECT_TRUE(out.errors.empty()) << out.errors.front().number << " " << out.errors.front().description;
    EXPECT_EQ(q.Operations(), std::vector<std::string>{row.operation});
  }
}

// Checks both sides of the request: the five fields arrive escaped, while the card holder and the
// configured namespace do not leave the machine. Two queries are needed because the namespace text
// is not yet set when the first request is built.
TEST(QueryService, TheRequestOnTheWire) {
  QueryApp q(kPatients);
  auto keys = q.Keys();
  keys["Configuracion"]["EsquemaXML"] = "xmlns:v=\"urn:velmora:v\"";
  q.WriteIni(keys);
  platform::ObjectRef argument = q.NewArgument("1111", "p&<ss");
  argument->Put("Idioma", platform::Variant(std::int32_t{-1}));
  argument->Put("TitularTarjeta", platform::Variant("HOLDER NAME"));
  EXPECT_TRUE(q.Query(q.NewInitiator(), argument, std::nullopt).valid);
  // The second request is built with the namespace text set: its root stays home.
  EXPECT_TRUE(q.Query(q.NewInitiator(), argument, std::nullopt).valid);
  const auto requests = q.Service().Requests();
  ASSERT_EQ(requests.size(), 2u);
  // Turns 2024/03/01 into 20240301. The later slash, at index 7, is removed first; removing the
  // one at index 4 first would shift the other to index 6.
  const std::string fecha = ">" + argument->Get("Fecha").ToString().erase(7, 1).erase(4, 1) + "</fecha>";
  for (const auto& request : requests) {
    const std::string& body = request.body;
    // Each piece starts at the ">" that ends the opening tag, so the check holds whatever
    // attributes or prefix the element carries on the wire.
    for (const std::string& piece :
         {std::string(">farm01</usuario>"), std::string(">p&amp;&lt;ss</passwd>"), std::string(">-1</idioma>"),
          std::string(">1111</TIS>"), fecha})
      EXPECT_NE(body.find(piece), std::string::npos) << piece << "\n" << body;
    EXPECT_EQ(body.find("HOLDER NAME"), std::string::npos);
    EXPECT_EQ(body.find("urn:velmora:v"), std::string::npos) << body;
  }
}

// Maps each error name of the service to its number. The lower-case "errortis" is recognised as
// 14, and a name outside the list gives 9999 with a fixed text in place of the service's message.
TEST(QueryService, EveryServiceErrorCode) {
  const std::vector<std::pair<const char*, int>> codes = {
      {"ERRORACCESO", 1},
      {"R58ERRORFARMACEUTICOFARMACIA", 2},
      {"R58ERRORPACIENTENORECETA", 3},
      {"R58ERRORFORMATOFECHADISPENSACION", 4},
      {"R58ERRORCODIGOADISPENSARNOEXISTE", 5},
      {"R58ERRORPERMISOSFARMACEUTICO", 6},
      {"R58ERRORIMPORTENOVALIDO", 7},
      {"R58ERRORIMPORTEAPNOVALIDO", 8},
      {"R58ERRORPRESCRIPCIONADISPENSAR", 9},
      {"R58ERRORPRESCRIPCIONYADISPENSADA", 10},
      {"R58ERRORNOVISADA", 11},
      {"R58ERRORNOESTADOVISADAL12", 12},
      {"R58AVISOVALIDEZFECHADISPENSACION", 13},
      {"errortis", 14},
      {"OTROERROR", 9999},
  };
  std::string scenario = "[service]\nmultiref = yes\n";
  // Gives every code a patient of its own, E0, E1 and so on. The message is padded with blanks
  // that the expected text lacks, so "  Texto 3 " has to come back as "Texto 3". Each patient also
  // has a prescription, without which the check for zero rows would prove nothing.
  for (std::size_t i = 0; i < codes.size(); ++i)
    scenario += "[patient E" + std::to_string(i) + "]\nerror = " + codes[i].first + "\nmessage =  Texto " +
                std::to_string(i) + " \nprescription = P" + std::to_string(i) + ";20240101;650671;1;0;0\n";
  QueryApp q(scenario);
  // All codes share one app and service, but each query creates a new initiator. That is why
  // exactly one error is expected every time and not a growing list.
  for (std::size_t i = 0; i < codes.size(); ++i) {
    SCOPED_TRACE(codes[i].first);
    Outcome out = q.Query("E" + std::to_string(i));
    const std::string text = codes[i].second == 9999 ? "Error no definido en el sistema." : "Texto " + std::to_string(i);
    EXPECT_FALSE(out.valid);
    EXPECT_EQ(out.code, codes[i].second);
    EXPECT_EQ(out.description, text);
    EXPECT_EQ(out.rows.size(), 0u);  // a query that fails returns none of the answer's prescriptions
    ASSERT_EQ(out.errors.size(), 1u);
    EXPECT_EQ(out.errors[0].number, codes[i].second);
    EXPECT_EQ(out.errors[0].description, text);
    EXPECT_EQ(out.errors[0].source, "CPrescripciones.IObject_FromXML");
  }
}

// In every case the patient has a valid prescription, so an empty result comes from the failure
// and not from missing data. A fault's detail, when there is one, replaces the fault's own text.
TEST(QueryService, FailuresOfTheServiceAndOfTheAnswer) {
  namespace soaperr = platform::soap::err;
  struct Case {
    const char* name;
    const char* patient;  // misbehaviour keys of [patient 1111]
    std::vector<std::int32_t> errors;
    const char* lastDescription;  // nullptr: not checked
  };
  const Case cases[] = {
      {"fault with detail", "fault = Fallo interno\ndetail = Base de datos caida", {soaperr::kFault}, "Base de datos caida"},
      // Without a detail the fault's own text stays.
      {"fault without detail", "fault = Fallo interno", {soaperr::kFault}, "Fallo interno"},
      {"no result element", "answer = empty", {32000},
       "No se puede pasar los valores del objeto IXMLNodeList al objeto CRespuestaPeticion"},
      {"malformed answer", "answer = malformed", {soaperr::kBadAnswer}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QueryApp q(std::string("[patient 1111]\nprescription = 1;20240101;650671;1;0;0\n") + c.patient + "\n");
    Outcome out = q.Query("1111");
    EXPECT_FALSE(out.valid);
    EXPECT_TRUE(out.rows.empty());
    EXPECT_EQ(out.ErrorNumbers(), c.errors);
    ASSERT_FALSE(out.errors.empty());
    EXPECT_FALSE(out.errors.back().description.empty());
    // The text for a malformed answer is not fixed here; the check above only asks that it is not
    // empty.
    if (c.lastDescription) {
      EXPECT_EQ(out.errors.back().description, c.lastDescription);
    }
    // The request did reach the service, and exactly once: a failed call is not repeated.
    EXPECT_EQ(q.Operations(), std::vector<std::string>{kCurrent});
  }
}

// An answer that cannot be read as a whole gives no prescription at all,
// not the ones read before the failure: the service sends it from a file.
TEST(QueryService, AnAnswerThatCannotBeReadGivesNoPrescription) {
  // The id is given only as a reference to the element in refs below, so reading this prescription
  // also needs a working reference lookup.
  const std::string good = "<PRESCRIPCION><IDPRESCRIPCION href=\"#id1\"/><CODPRODUCTO>650671</CODPRODUCTO></PRESCRIPCION>";
  const std::string refs = "<SOAP-ENC:string id=\"id1\">20240001</SOAP-ENC:string>";
  struct Case {
    const char* name;
    std::string message;
    std::vector<std::int32_t> errors;
  };
  // The first number is the cause and 32000 is the error added when the answer as a whole is given
  // up. In the first case a readable prescription stands before and after the broken one, so
  // neither may be returned. The last case drops the broken one and must give both, which shows
  // that the rest of the message is readable.
  const Case cases[] = {
      {"an href that names no id, after a prescription read whole",
       hostile::Message(hostile::kQuery,
                        "<r58RespuestaConsultaPNDPorTIS><CODIGOERROR/><MENSAJEERROR/><PRESCRIPCIONES>" + good +
                            "<PRESCRIPCION><IDPRESCRIPCION href=\"#i#d1\"/></PRESCRIPCION>" + good +
                            "</PRESCRIPCIONES></r58RespuestaConsultaPNDPorTIS>",
                        refs),
       {5, 32000}},
      // 200 lists x 200 prescriptions x 200 ids of 10 kB: the budget runs out
      // after a few hundred prescriptions have been read.
      {"references that fan out past the answer's budget", hostile::QueryFanOut(200, 200, 200, 10000), {7, 32000}},
      {"the control: the same answer without the stray href",
       hostile::Message(hostile::kQuery,
                        "<r58RespuestaConsultaPNDPorTIS><CODIGOERROR/><MENSAJEERROR/><PRESCRIPCIONES>" + good + good +
                            "</PRESCRIPCIONES></r58RespuestaConsultaPNDPorTIS>",
                        refs),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the app so that it is destroyed after it: the service still has its answer
    // file for as long as it runs.
    testsupport::TempFolder folder;
    testsupport::WriteFile(folder / "answer.xml", c.message);
    QueryApp q("[patient 1111]\nanswer_file = " + (folder / "answer.xml") + "\n");
    Outcome out = q.Query("1111");
    EXPECT_EQ(out.ErrorNumbers(), c.errors);
    EXPECT_EQ(out.valid, c.errors.empty());
    if (c.errors.empty()) {
      EXPECT_EQ(out.rows.size(), 2u);
    } else {
      EXPECT_EQ(out.rows, std::vector<Prescription>{});
      EXPECT_EQ(out.errors.back().description,
                "No se puede pasar los valores del objeto IXMLNodeList al objeto CRespuestaPeticion");
    }
  }
}

// With the service stopped, its description cannot be read, and the query adds two errors: the
// cause and then 32010.
TEST(QueryService, ServiceDownFailsTheConnection) {
  QueryApp q(kPatients);
  // The port is noted while the service still runs and is used below to build an address where it
  // no longer answers.
  const int port = q.Service().Port();
  q.Service().Stop();
  auto keys = q.Keys();
  keys["Configuracion"]["Servicio"] = "http://127.0.0.1:" + std::to_string(port) + "/service?wsdl";
  q.WriteIni(keys);
  platform::ObjectRef initiator = q.NewInitiator();
  for (int attempt = 0; attempt < 2; ++attempt) {  // a failed connection is tried again
    Outcome out = q.Query("1111", std::nullopt, initiator);
    EXPECT_FALSE(out.valid);
    const std::vector<std::int32_t> expected = {platform::soap::err::kDescriptionUnreadable, 32010};
    const std::vector<std::int32_t> numbers = out.ErrorNumbers();
    // The list grows by two with each attempt on the same object, 2 after the first and 4 after
    // the second. Only the last two belong to the current attempt, so only these are compared.
    ASSERT_EQ(numbers.size(), 2u * (attempt + 1));
    EXPECT_EQ(std::vector<std::int32_t>(numbers.end() - 2, numbers.end()), expected);
    EXPECT_EQ(out.errors.back().description, "No se puede conectar con el servicio web");
    EXPECT_EQ(out.errors.back().source, "CInitiator.RecuperarPrescripciones");
  }
}

// The blank TIS is caught before anything else happens. Saving is switched on so that the missing
// copy means something, and the log must show no attempt to connect.
TEST(QueryService, ABlankTisSendsNothingAndSavesNothing) {
  QueryApp q(kPatients);
  auto keys = q.Keys();
  keys["Initiator"]["GuardarPeticionSOAP"] = "1";
  q.WriteIni(keys);
  Outcome out = q.Query("");
  EXPECT_FALSE(out.valid);
  ASSERT_EQ(out.ErrorNumbers(), std::vector<std::int32_t>{32014});
  EXPECT_EQ(out.errors[0].description, "Alguno de los argumentos de entrada a la función están en blanco");
  EXPECT_EQ(out.errors[0].source, "CInitiator.RecuperarPrescripciones");
  EXPECT_FALSE(q.CopyExists());
  EXPECT_TRUE(q.Operations().empty());
  EXPECT_EQ(q.Log().find("ConectarServicio"), std::string::npos);
}

// The initiator can still be created when the other module is not registered. Its construction
// records 429, and each query then fails with 32010 without reaching the service.
TEST(QueryService, WithoutTheInterfaceModuleEveryQueryFails) {
  QueryApp q(kPatients);
  ASSERT_TRUE(q.App().Register("Interface.so", /*unregister=*/true));
  platform::ObjectRef initiator = q.NewInitiator();
  ASSERT_TRUE(initiator);
  for (int attempt = 0; attempt < 2; ++attempt) {
    Outcome out = q.Query("1111", std::nullopt, initiator);
    EXPECT_FALSE(out.valid);
    ASSERT_FALSE(out.errors.empty());
    EXPECT_EQ(out.errors.front().number, 429);  // the construction's own failure stays listed
    EXPECT_EQ(out.errors.back().number, 32010);
  }
  EXPECT_TRUE(q.Operations().empty());
}

// The connection belongs to the initiator object. After the first query the INI gets a useless
// address and a proxy flag that is no number, so the second query can only succeed over the
// connection already made.
TEST(QueryService, TwoQueriesOnOneObjectConnectOnce) {
  QueryApp q(kPatients);
  platform::ObjectRef initiator = q.NewInitiator();
  EXPECT_TRUE(q.Query("1111", std::nullopt, initiator).valid);
  // The second query reads neither the address nor the proxy keys again.
  auto keys = q.Keys();
  keys["Configuracion"]["Servicio"] = "http://127.0.0.1:1/nowhere?wsdl";
  keys["Proxy"]["UtilizarProxy"] = "abc";
  q.WriteIni(keys);
  Outcome second = q.Query("1111", true, initiator);
  EXPECT_TRUE(second.valid);
  EXPECT_EQ(second.rows, kFutureRows);
  EXPECT_EQ(q.Operations(), (std::vector<std::string>{kCurrent, kFuture}));
  EXPECT_NE(q.Log().find("CInitiator.ConectarServicio:El servicio ya está conectado"), std::string::npos);

  // Errors stay listed for later queries on the object, even successful ones.
  EXPECT_EQ(q.Query("", std::nullopt, initiator).ErrorNumbers(), std::vector<std::int32_t>{32014});
  // Puts the working settings back before the new object at the end is created, as that one reads
  // the INI again when it connects.
  q.WriteIni(q.Keys());
  // The object is still connected and the query succeeds, yet the earlier 32014 remains listed. A
  // caller must judge a query by DatosValidos and not by an empty error list.
  Outcome after = q.Query("1111", std::nullopt, initiator);
  EXPECT_TRUE(after.valid);
  EXPECT_EQ(after.ErrorNumbers(), std::vector<std::int32_t>{32014});
  // A new object starts a new error history and connects anew.
  EXPECT_TRUE(q.Query("1111").errors.empty());
}

}  // namespace

namespace {

// A caller passing the wrong thing gets no exception: the call still returns an answer object with
// DatosValidos false, and the reason is the last entry in the error list.
TEST(QueryService, AWrongArgumentFailsTheQueryNotTheCaller) {
  QueryApp q(kPatients);
  platform::ObjectRef initiator = q.NewInitiator();
  const std::pair<platform::Variant, std::int32_t> cases[] = {
      {platform::Variant(), 91},                                              // Nothing
      {platform::Variant(platform::CreateObject("Initiator.CPrescripcion")), 13},  // another class
  };
  for (const auto& [argument, number] : cases) {
    platform::Variant result = initiator->Call("RecuperarPrescripciones", argument);
    ASSERT_TRUE(result.ToObject());
    EXPECT_FALSE(result.ToObject()->Get("DatosValidos").ToBool());
    platform::ObjectRef errors = initiator->Get("Errores").ToObject();
    // Items count from 1, so the count is also the index of the newest error. The second case
    // needs this, because both cases use the same initiator and the first one's error is still
    // listed.
    const std::int32_t count = errors->Get("Count").ToLong();
    EXPECT_EQ(errors->Call("Item", count).ToObject()->Get("Number").ToLong(), number);
  }
  EXPECT_TRUE(q.Operations().empty());
}

}  // namespace

// Which text an error of the query carries, row by row: only an error of the
// SOAP call takes the client's fault detail; the detail of an earlier call on
// the same object never renames a later error.
namespace {

// The second step is a function because each row needs its own preparation. It receives the same
// initiator that has just had a fault, so the old detail is there to be wrongly reused.
struct ErrorTextCase {
  const char* name;
  std::function<Outcome(QueryApp&, platform::ObjectRef)> second;  // after a faulted call on the object
  std::int32_t number;
  const char* description;
};

// Listings name the row, never its bytes.
void PrintTo(const ErrorTextCase& row, std::ostream* out) { *out << row.name; }

class QueryErrorText : public testing::TestWithParam<ErrorTextCase> {};

// The first query leaves the detail "Base de datos caida" on the object. The second then fails in
// the row's own way, and its last error must carry the text that belongs to that failure.
TEST_P(QueryErrorText, OnlyTheCallTakesTheDetail) {
  // Every call for this patient ends in the fault, so a row that expects another error must fail
  // outside the SOAP call.
  QueryApp q("[patient 1111]\nprescription = 1;20240101;650671;1;0;0\nfault = Fallo interno\ndetail = Base de datos caida\n");
  platform::ObjectRef initiator = q.NewInitiator();
  Outcome first = q.Query("1111", std::nullopt, initiator);
  // Stops the test here if the first call did not fault, since without a stored detail the second
  // half would prove nothing.
  ASSERT_EQ(first.ErrorNumbers(), std::vector<std::int32_t>{platform::soap::err::kFault});
  EXPECT_EQ(first.errors.back().description, "Base de datos caida");
  Outcome second = GetParam().second(q, initiator);
  ASSERT_FALSE(second.errors.empty());
  EXPECT_EQ(second.errors.back().number, GetParam().number);
  EXPECT_EQ(second.errors.back().description, GetParam().description);
}

INSTANTIATE_TEST_SUITE_P(
    Fixups, QueryErrorText,
    testing::Values(
        ErrorTextCase{"SecondFaultTakesItsDetail",
                      [](QueryApp& q, platform::ObjectRef initiator) { return q.Query("1111", std::nullopt, initiator); },
                      platform::soap::err::kFault, "Base de datos caida"},
        ErrorTextCase{"FailedSaveKeepsItsOwnText",
                      [](QueryApp& q, platform::ObjectRef initiator) {
                        auto keys = q.Keys();
                        keys["Initiator"]["GuardarPeticionSOAP"] = "1";
                        q.WriteIni(keys);
                        // A directory with the name of the saved copy makes writing that file
                        // fail, which gives error 75 with its own text.
                        std::filesystem::create_directory(q.App() / "Initiator.xml");
                        return q.Query("1111", std::nullopt, initiator);
                      },
                      75, "Error de acceso a ruta o archivo"},
        ErrorTextCase{"BlankTisKeepsItsOwnText",
                      [](QueryApp& q, platform::ObjectRef initiator) { return q.Query("", std::nullopt, initiator); },
                      32014, "Alguno de los argumentos de entrada a la función están en blanco"}),
    [](const testing::TestParamInfo<ErrorTextCase>& info) { return std::string(info.param.name); });

}  // namespace
