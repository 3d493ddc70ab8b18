// The answer parser on answer messages written out by hand: the shapes the
// test service does not send (a reference that points nowhere, a key given
// twice, prefixed names, odd field values) next to the ordinary ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/error_list.h"
#include "initiator/fecha.h"
#include "initiator/prescripcion.h"
#include "initiator/prescripciones.h"
#include "module_logs.h"

namespace {

using initiator::CPrescripcion;
using initiator::CPrescripciones;
using testsupport::ErrorNumbers;

// An rpc answer: `result` is the content of the result element, `refs` the
// multi-reference elements that follow the response wrapper in the Body.
std::string Answer(const std::string& result, const std::string& refs = {}) {
  return "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\"><SOAP-ENV:Body>"
         "<ns1:consultaPrescripcionesNoDispensadasPorTisResponse xmlns:ns1=\"urn:velmora:receta\">"
         "<r58RespuestaConsultaPNDPorTIS>" +
         result + "</r58RespuestaConsultaPNDPorTIS></ns1:consultaPrescripcionesNoDispensadasPorTisResponse>" + refs +
         "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

std::string Ref(const std::string& id, const std::string& value) {
  return "<string id=\"" + id + "\" SOAP-ENC:root=\"0\">" + value + "</string>";
}

struct Row {
  std::string id, fecha, producto;
  int envases, visado, regimen;
  bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Row& r) {
  return out << "{" << r.id << "," << r.fecha << "," << r.producto << "," << r.envases << "," << r.visado << ","
             << r.regimen << "}";
}

class AnswerParser : public ::testing::Test {
 protected:
  testsupport::TempFolder logs_folder_;
  testsupport::ModuleLogs logs_{logs_folder_};

  // Parses the result element's children of `answer`.
  bool Parse(const std::string& answer) {
    EXPECT_TRUE(document_.loadXML(answer)) << answer;
    platform::xml::Node body = document_.documentElement().childNodes().item(0);
    platform::xml::Node result = body.childNodes().item(0).childNodes().item(0);
    return result_->FromXML(result.childNodes());
  }
  std::vector<Row> Rows() {
    std::vector<Row> out;
    for (const platform::Variant& v : *result_->Registros()) {
      auto p = v.As<CPrescripcion>();
      out.push_back({p->IDPrescripcion(), p->FechaPrescripcion(), p->CodigoProducto(), p->EnvasesPrescritos(),
                     p->RequiereVisado(), p->RegimenReceta()});
    }
    return out;
  }

  void Reset() { result_ = std::make_shared<CPrescripciones>(); }

  // One item whose prescription id is given by `href`, `refs` after the
  // response: the id read is `value`; an empty one means the href names
  // nothing, which fails the whole answer with error 5 and keeps no
  // prescription.
  void ExpectIdBehind(const char* href, const std::string& refs, const char* value) {
    SCOPED_TRACE(href);
    common::objError().ResetErrorsCollection();
    Reset();
    const bool read = Parse(Answer(std::string("<PRESCRIPCIONES><PRESCRIPCION><IDPRESCRIPCION href=\"") + href +
                                       "\"/></PRESCRIPCION></PRESCRIPCIONES>",
                                   refs));
    EXPECT_EQ(read, *value != 0);
    EXPECT_EQ(ErrorNumbers(), *value ? std::vector<int>{} : std::vector<int>{5});
    if (!*value) {
      EXPECT_EQ(Rows().size(), 0u);
      return;
    }
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Rows().front().id, value);
  }

  platform::xml::Document document_;
  std::shared_ptr<CPrescripciones> result_ = std::make_shared<CPrescripciones>();
};

TEST_F(AnswerParser, ServiceErrorWithTrimmedTextAndNoPrescriptions) {
  EXPECT_TRUE(Parse(Answer("<CODIGOERROR>ERRORTIS</CODIGOERROR><MENSAJEERROR> TIS no válido </MENSAJEERROR>"
                           "<PRESCRIPCIONES/>")));
  EXPECT_EQ(result_->CodigoError(), 14);
  EXPECT_EQ(result_->DescripcionError(), "TIS no válido");
  EXPECT_EQ(result_->Registros()->Count(), 0);
  EXPECT_FALSE(result_->DatosValidos());  // only the query marks a result valid
}

TEST_F(AnswerParser, CodeTextsAndTheirOrder) {
  struct Case {
    const char* nodes;
    int code;
    const char* text;
  };
  const Case cases[] = {
      {"<CODIGOERROR>errortis</CODIGOERROR><MENSAJEERROR>m</MENSAJEERROR>", 14, "m"},
      {"<CODIGOERROR>ErrorAcceso</CODIGOERROR><MENSAJEERROR>m</MENSAJEERROR>", 1, "m"},
      {"<CODIGOERROR>R58AVISOVALIDEZFECHADISPENSACION</CODIGOERROR><MENSAJEERROR>m</MENSAJEERROR>", 13, "m"},
      {"<CODIGOERROR>NOSUCHCODE</CODIGOERROR><MENSAJEERROR>m</MENSAJEERROR>", 9999, "Error no definido en el sistema."},
      {"<MENSAJEERROR>texto propio</MENSAJEERROR><CODIGOERROR>NOSUCHCODE</CODIGOERROR>", 9999, "texto propio"},
      {"<CODIGOERROR></CODIGOERROR><MENSAJEERROR></MENSAJEERROR>", 0, ""},
      {"<codigoerror>ERRORTIS</codigoerror>", 14, ""},
      {"<x:CODIGOERROR xmlns:x=\"urn:x\">ERRORTIS</x:CODIGOERROR>", 0, ""},  // a prefix does not match
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nodes);
    Reset();
    EXPECT_TRUE(Parse(Answer(c.nodes)));
    EXPECT_EQ(result_->CodigoError(), c.code);
    EXPECT_EQ(result_->DescripcionError(), c.text);
  }
}

TEST_F(AnswerParser, FieldValuesInlineAndByReference) {
  const std::string item1 =
      "<PRESCRIPCION><IDPRESCRIPCION href=\"#ID_1\"/><FECHAPRESCRIPCION href=\"#ID_2\"/>"
      "<CODPRODUCTO href=\"#ID_3\"/><ENVASESPRESCRITOS href=\"#ID_4\"/><VISADO href=\"#ID_5\"/>"
      "<REGIMENRECETA href=\"#ID_6\"/></PRESCRIPCION>";
  const std::string item2 =  // inline, empty packages, no approval, date not numeric, regime out of the enum
      "<PRESCRIPCION><idPrescripcion>P2</idPrescripcion><FECHAPRESCRIPCION>2024-03-07</FECHAPRESCRIPCION>"
      "<CODPRODUCTO>0001</CODPRODUCTO><ENVASESPRESCRITOS></ENVASESPRESCRITOS><REGIMENRECETA>7</REGIMENRECETA>"
      "<OTRO>x</OTRO></PRESCRIPCION>";
  const std::string item3 =  // no packages element, same id as the first, fields in another order
      "<PRESCRIPCION><VISADO>3</VISADO><IDPRESCRIPCION>P1</IDPRESCRIPCION><FECHAPRESCRIPCION/>"
      "<ENVASESPRESCRITOS>2.5</ENVASESPRESCRITOS><ENVASESPRESCRITOS>3.5</ENVASESPRESCRITOS></PRESCRIPCION>";
  const std::string refs = Ref("ID_1", "P1") + Ref("ID_2", "20240307") + Ref("ID_3", "0001234") +
                           Ref("ID_4", "2") + Ref("ID_5", "1") + Ref("ID_6", "2") + "<other id=\"ID_9\">x</other>";
  EXPECT_TRUE(Parse(Answer("<CODIGOERROR/><PRESCRIPCIONES>" + item1 + item2 + item3 + "</PRESCRIPCIONES>", refs)));
  EXPECT_EQ(Rows(), (std::vector<Row>{{"P1", "2024/03/07", "0001234", 2, 1, 2},
                                      {"P2", "", "0001", 1, 0, 7},
                                      {"P1", "", "", 4, 3, 0}}));  // 3.5 rounds to even, the later one wins
  EXPECT_EQ(ErrorNumbers(), std::vector<int>{});
}

TEST_F(AnswerParser, AReferenceThatPointsNowhereFailsTheWholeAnswer) {
  // Any id form is a reference key, id_3 included; ID_7 names nothing, so
  // the answer is not taken: no prescription of it, not even the fields
  // that did resolve, and error 5 once, from the first reference that failed.
  const std::string item =
      "<PRESCRIPCION><FECHAPRESCRIPCION href=\"#ID_1\"/><CODPRODUCTO href=\"#id_3\"/>"
      "<IDPRESCRIPCION href=\"#ID_7\">inline ignored</IDPRESCRIPCION><ENVASESPRESCRITOS href=\"#ID_8\"/></PRESCRIPCION>";
  const std::string good = "<PRESCRIPCION><IDPRESCRIPCION href=\"#ID_1\"/></PRESCRIPCION>";
  EXPECT_FALSE(Parse(Answer("<CODIGOERROR/><PRESCRIPCIONES>" + good + item + good + "</PRESCRIPCIONES>",
                            Ref("ID_1", "20240101") + Ref("id_3", "x"))));
  EXPECT_EQ(Rows(), std::vector<Row>{});
  EXPECT_EQ(ErrorNumbers(), std::vector<int>{5});
  EXPECT_NE(testsupport::ReadFile(logs_folder_ / "Interface.log").find("CPrescripciones.RecuperarValorNodo:(5)"),
            std::string::npos);

  // The error code and text by a reference that names nothing fail it alike.
  common::objError().ResetErrorsCollection();
  Reset();
  EXPECT_FALSE(Parse(Answer("<CODIGOERROR href=\"#ID_9\"/><PRESCRIPCIONES>" + good + "</PRESCRIPCIONES>",
                            Ref("ID_1", "P1"))));
  EXPECT_EQ(Rows(), std::vector<Row>{});
  EXPECT_EQ(ErrorNumbers(), std::vector<int>{5});
}

TEST_F(AnswerParser, AnHrefNamesItsIdExactly) {
  // "#" and the id as it stands: no "#" dropped inside it, no letter case
  // ignored, no href without its "#".
  const std::string refs = Ref("ab", "joined") + Ref("ID_1", "P1") + "<multiRef id=\"Id2\">mixed</multiRef>";
  const std::pair<const char*, const char*> cases[] = {
      {"#a#b", ""}, {"#ab#", ""}, {"ab", ""}, {"#id_1", ""}, {"#ID_1", "P1"}, {"#id2", ""}, {"#Id2", "mixed"}};
  for (auto [href, value] : cases) ExpectIdBehind(href, refs, value);
}

TEST_F(AnswerParser, AReferenceToAReferenceIsFollowedToItsValue) {
  // A value may stand behind a chain of references; a chain that comes back
  // on itself names nothing and loses its field alone.
  const std::string refs = "<multiRef id=\"a\" href=\"#b\"/><multiRef id=\"b\" HREF=\"#c\"/>" + Ref("c", "P9") +
                           "<multiRef id=\"x\" href=\"#y\"/><multiRef id=\"y\" href=\"#x\"/>" +
                           "<multiRef id=\"s\" href=\"#s\"/><multiRef id=\"e\" href=\"\">own</multiRef>";
  const std::pair<const char*, const char*> cases[] = {
      {"#a", "P9"}, {"#b", "P9"}, {"#c", "P9"}, {"#x", ""}, {"#s", ""}, {"#e", "own"}};
  for (auto [href, value] : cases) ExpectIdBehind(href, refs, value);
}

TEST_F(AnswerParser, AFailedAnswerKeepsNoPrescription) {
  struct Case {
    const char* name;
    std::string answer;
    int error;
  };
  const std::string good = "<PRESCRIPCION><IDPRESCRIPCION>P1</IDPRESCRIPCION></PRESCRIPCION>";
  const Case cases[] = {
      {"a reference key twice",
       Answer("<CODIGOERROR>ERRORTIS</CODIGOERROR><PRESCRIPCIONES>" + good + "</PRESCRIPCIONES>",
              Ref("ID_a", "a") + Ref("ID_A", "b")),
       457},
      {"ids differing only in letter case, in two forms",
       Answer("<PRESCRIPCIONES>" + good + "</PRESCRIPCIONES>", Ref("ID_3", "a") + "<multiRef id=\"id_3\">b</multiRef>"),
       457},
      {"one id on two kinds of element",
       Answer("<PRESCRIPCIONES>" + good + "</PRESCRIPCIONES>", "<multiRef id=\"id1\">a</multiRef>" + Ref("id1", "b")),
       457},
      {"packages not a number, after one good prescription",
       Answer("<PRESCRIPCIONES>" + good + "<PRESCRIPCION><ENVASESPRESCRITOS>dos</ENVASESPRESCRITOS></PRESCRIPCION>" +
              good + "</PRESCRIPCIONES>"),
       13},
      {"approval beyond 16 bits, after two good prescriptions",
       Answer("<PRESCRIPCIONES>" + good + good + "<PRESCRIPCION><VISADO>40000</VISADO></PRESCRIPCION></PRESCRIPCIONES>"),
       6},
      {"a regime with a fraction sign", Answer("<PRESCRIPCIONES><PRESCRIPCION><REGIMENRECETA>1,5</REGIMENRECETA></PRESCRIPCION></PRESCRIPCIONES>"), 13},
      {"a second list whose reference names nothing, after a good one",
       Answer("<PRESCRIPCIONES>" + good + "</PRESCRIPCIONES><PRESCRIPCIONES href=\"#nada\"/>"), 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    common::objError().ResetErrorsCollection();
    Reset();
    EXPECT_FALSE(Parse(c.answer));
    EXPECT_EQ(ErrorNumbers(), std::vector<int>{c.error});
    EXPECT_EQ(result_->Registros()->Count(), 0);
  }
}

TEST_F(AnswerParser, AnAnswerThatReportsAnErrorKeepsNoPrescription) {
  // Read whole, but the service says the query failed: its prescriptions
  // are not pending ones to dispense. Without the error they are kept.
  const std::string list = "<PRESCRIPCIONES><PRESCRIPCION><IDPRESCRIPCION>P1</IDPRESCRIPCION></PRESCRIPCION></PRESCRIPCIONES>";
  EXPECT_TRUE(Parse(Answer("<CODIGOERROR>ERRORTIS</CODIGOERROR><MENSAJEERROR>m</MENSAJEERROR>" + list)));
  EXPECT_EQ(result_->CodigoError(), 14);
  EXPECT_EQ(Rows(), std::vector<Row>{});
  Reset();
  EXPECT_TRUE(Parse(Answer("<CODIGOERROR/><MENSAJEERROR/>" + list)));
  EXPECT_EQ(Rows(), (std::vector<Row>{{"P1", "", "", 0, 0, 0}}));
}

TEST_F(AnswerParser, AnEmptyListFailsAndASingleNodeParses) {
  EXPECT_FALSE(result_->FromXML(platform::xml::NodeList()));
  EXPECT_EQ(ErrorNumbers(), std::vector<int>{91});
  EXPECT_TRUE(Parse(Answer("<CODIGOERROR>ERRORTIS</CODIGOERROR>")));
  EXPECT_EQ(result_->CodigoError(), 14);
}

TEST_F(AnswerParser, NoSerialisationAndNoRequiredFields) {
  Parse(Answer("<CODIGOERROR>ERRORTIS</CODIGOERROR>"));
  EXPECT_TRUE(result_->ToXML().empty());
  EXPECT_FALSE(result_->RequiredFields());
  auto published = std::make_shared<CPrescripciones>();
  EXPECT_FALSE(published->Call("ToXML").ToObject());
  EXPECT_FALSE(published->Call("RequiredFields").ToBool());
  EXPECT_THROW(published->Put("CodigoError", platform::Variant(std::int32_t{1})), platform::Error);
  published->Put("DescripcionError", platform::Variant("mine"));
  EXPECT_EQ(published->Get("DescripcionError").ToString(), "mine");
}

TEST(FormatearFecha, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"20240307", "2024/03/07"}, {"2024-03-07", ""}, {"", ""},         {"abc", ""},
      {"20241231", "2024/12/31"}, {"123", "123//23"},  {"202403071", "2024/03/71"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(initiator::FormatearFecha(in), out) << in;
}

}  // namespace
