// Every answer form a SOAP 1.1 encoded service may send, served by the test
// service: values, arrays and array items by reference to `multiRef`
// elements (ids "idN") or to typed elements (ids "_N"), with the
// multi-references after or before the response element. The query, the
// single and the batch answer read exactly as the inline form does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostile_answers.h"
#include "platform/automation.h"
#include "platform/collection.h"
#include "road_env.h"
#include "temp_app.h"

using namespace roadtest;

namespace {

// Checks that the modules read a service answer the same way whichever form it takes, and that an
// ambiguous one is never taken as accepted. The first group runs the same expectations over five
// forms, each written into the scenario that the test service serves. The second group serves
// hand-written answers from a file, indexed through one table that gives the message, the expected
// outcome and any text the log must hold. Both send single, batch and query requests through the
// real modules.
struct Form {
  const char* references;
  bool first;
};

// Builds the test's suffix from both fields, for example "axisReferencesFirst"; GoogleTest needs
// these names to be unique.
std::string FormName(const testing::TestParamInfo<Form>& info) {
  return std::string(info.param.references) + (info.param.first ? "ReferencesFirst" : "ReferencesLast");
}

class AnswerForms : public testing::TestWithParam<Form> {
 protected:
  // Only the two reference settings change between forms. P-WARN and P-REJ get special answers by
  // their identifiers, while B1 and B2 have no section and receive the plain OK.
  std::string Scenario() const {
    return std::string("[service]\nok_code = DISP_OK\nok_text = Dispensación realizada correctamente\n") +
           "references = " + GetParam().references + "\nreferences_first = " + (GetParam().first ? "yes" : "no") +
           "\n[dispensing P-WARN]\nwarning = AV1|Aviso uno\n[dispensing P-REJ]\nrejection = R01|Receta caducada\n"
           "rejection = R02|Producto no autorizado\n"
           "[patient 1111]\nprescription = 20240001;20240301;650671;2;1;0\n"
           "prescription = 20240002;20240302;650672;1;0;1\n[patient 2222]\nerror = ERRORTIS\nmessage = TIS no valido\n";
  }
};

// Covers answers whose codes and texts are arrays. Code and text at the same position belong
// together, so both arrays are compared in full and in order.
TEST_P(AnswerForms, SingleAnswersReadAsInline) {
  RoadApp road(Scenario());
  auto accepted = road.Single(road.Request("P-WARN"));
  EXPECT_TRUE(accepted->Get("DatosValidos").ToBool());
  EXPECT_TRUE(accepted->Get("DispensacionRealizada").ToBool());
  // The service's OK entry counts as the first warning, so one configured warning gives 2.
  EXPECT_EQ(accepted->Get("m_intNAvisos").ToLong(), 2);
  EXPECT_EQ(Texts(accepted->Get("m_colCodigoAviso")), (std::vector<std::string>{"DISP_OK", "AV1"}));
  EXPECT_EQ(Texts(accepted->Get("m_colTextoAviso")),
            (std::vector<std::string>{"Dispensación realizada correctamente", "Aviso uno"}));

  auto rejected = road.Single(road.Request("P-REJ"));
  EXPECT_FALSE(rejected->Get("DispensacionRealizada").ToBool());
  EXPECT_EQ(rejected->Get("m_intNMotivosRechazo").ToLong(), 2);
  EXPECT_EQ(Texts(rejected->Get("m_colCodigoMotivosRechazo")), (std::vector<std::string>{"R01", "R02"}));
  EXPECT_EQ(Texts(rejected->Get("m_colTextoMotivosRechazo")),
            (std::vector<std::string>{"Receta caducada", "Producto no autorizado"}));
  EXPECT_EQ(road.ErrorNumbers(), std::vector<std::int32_t>{});
}

// Sends a mixed batch and then an accepted one, so that both values of the overall result are
// seen.
TEST_P(AnswerForms, BatchAnswersReadAsInline) {
  RoadApp road(Scenario());
  // One rejected item makes the whole batch count as not dispensed, though B1 has its own OK row.
  // P-REJ has two rejections in the scenario, but its row carries the first, R01.
  auto answer = road.Batch(road.List({road.Request("B1"), road.Request("P-REJ", "919191")}));
  EXPECT_TRUE(answer->Get("DatosValidos").ToBool());
  EXPECT_FALSE(answer->Get("DispensacionRealizada").ToBool());
  std::vector<std::string> rows;
  for (const platform::Variant& r : *answer->Get("ResultadoDispensacion").As<platform::Collection>())
    rows.push_back(r.ToObject()->Get("Codigo").ToString() + "|" + r.ToObject()->Get("Description").ToString() +
                   "|" + r.ToObject()->Get("CodigoDispensado").ToString() + "|" +
                   r.ToObject()->Get("TipoRespuesta").ToString());
  EXPECT_EQ(rows, (std::vector<std::string>{"DISP_OK|Dispensación realizada correctamente|650671|0",
                                            "R01|Receta caducada|919191|1"}));

  // On an accepted batch blnCodigoErrorDisp is true, whatever its name suggests.
  auto accepted = road.Batch(road.List({road.Request("B2")}));
  EXPECT_TRUE(accepted->Get("DispensacionRealizada").ToBool());
  EXPECT_TRUE(accepted->Get("blnCodigoErrorDisp").ToBool());
}

// A query for one card, through the staged Initiator module.
platform::ObjectRef Query(const std::string& tis) {
  // The callers build their RoadApp before this runs, so the service is already there when the
  // call is made.
  platform::ObjectRef argument = platform::CreateObject("Initiator.CArgument");
  argument->Put("Usuario", platform::Variant("farm01"));
  argument->Put("Password", platform::Variant("s3cr3t"));
  argument->Put("TIS", platform::Variant(tis));
  return platform::CreateObject("Initiator.CInitiator")->Call("RecuperarPrescripciones", argument).ToObject();
}

// Dates arrive as 20240301 and are read as 2024/03/01. The two rows swap their last two values,
// 1|0 and 0|1, so a mix-up of those fields would show.
TEST_P(AnswerForms, QueryAnswersReadAsInline) {
  RoadApp road(Scenario());
  platform::ObjectRef result = Query("1111");
  EXPECT_TRUE(result->Get("DatosValidos").ToBool());
  std::vector<std::string> rows;
  for (const platform::Variant& v : *result->Get("Registros").As<platform::Collection>()) {
    platform::ObjectRef p = v.ToObject();
    rows.push_back(p->Get("IDPrescripcion").ToString() + "|" + p->Get("FechaPrescripcion").ToString() + "|" +
                   p->Get("CodigoProducto").ToString() + "|" + p->Get("EnvasesPrescritos").ToString() + "|" +
                   p->Get("RequiereVisado").ToString() + "|" + p->Get("RegimenReceta").ToString());
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"20240001|2024/03/01|650671|2|1|0", "20240002|2024/03/02|650672|1|0|1"}));

  // The service's error code and text by reference too.
  result = Query("2222");
  // An error answer still yields a result object: the data is marked invalid, ERRORTIS becomes the
  // number 14 and the service's text is kept.
  EXPECT_FALSE(result->Get("DatosValidos").ToBool());
  EXPECT_EQ(result->Get("CodigoError").ToLong(), 14);
  EXPECT_EQ(result->Get("DescripcionError").ToString(), "TIS no valido");
}

// Inline appears once because it has no references whose place could change.
INSTANTIATE_TEST_SUITE_P(Forms, AnswerForms,
                         testing::Values(Form{"axis", false}, Form{"axis", true}, Form{"typed", false},
                                         Form{"typed", true}, Form{"inline", false}),
                         FormName);

// ---- answers that try to read two ways -------------------------------------

// One hand-written answer, served for one request or card, and whether its
// outcome may be taken: the controls are accepted, every other row must
// leave the outcome it tries to forge (a duplicate id read first-wins, an
// href "#a#b" read as "ab", ids told apart only by letter case, references
// that fan out past what an answer may hold).
struct Hostile {
  // Becomes the test's name, so it must be unique and hold only letters, digits or underscores.
  const char* name;
  // Points to one of the operation names; comparisons go through the pointer to the text itself.
  const std::string* operation;
  // The response content holding the reference, and the elements it refers to. An empty part tells
  // MessageOf to generate a fan-out answer instead.
  std::string part, refs;
  bool accepted;
  const char* logged;  // a text the log must hold; empty for none
};

// A single answer announcing one warning and no rejections, with its code list behind the
// reference. The caller passes the "#" as part of the href, so that malformed ones can be written
// too.
std::string Aviso(const std::string& href) {
  return "<RespuestaPeticion><NMotivosRechazo>0</NMotivosRechazo><NAvisos>1</NAvisos><codigoAviso href=\"" + href +
         "\"/></RespuestaPeticion>";
}
// A batch answer whose result value is reached only by reference; 0 is the value that the control
// row expects to be accepted.
std::string Result(const std::string& href) { return "<RespuestaPeticion><ResultResp href=\"" + href + "\"/></RespuestaPeticion>"; }
// A query answer with empty error fields and one prescription, so the identifier behind the
// reference is what decides the outcome.
std::string Prescription(const std::string& href) {
  return "<r58RespuestaConsultaPNDPorTIS><CODIGOERROR/><MENSAJEERROR/><PRESCRIPCIONES><PRESCRIPCION>"
         "<IDPRESCRIPCION href=\"" + href + "\"/></PRESCRIPCION></PRESCRIPCIONES></r58RespuestaConsultaPNDPorTIS>";
}
std::string Ref(const std::string& id, const std::string& content) { return hostile::MultiRef(id, content); }
// A typed element holding one plain value, the counterpart of Ref for answers that refer to a
// value and not to a list.
std::string Text(const std::string& id, const std::string& value) {
  return "<SOAP-ENC:string id=\"" + id + "\">" + value + "</SOAP-ENC:string>";
}

// Fragments of log messages, matched as substrings so that the text around them may vary.
constexpr const char* kRepeated = "repite el identificador";
constexpr const char* kExpands = "se expande por sus referencias";

const std::vector<Hostile>& HostileRows() {
  using hostile::kBatch, hostile::kQuery, hostile::kSingle;
  // In the duplicate and letter-case rows the value to be accepted comes first and a conflicting
  // one second: id1 gives DISP_OK, then R01. A reader that kept the first would report acceptance
  // and fail the test. In the hash rows, "#id#1" would find id1 only if the inner "#" were
  // dropped.
  static const std::vector<Hostile> rows = {
      {"SingleControl", &kSingle, Aviso("#id1"), Ref("id1", "<item>DISP_OK</item>"), true, ""},
      {"SingleDuplicateId", &kSingle, Aviso("#id1"), Ref("id1", "<item>DISP_OK</item>") + Ref("id1", "<item>R01</item>"),
       false, kRepeated},
      {"SingleIdsDifferingInCase", &kSingle, Aviso("#id1"),
       Ref("id1", "<item>DISP_OK</item>") + Ref("ID1", "<item>R01</item>"), false, kRepeated},
      {"SingleHashInsideHref", &kSingle, Aviso("#id#1"), Ref("id1", "<item>DISP_OK</item>"), false, ""},
      {"SingleFanOut", &kSingle, "", "", false, kExpands},
      {"BatchControl", &kBatch, Result("#r0"), Text("r0", "0"), true, ""},
      {"BatchDuplicateId", &kBatch, Result("#r0"), Text("r0", "0") + Text("r0", "1"), false, kRepeated},
      {"BatchIdsDifferingInCase", &kBatch, Result("#r0"), Text("r0", "0") + Text("R0", "1"), false, kRepeated},
      {"BatchHashInsideHref", &kBatch, Result("#r#0"), Text("r0", "0"), false, ""},
      {"BatchFanOut", &kBatch, "", "", false, kExpands},
      {"QueryControl", &kQuery, Prescription("#ID_1"), Text("ID_1", "99999999"), true, ""},
      {"QueryDuplicateId", &kQuery, Prescription("#ID_1"), Text("ID_1", "99999999") + Text("ID_1", "20240001"), false,
       kRepeated},
      {"QueryIdsDifferingInCase", &kQuery, Prescription("#ID_1"), Text("ID_1", "99999999") + Text("id_1", "20240001"),
       false, kRepeated},
      {"QueryHashInsideHref", &kQuery, Prescription("#ID_#1"), Text("ID_1", "99999999"), false, ""},
      {"QueryFanOut", &kQuery, "", "", false, kExpands},
  };
  return rows;
}

// Gives the full answer text for a row, either wrapped from its two pieces or generated for the
// row's operation.
std::string MessageOf(const Hostile& row) {
  if (row.part.empty()) {
    if (*row.operation == hostile::kSingle) return hostile::SingleFanOut(1000, 1000, 10000);
    if (*row.operation == hostile::kBatch) return hostile::BatchFanOut(80, 80, 80, 10000);
    return hostile::QueryFanOut(200, 200, 200, 10000);
  }
  return hostile::Message(*row.operation, row.part, row.refs);
}

// The parameter is a position in HostileRows(), which lets the test and its name come from the
// same row.
class HostileAnswer : public testing::TestWithParam<std::size_t> {};

TEST_P(HostileAnswer, IsReadOneWayOrRefused) {
  const Hostile& row = HostileRows()[GetParam()];
  testsupport::TempFolder folder;
  // The folder is declared before the RoadApp and so is removed after it; the answer file stays in
  // place while the service may still read it.
  const std::string file = folder / "answer.xml";
  testsupport::WriteFile(file, MessageOf(row));
  // The same file is set for the product and for the patient, so one scenario serves all three
  // operations; the requests below must use 919191 or 1111 to receive it.
  RoadApp road("[service]\nok_code = DISP_OK\n[product 919191]\nanswer_file = " + file +
               "\n[patient 1111]\nanswer_file = " + file + "\n");
  std::string log;
  if (*row.operation == hostile::kSingle) {
    auto answer = road.Single(road.Request("P-1", "919191"));
    // The executors must finish before their log is read below.
    road.WaitForExecutors();
    EXPECT_EQ(answer->Get("DispensacionRealizada").ToBool(), row.accepted);
    log = road.MessageLog();
  } else if (*row.operation == hostile::kBatch) {
    auto answer = road.Batch(road.List({road.Request("B-1", "919191")}));
    road.WaitForExecutors();
    EXPECT_EQ(answer->Get("DispensacionRealizada").ToBool(), row.accepted);
    // Both flags have to agree, since a forged answer that changed either one would be partly
    // believed.
    EXPECT_EQ(answer->Get("blnCodigoErrorDisp").ToBool(), row.accepted);
    log = road.MessageLog();
  } else {
    // The list stays empty when the query is refused, so a refusal and a wrong identifier both
    // count as not accepted.
    platform::ObjectRef result = Query("1111");
    std::vector<std::string> ids;
    if (result->Get("DatosValidos").ToBool())
      for (const platform::Variant& v : *result->Get("Registros").As<platform::Collection>())
        ids.push_back(v.ToObject()->Get("IDPrescripcion").ToString());
    // Accepted means exactly one prescription with the control's identifier; an extra or different
    // one does not match.
    EXPECT_EQ(ids == std::vector<std::string>{"99999999"}, row.accepted) << testing::PrintToString(ids);
    // The query module writes a log of its own, separate from the message log used by the other
    // two branches.
    log = testsupport::ReadFile(road / "Initiator.log");
  }
  // An empty text starts with the terminating zero, so rows that expect no particular message skip
  // this check.
  if (*row.logged) {
    EXPECT_NE(log.find(row.logged), std::string::npos) << log;
  }
}

// The end is exclusive, so 0 to 14 cover the table's fifteen rows. The number must change with the
// table: an added row would not run, and a removed one would leave an index past the end.
INSTANTIATE_TEST_SUITE_P(Rows, HostileAnswer, testing::Range<std::size_t>(0, 15),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                           return std::string(HostileRows()[info.param].name);
                         });

}  // namespace
