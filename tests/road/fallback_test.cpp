// Requests whose answer does not come in time, or comes wrong: the default
// and internal answers, the late answer moved aside, the edges of the wait.
#include <filesystem>

#include "platform/files.h"
#include "road_fixture.h"

using namespace roadtest;
namespace fs = std::filesystem;

namespace {

// The service answers only once the test stops it: after the wait has run out.
const std::string kHeldScenario = "[service]\nok_code = DISP_OK\n" + kHeldUntilStopped;

const char* kFaultScenario = R"([dispensing *]
fault = Servicio caido por mantenimiento
detail = ventana de mantenimiento
)";

// A service address nothing listens on: the executor fails at once, and its
// end ends the wait.
IniChanges Unreachable() { return {{"Configuracion/Servicio", "http://127.0.0.1:1/service?wsdl"}}; }

}  // namespace

TEST_F(Road, SlowServiceGivesTheDefaultAnswerThenTheLateAnswerIsMovedAside) {
  RoadApp& road = Start(kHeldScenario, {{"Asincrono/PeticionTimeOut", "2"}});
  testsupport::WriteFile(road / "defrespo.xml", AnswerFileText("DEFAULT_OK", "DEF_R"));
  auto answer = road.Single(road.Request("P1"));
  EXPECT_TRUE(answer->Get("DatosValidos").ToBool());
  EXPECT_EQ(Texts(answer->Get("m_colCodigoAviso")), std::vector<std::string>{"DEFAULT_OK"});
  EXPECT_EQ(road.Events().back(), "AlTerminarSolicitudDispensacion(False,2)");
  EXPECT_EQ(road.ErrorNumbers(), std::vector<std::int32_t>{53});  // no answer file at the end of the wait
  EXPECT_EQ(road.Audit("P1", "RESPUESTA_GENERADA"), "xml");

  road.SendHeldAnswers(1);
  road.WaitForExecutors();
  EXPECT_EQ(road.FilesIn("Retrasados"), std::vector<std::string>{"P1.xml"});
  EXPECT_EQ(platform::GetAttr(road / "Retrasados/P1.xml"), platform::attr::kHidden);
  EXPECT_EQ(road.FilesIn("Recibidos"), std::vector<std::string>{});
  EXPECT_EQ(road.Audit("P1", "MENSAJE_RECIBIDO"), "Si");
  EXPECT_NE(testsupport::ReadFile(road / "Retrasados/P1.xml").find("DISP_OK"), std::string::npos);
}

TEST_F(Road, NoAnswerAndNoDefaultFileGivesTheInternalAnswer) {
  RoadApp& road = Start({}, Unreachable());
  auto single = road.Single(road.Request("P1"));
  EXPECT_TRUE(single->Get("DatosValidos").ToBool());
  EXPECT_FALSE(single->Get("DispensacionRealizada").ToBool());
  EXPECT_EQ(Texts(single->Get("m_colCodigoAviso")), std::vector<std::string>{"DEF_AVISO"});
  EXPECT_EQ(Texts(single->Get("m_colCodigoMotivosRechazo")), std::vector<std::string>{"SINRESPUESTA"});
  EXPECT_EQ(road.Events().back(), "AlTerminarSolicitudDispensacion(False,3)");
  EXPECT_EQ(road.Audit("P1", "RESPUESTA_GENERADA"), "int");

  auto batch = road.Batch(road.List({road.Request("B1")}));
  EXPECT_TRUE(batch->Get("DatosValidos").ToBool());
  auto results = batch->Get("ResultadoDispensacion").As<platform::Collection>();
  ASSERT_EQ(results->Count(), 1);
  EXPECT_EQ(results->Item(std::int32_t{1}).ToObject()->Get("Codigo").ToString(), "7");
  EXPECT_EQ(road.Audit("MD__B1", "RESPUESTA_GENERADA"), "int");
  // The executor failed and said so in the shared log.
  road.WaitForExecutors();
  EXPECT_NE(road.MessageLog().find("P1 CExecutor.SolicitudDispensacion:(32010)"), std::string::npos);
}

TEST_F(Road, SoapFaultFallsBackAndIsLoggedByTheExecutor) {
  RoadApp& road = Start(kFaultScenario);
  testsupport::WriteFile(road / "defaultResp.xml",
                         "<RespuestaPeticion><ResultResp>1</ResultResp><Respuestas><R58ItemRespuestaPeticionDispensacion>"
                         "<CodResp>DEF</CodResp><DescResp>Por defecto</DescResp><CodDisp>0</CodDisp><TipResp>1</TipResp>"
                         "</R58ItemRespuestaPeticionDispensacion></Respuestas></RespuestaPeticion>");
  auto answer = road.Batch(road.List({road.Request("B1")}));
  EXPECT_TRUE(answer->Get("DatosValidos").ToBool());
  auto results = answer->Get("ResultadoDispensacion").As<platform::Collection>();
  ASSERT_EQ(results->Count(), 1);
  EXPECT_EQ(results->Item(std::int32_t{1}).ToObject()->Get("Description").ToString(), "Por defecto");
  EXPECT_EQ(road.Events().back(), "AlTerminarSolicitudDispensacion(False,2)");
  road.WaitForExecutors();
  EXPECT_NE(road.MessageLog().find("Servicio caido por mantenimiento"), std::string::npos);
  EXPECT_EQ(road.Audit("MD__B1", "MENSAJE_ENVIADO"), "Si");
  EXPECT_EQ(road.Audit("MD__B1", "MENSAJE_RECIBIDO"), "No");
  EXPECT_EQ(road.FilesIn("Recibidos"), std::vector<std::string>{});
}

TEST_F(Road, ZeroTimeOutMakesNoPassAndFallsBack) {
  RoadApp& road = Start(kHeldScenario, {{"Asincrono/PeticionTimeOut", "0"}});
  auto answer = road.Single(road.Request("P1"));
  EXPECT_TRUE(answer->Get("DatosValidos").ToBool());
  EXPECT_EQ(Texts(answer->Get("m_colCodigoMotivosRechazo")), std::vector<std::string>{"SINRESPUESTA"});
  EXPECT_EQ(road.ErrorNumbers(), std::vector<std::int32_t>{53});
  EXPECT_EQ(road.MessageLog().find("Hemos encontrado el fichero"), std::string::npos);
  // The executor still answers, late: its answer goes aside.
  road.SendHeldAnswers(1);
  road.WaitForExecutors();
  EXPECT_EQ(road.FilesIn("Retrasados"), std::vector<std::string>{"P1.xml"});
}

TEST_F(Road, ZeroIntervalIsDivisionByZero) {
  RoadApp& road = Start(kScenario, {{"Asincrono/IntervaloComprobacion", "0"}});
  testsupport::WriteFile(road / "defrespo.xml", AnswerFileText("DEFAULT_OK", "DEF_R"));
  auto answer = road.Single(road.Request("P1"));
  EXPECT_TRUE(answer->Get("DatosValidos").ToBool());
  EXPECT_EQ(Texts(answer->Get("m_colCodigoAviso")), std::vector<std::string>{"DEFAULT_OK"});
  EXPECT_EQ(road.ErrorNumbers(), std::vector<std::int32_t>{11});
  EXPECT_EQ(road.Events().back(), "AlTerminarSolicitudDispensacion(False,2)");
}

TEST_F(Road, ArchiveOnlyAnswerIsTakenOnlyAtTheEndOfTheWait) {
  // The service holds a fault until the test stops it: the executor leaves no
  // answer of its own, and once it is done the wait ends.
  RoadApp& road = Start("[service]\nfault = Servicio caido\n" + kHeldUntilStopped);
  road.Facade();
  const std::string seen = "/Recibidos/P1 con los atributos 32";
  auto sightings = [&] {
    const std::string log = road.MessageLog();
    int count = 0;
    for (std::size_t at = log.find(seen); at != std::string::npos; at = log.find(seen, at + seen.size())) ++count;
    return count;
  };
  bool planted = false, released = false;
  // Runs on every pass of the wait. Once the request is in the service's
  // hands an unmarked answer file appears; once the wait has seen it twice,
  // the executor may end.
  FacadePump pump([&] {
    if (!planted && !road.Service().Requests().empty()) {
      testsupport::WriteFile(road / "Recibidos/P1.xml.tmp", AnswerFileText("PLANTED", "R"));
      platform::SetAttr(road / "Recibidos/P1.xml.tmp", platform::attr::kArchive);
      fs::rename(road / "Recibidos/P1.xml.tmp", road / "Recibidos/P1.xml");
      planted = true;
    } else if (planted && !released && sightings() >= 2) {
      road.Service().Stop();
      released = true;
    }
  });
  auto answer = road.Single(road.Request("P1"));
  ASSERT_TRUE(planted) << "the wait ended before the request reached the service";
  EXPECT_TRUE(released) << "taken at first sight";
  EXPECT_TRUE(answer->Get("DatosValidos").ToBool());
  EXPECT_EQ(Texts(answer->Get("m_colCodigoAviso")), std::vector<std::string>{"PLANTED"});
  EXPECT_EQ(road.Events().back(), "AlTerminarSolicitudDispensacion(True,1)");
  // Seen during the wait and left there (seen again on a later look), taken by the last check.
  EXPECT_GE(sightings(), 2);
  EXPECT_NE(road.MessageLog().find("CInterface.WaitResponse: dentro del if --> 32"), std::string::npos);
  road.Service().Stop();
}

TEST_F(Road, StaleAnswerOfTheSameIdentifierIsNeverReturned) {
  RoadApp& road = Start({}, Unreachable());
  for (const std::string id : {"P1", "MD__B1"}) {
    fs::create_directories(road / "Recibidos");
    testsupport::WriteFile(road / ("Recibidos/" + id + ".xml"), AnswerFileText("STALE", "STALE"));
    platform::SetAttr(road / ("Recibidos/" + id + ".xml"), platform::attr::kHidden);
  }
  auto single = road.Single(road.Request("P1"));
  EXPECT_EQ(Texts(single->Get("m_colCodigoAviso")), std::vector<std::string>{"DEF_AVISO"});
  auto batch = road.Batch(road.List({road.Request("B1")}));
  auto results = batch->Get("ResultadoDispensacion").As<platform::Collection>();
  ASSERT_EQ(results->Count(), 1);
  EXPECT_EQ(results->Item(std::int32_t{1}).ToObject()->Get("Codigo").ToString(), "7");
  EXPECT_EQ(road.FilesIn("Recibidos"), std::vector<std::string>{});
}
