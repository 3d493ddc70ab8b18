// The batch answer: reading node lists and files, writing the answer file,
// the copies of results, and the internal answers.
#include <gtest/gtest.h>

#include <array>

#include "interface/config.h"
#include "interface/resp_dispensaciones.h"
#include "platform/xml/document.h"
#include "request_env.h"

using dispensing::CRespDispensaciones;
using dispensing::CRespError;
using requesttest::ErrorNumbers;
using requesttest::Fixture;
using requesttest::ModuleEnv;
using requesttest::WellFormed;

namespace {

using Fields = std::array<std::string, 4>;  // code, text, product code, type

// Flattens a result into its four texts, in the order of Fields, so that a whole result can be
// compared in one expectation.
Fields Of(const CRespError& r) { return {r.Codigo(), r.Description(), r.CodigoDispensado(), r.TipoRespuesta()}; }

// Keeps the order of the results and copies their texts, so the rows no longer depend on the
// answer.
std::vector<Fields> AllOf(const CRespDispensaciones& answer) {
  std::vector<Fields> out;
  for (const auto& r : answer.Results()) out.push_back(Of(*r));
  return out;
}

// The same wording that the single answer gives for an internal failure; the two expectations have
// to change together.
const std::string kFailureText =
    "Errores internos en la aplicación 'Velmora' impiden la realizar la dispensación. Consulte el archivo de log "
    "para determinar la causa del error";

}  // namespace

TEST(BatchAnswer, RejectedBatchFromAFile) {
  ModuleEnv env;
  CRespDispensaciones answer;
  std::vector<std::string> events;
  answer.Advise([&](std::string_view name, std::span<platform::Variant>) { events.emplace_back(name); });
  ASSERT_TRUE(answer.FromXMLFile(Fixture("batch_rejected.xml")));
  EXPECT_FALSE(answer.blnCodigoErrorDisp());
  // The second result carries DISP_OK, yet the batch does not count as dispensed. The overall code
  // decides, not the codes of the single results.
  EXPECT_FALSE(answer.DispensacionRealizada());
  // The second result lacks its text: it stays empty, not the first one's.
  EXPECT_EQ(AllOf(answer), (std::vector<Fields>{{"R01", "Receta caducada", "650671", "1"}, {"DISP_OK", "", "700001", "0"}}));
  EXPECT_EQ(answer.ResultadoDispensacion()->Count(), 2);
  EXPECT_EQ(events, (std::vector<std::string>{"onBeforeTransformFromXML", "onEndTransformFromXML"}));
  std::string log = env.MessageLog();
  // These lines are matched to the letter, odd wording and line ends included, so rewording a log
  // message breaks this test. Their order in the log is not checked.
  for (const char* line : {"CRespDispensaciones.IObject_FromXML:eeeeeeeeeeeeeeee 2\r\n",
                           "CRespDispensaciones.IObject_FromXML:nombre del nodo : respuestas de i = 0\r\n",
                           "CRespDispensaciones.IObject_FromXML:errrorrrr 3\r\n",
                           "CRespDispensaciones.IObject_FromXML:en el for  yy 4\r\n",
                           "CRespError.createResp:inicio 4\r\n",
                           "CRespError.createResp:objetos descresp --> Receta caducada\r\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST(BatchAnswer, OverallCode) {
  struct Case {
    const char* fixture;
    bool accepted;
    std::size_t results;
  };
  // Both files load without error and neither has results; only the overall code separates them.
  for (const Case& c : {Case{"batch_accepted.xml", true, 0}, Case{"batch_blank_zero.xml", false, 0}}) {
    SCOPED_TRACE(c.fixture);
    ModuleEnv env;
    CRespDispensaciones answer;
    ASSERT_TRUE(answer.FromXMLFile(Fixture(c.fixture)));
    EXPECT_EQ(answer.blnCodigoErrorDisp(), c.accepted);
    EXPECT_EQ(answer.DispensacionRealizada(), c.accepted);
    EXPECT_EQ(answer.Results().size(), c.results);
  }
  // The environments of the loop are gone by now, so the rest needs one of its own, with a fresh
  // log.
  ModuleEnv env;
  CRespDispensaciones answer;
  ASSERT_TRUE(answer.FromXMLFile(Fixture("batch_accepted.xml")));
  EXPECT_NE(env.MessageLog().find("CRespDispensaciones.IObject_FromXML:CORRECTOOOOOOOOOOOO 1\r\n"), std::string::npos);
  ASSERT_TRUE(answer.ToXMLFile(env / "a.xml"));
  // The file has no blank inside the tag, while ToString writes "<ResultResp >". The file is
  // therefore not the raw text of ToString, and the two need separate expectations.
  EXPECT_NE(testsupport::ReadFile(env / "a.xml").find("<ResultResp>0</ResultResp>"), std::string::npos);
  // Without results the Respuestas element is left out altogether, not written empty. An accepted
  // batch gives the code 0.
  EXPECT_EQ(answer.ToString(), "<RespuestaPeticion " + dispensing::strEsquemaXML() +
                                   "> <ResultResp >0</ResultResp>\r\n</RespuestaPeticion>\r\n");
}

// Respuestas is read only when there is a ResultResp. Here it holds a result with code 1, which is
// ignored, and the read still returns True.
TEST(BatchAnswer, WithoutResultRespNothingIsRead) {
  ModuleEnv env;
  CRespDispensaciones answer;
  platform::xml::Document doc;
  ASSERT_TRUE(doc.loadXML("<r><Respuestas><i><CodResp>1</CodResp></i></Respuestas></r>"));
  EXPECT_TRUE(answer.IObject_FromXML(doc.documentElement().childNodes()));
  EXPECT_TRUE(answer.Results().empty());
  EXPECT_FALSE(answer.blnCodigoErrorDisp());
}

TEST(BatchAnswer, FilesThatDoNotLoad) {
  ModuleEnv env;
  CRespDispensaciones answer;
  EXPECT_FALSE(answer.FromXMLFile(Fixture("not_well_formed.xml")));
  EXPECT_EQ(ErrorNumbers(), (std::vector<std::int32_t>{32009}));
  EXPECT_NE(env.MessageLog().find("CRespDispensaciones.FromXMLFile:(32009)"), std::string::npos);
}

TEST(BatchAnswer, ExactTextAndRoundTrip) {
  ModuleEnv env;
  CRespDispensaciones answer;
  CRespError r;
  r.SetCodigo("R01");
  r.SetDescription("Fecha > límite & otra");
  r.SetCodigoDispensado("650671");
  r.SetTipoRespuesta("1");
  // A result with no field set comes first, to show that its four elements are written empty and
  // that it keeps its place after the round trip.
  answer.addDispensationResult(std::make_shared<CRespError>());
  // The result r lives on the stack, so the shared pointer gets a deleter that does nothing; the
  // default one would try to delete a local object. The list copies what it is given and does not
  // hold on to this pointer.
  answer.addDispensationResult(std::shared_ptr<CRespError>(&r, [](CRespError*) {}));
  const std::string item2 =
      "<R58ItemRespuestaPeticionDispensacion>\r\n<CodResp>R01</CodResp>\r\n<DescResp>Fecha &gt; límite &amp; "
      "otra</DescResp>\r\n<CodDisp>650671</CodDisp>\r\n<TipResp>1</TipResp>\r\n"
      "</R58ItemRespuestaPeticionDispensacion>\r\n";
  EXPECT_EQ(r.ToString(), item2);
  const std::string item1 =
      "<R58ItemRespuestaPeticionDispensacion>\r\n<CodResp></CodResp>\r\n<DescResp></DescResp>\r\n"
      "<CodDisp></CodDisp>\r\n<TipResp></TipResp>\r\n</R58ItemRespuestaPeticionDispensacion>\r\n";
  // The answer was never marked as accepted, so ResultResp is 1. Each item already ends in a line
  // break and the batch adds another after it, hence the blank line between items.
  std::string text = answer.ToString();
  EXPECT_EQ(text, "<RespuestaPeticion " + dispensing::strEsquemaXML() +
                      "> <ResultResp >1</ResultResp>\r\n<Respuestas >\r\n" + item1 + "\r\n" + item2 +
                      "\r\n</Respuestas>\r\n</RespuestaPeticion>\r\n");
  EXPECT_TRUE(WellFormed(text));
  EXPECT_NE(env.MessageLog().find("CRespDispensaciones.ToString:   <RespuestaPeticion "), std::string::npos);

  ASSERT_TRUE(answer.ToXMLFile(env / "batch.xml"));
  CRespDispensaciones back;
  ASSERT_TRUE(back.FromXMLFile(env / "batch.xml"));
  // Compares all four texts of both results at once, including the escaped ones and the empty
  // first result.
  EXPECT_EQ(AllOf(back), AllOf(answer));
  EXPECT_FALSE(back.blnCodigoErrorDisp());
}

TEST(BatchAnswer, AddKeepsACopy) {
  ModuleEnv env;
  CRespDispensaciones answer;
  auto r = std::make_shared<CRespError>();
  r->SetCodigo("A");
  answer.Call("addDispensationResult", platform::ObjectRef(r));
  // Changed after the add: the stored result must still say A, which it would not if the list kept
  // the caller's object.
  r->SetCodigo("B");
  ASSERT_EQ(answer.Results().size(), 1u);
  EXPECT_EQ(answer.Results()[0]->Codigo(), "A");
  EXPECT_NE(answer.Results()[0].get(), r.get());
}

TEST(BatchAnswer, InternalAnswers) {
  ModuleEnv env;
  // Only two keys matter here: ResultResp gives the code of the single result, and CodigoAviso
  // gives its text, product code and type alike, hence 7 followed by A1 three times.
  env.WriteIni("[RespuestaDefecto]\nResultResp=7\nCodigoAviso=A1\n");
  CRespDispensaciones fromIni;
  fromIni.SetInternalResponse(true);
  EXPECT_EQ(AllOf(fromIni), (std::vector<Fields>{{"7", "A1", "A1", "A1"}}));
  EXPECT_FALSE(fromIni.DispensacionRealizada());
  EXPECT_FALSE(fromIni.blnCodigoErrorDisp());

  CRespDispensaciones forced;
  // The blank result added first must not survive: the forced answer replaces the list and leaves
  // exactly one result.
  forced.addDispensationResult(std::make_shared<CRespError>());
  forced.SetInternalResponse(false);
  EXPECT_EQ(AllOf(forced), (std::vector<Fields>{{"99999", kFailureText, "99999", "1"}}));
  EXPECT_NE(env.MessageLog().find("CRespDispensaciones.SetInternalResponse:(32013)Se ha forzado la respuesta interna "
                                  "de 'Velmora' para la dispensación\r\n"),
            std::string::npos);
  EXPECT_TRUE(ErrorNumbers().empty());
}

TEST(BatchAnswer, InternalAnswerWithoutIni) {
  ModuleEnv env;
  CRespDispensaciones answer;
  // No INI file was written, so the read fails. The result is the same as the forced one, and the
  // cause, 32001, goes to the log without entering the error list.
  answer.SetInternalResponse(true);
  EXPECT_EQ(AllOf(answer), (std::vector<Fields>{{"99999", kFailureText, "99999", "1"}}));
  EXPECT_NE(env.MessageLog().find("CRespDispensaciones.SetInternalResponse:(32001)"), std::string::npos);
  EXPECT_TRUE(ErrorNumbers().empty());
}

TEST(BatchAnswer, CreateRespKeepsFieldsWithoutNode) {
  ModuleEnv env;
  auto r = std::make_shared<CRespError>();
  // Set beforehand to show that createResp leaves a field alone when its node is absent. An object
  // used for a second result would keep the old text, so each result needs its own.
  r->SetDescription("previa");
  platform::xml::Document doc;
  // CODRESP in capitals is still taken as the code, so node names are matched without regard to
  // case.
  ASSERT_TRUE(doc.loadXML("<i><CODRESP>1</CODRESP><TipResp>0</TipResp></i>"));
  auto self = r->Call("createResp", platform::ObjectRef(std::make_shared<platform::xml::NodeListObject>(
                                         doc.documentElement().childNodes())));
  // createResp returns the object it was called on, not a new one.
  EXPECT_EQ(self.ToObject().get(), r.get());
  EXPECT_EQ(Of(*r), (Fields{"1", "previa", "", "0"}));
}
