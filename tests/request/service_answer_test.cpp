// The answers of the local test service to the dispensing operations read
// into the answer classes, over a real SOAP exchange on loopback.
#include <gtest/gtest.h>

#include "interface/listado_dispensaciones.h"
#include "interface/resp_dispensaciones.h"
#include "interface/respuesta_peticion.h"
#include "platform/soap/client.h"
#include "request_env.h"
#include "testservice_process.h"

using requesttest::ErrorNumbers;
using requesttest::FilledRequest;
using requesttest::ModuleEnv;
using requesttest::Texts;

namespace {

// The identifier of the request picks the section: P-REJ is refused with R01, others fall to the
// "*" section and get a warning. The bar parts code from text, and the ampersand makes the warning
// depend on correct escaping both ways.
const char* kScenario = R"([service]
ok_code = DISP_OK
ok_text = Dispensación realizada correctamente

[dispensing P-REJ]
rejection = R01|Receta caducada

[dispensing *]
warning = AV2|Aviso & dos
)";

// The service is declared before the client, so it is constructed first and destroyed last, and
// SetUp can already ask it for its WSDL address.
class ServiceAnswers : public ::testing::Test {
 protected:
  void SetUp() override { client_.mssoapinit(service_.WsdlUrl()); }
  testsupport::TestServiceProcess service_{kScenario};
  platform::soap::SoapClient client_;
  ModuleEnv env_;
};

}  // namespace

TEST_F(ServiceAnswers, SingleAcceptedAndRejected) {
  auto answerNodes = client_.Invoke("SolicitudDispensacion", FilledRequest("P1")->ToXML());
  ASSERT_TRUE(answerNodes);
  dispensing::CRespuestaPeticion accepted;
  ASSERT_TRUE(accepted.FromXML(*answerNodes));
  EXPECT_TRUE(accepted.DispensacionRealizada());
  // The service's own ok code arrives as the first notice and the warning of the "*" section as
  // the second, so an accepted dispensing has two notices, not one.
  EXPECT_EQ(accepted.m_intNAvisos(), 2);
  EXPECT_EQ(Texts(accepted.m_colCodigoAviso()), (std::vector<std::string>{"DISP_OK", "AV2"}));
  EXPECT_EQ(Texts(accepted.m_colTextoAviso()),
            (std::vector<std::string>{"Dispensación realizada correctamente", "Aviso & dos"}));
  // What the sender writes reads back the same.
  ASSERT_TRUE(accepted.ToXMLFile(env_ / "P1.xml"));
  dispensing::CRespuestaPeticion fromFile;
  // Reading the file into a fresh object leaves nothing of the first answer to hide a field that
  // was not written.
  ASSERT_TRUE(fromFile.FromXMLFile(env_ / "P1.xml"));
  EXPECT_EQ(Texts(fromFile.m_colTextoAviso()), Texts(accepted.m_colTextoAviso()));
  EXPECT_TRUE(fromFile.DispensacionRealizada());

  answerNodes = client_.Invoke("SolicitudDispensacion", FilledRequest("P-REJ")->ToXML());
  ASSERT_TRUE(answerNodes);
  dispensing::CRespuestaPeticion rejected;
  ASSERT_TRUE(rejected.FromXML(*answerNodes));
  EXPECT_FALSE(rejected.DispensacionRealizada());
  EXPECT_EQ(rejected.m_intNMotivosRechazo(), 1);
  EXPECT_EQ(Texts(rejected.m_colCodigoMotivosRechazo()), (std::vector<std::string>{"R01"}));
  EXPECT_EQ(Texts(rejected.m_colTextoMotivosRechazo()), (std::vector<std::string>{"Receta caducada"}));
  EXPECT_TRUE(ErrorNumbers().empty());
}

TEST_F(ServiceAnswers, Batch) {
  // Sends one batch and returns the parsed answer. The list gives its text, which is parsed so
  // that the children of its root can be the body of the call. The check on nodes comes first
  // because it guards the dereference after it.
  auto send = [&](std::vector<std::string> ids) {
    dispensing::CListadoDispensaciones list;
    for (const auto& id : ids) list.aniadirDispensacion(FilledRequest(id));
    platform::xml::Document doc;
    EXPECT_TRUE(doc.loadXML(list.ToString()));
    auto nodes = client_.Invoke("SolicitudDispensacionMasiva", doc.documentElement().childNodes());
    auto answer = std::make_shared<dispensing::CRespDispensaciones>();
    EXPECT_TRUE(nodes && answer->IObject_FromXML(*nodes));
    return answer;
  };
  auto accepted = send({"P1", "P2"});
  // True here on full success, whatever the name suggests.
  EXPECT_TRUE(accepted->blnCodigoErrorDisp());
  EXPECT_TRUE(accepted->DispensacionRealizada());
  // With nothing refused there are no results per item; the accepted ones are listed once one item
  // of the batch fails, as below.
  EXPECT_TRUE(accepted->Results().empty());

  auto mixed = send({"P1", "P-REJ"});
  // One refusal is enough to make the whole batch count as not done, though P1 was accepted.
  EXPECT_FALSE(mixed->DispensacionRealizada());
  auto results = mixed->Results();
  ASSERT_EQ(results.size(), 2u);
  // Results follow the order of sending. Each has a single code, so P1 shows the ok code and not
  // its warning AV2. The type of answer is "0" for the accepted item and "1" for the refused one.
  EXPECT_EQ(results[0]->Codigo(), "DISP_OK");
  EXPECT_EQ(results[0]->Description(), "Dispensación realizada correctamente");
  EXPECT_EQ(results[0]->CodigoDispensado(), "650671");
  EXPECT_EQ(results[0]->TipoRespuesta(), "0");
  EXPECT_EQ(results[1]->Codigo(), "R01");
  EXPECT_EQ(results[1]->Description(), "Receta caducada");
  EXPECT_EQ(results[1]->TipoRespuesta(), "1");
  // The batch answer file the sender writes reads back the same.
  ASSERT_TRUE(mixed->ToXMLFile(env_ / "MD__P1.xml"));
  dispensing::CRespDispensaciones fromFile;
  ASSERT_TRUE(fromFile.FromXMLFile(env_ / "MD__P1.xml"));
  ASSERT_EQ(fromFile.Results().size(), 2u);
  EXPECT_EQ(fromFile.Results()[1]->Description(), "Receta caducada");
  EXPECT_TRUE(ErrorNumbers().empty());
}
