// Every answer form a SOAP 1.1 encoded service may send, served by the test
// service: values, arrays and array items by reference to `multiRef`
// elements (ids "idN") or to typed elements (ids "_N"), with the
// multi-references after or before the response element. The query, the
// single and the batch answer read exactly as the inline form does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/collection.h"
#include "road_env.h"

using namespace roadtest;

namespace {

struct Form {
  const char* references;
  bool first;
};

std::string FormName(const testing::TestParamInfo<Form>& info) {
  return std::string(info.param.references) + (info.param.first ? "ReferencesFirst" : "ReferencesLast");
}

class AnswerForms : public testing::TestWithParam<Form> {
 protected:
  std::string Scenario() const {
    return std::string("[service]\nok_code = DISP_OK\nok_text = Dispensación realizada correctamente\n") +
           "references = " + GetParam().references + "\nreferences_first = " + (GetParam().first ? "yes" : "no") +
           "\n[dispensing P-WARN]\nwarning = AV1|Aviso uno\n[dispensing P-REJ]\nrejection = R01|Receta caducada\n"
           "rejection = R02|Producto no autorizado\n"
           "[patient 1111]\nprescription = 20240001;20240301;650671;2;1;0\n"
           "prescription = 20240002;20240302;650672;1;0;1\n[patient 2222]\nerror = ERRORTIS\nmessage = TIS no valido\n";
  }
};

TEST_P(AnswerForms, SingleAnswersReadAsInline) {
  RoadApp road(Scenario());
  auto accepted = road.Single(road.Request("P-WARN"));
  EXPECT_TRUE(accepted->Get("DatosValidos").ToBool());
  EXPECT_TRUE(accepted->Get("DispensacionRealizada").ToBool());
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

TEST_P(AnswerForms, BatchAnswersReadAsInline) {
  RoadApp road(Scenario());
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

  auto accepted = road.Batch(road.List({road.Request("B2")}));
  EXPECT_TRUE(accepted->Get("DispensacionRealizada").ToBool());
  EXPECT_TRUE(accepted->Get("blnCodigoErrorDisp").ToBool());
}

TEST_P(AnswerForms, QueryAnswersReadAsInline) {
  RoadApp road(Scenario());
  platform::ObjectRef argument = platform::CreateObject("Initiator.CArgument");
  argument->Put("Usuario", platform::Variant("farm01"));
  argument->Put("Password", platform::Variant("s3cr3t"));
  argument->Put("TIS", platform::Variant("1111"));
  platform::ObjectRef result =
      platform::CreateObject("Initiator.CInitiator")->Call("RecuperarPrescripciones", argument).ToObject();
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
  argument->Put("TIS", platform::Variant("2222"));
  result = platform::CreateObject("Initiator.CInitiator")->Call("RecuperarPrescripciones", argument).ToObject();
  EXPECT_FALSE(result->Get("DatosValidos").ToBool());
  EXPECT_EQ(result->Get("CodigoError").ToLong(), 14);
  EXPECT_EQ(result->Get("DescripcionError").ToString(), "TIS no valido");
}

INSTANTIATE_TEST_SUITE_P(Forms, AnswerForms,
                         testing::Values(Form{"axis", false}, Form{"axis", true}, Form{"typed", false},
                                         Form{"typed", true}, Form{"inline", false}),
                         FormName);

}  // namespace
