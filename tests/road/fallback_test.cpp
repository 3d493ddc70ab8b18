// Requests whose answer does not come in time, or comes wrong: the default
// and internal answers, the late answer moved aside, the edges of the wait.
#include <filesystem>
#include <thread>

#include "platform/files.h"
#include "road_fixture.h"

using namespace roadtest;
namespace fs = std::filesystem;

namespace {

const char* kSlowScenario = R"([service]
ok_code = DISP_OK
delay_ms = 2000
)";

const char* kFaultScenario = R"([dispensing *]
fault = Servicio caido por mantenimiento
detail = ventana de mantenimiento
)";

// A service address nothing listens on: the executor fails at once.
IniChanges Unreachable(IniChanges changes = {}) {
  changes["Configuracion/Servicio"] = "http://127.0.0.1:1/service?wsdl";
  return changes;
}

}  // namespace

TEST_F(Road, SlowServiceGivesTheDefaultAnswerThenTheLateAnswerIsMovedAside) {
  RoadApp& road = Start(kSlowScenario, {{"Asincrono/PeticionTimeOut", "2"}});
  testsupport::WriteFile(road / "defrespo.xml", AnswerFileText("DEFAULT_OK", "DEF_R"));
  auto answer = road.Single(road.Request("P1"));
  EXPECT_TRUE(answer->Get("DatosValidos").ToBool());
  EXPECT_EQ(Texts(answer->Get("m_colCodigoAviso")), std::vector<std::string>{"DEFAULT_OK"});
  EXPECT_EQ(road.Events().back(), "AlTerminarSolicitudDispensacion(False,2)");
  EXPECT_EQ(road.ErrorNumbers(), std::vector<std::int32_t>{53});  // no answer file at the end of the wait
  EXPECT_EQ(road.Audit("P1", "RESPUESTA_GENERADA"), "xml");

  road.WaitForExecutors();
  EXPECT_EQ(road.FilesIn("Retrasados"), std::vector<std::string>{"P1.xml"});
  EXPECT_EQ(platform::GetAttr(road / "Retrasados/P1.xml"), platform::attr::kHidden);
  EXPECT_EQ(road.FilesIn("Recibidos"), std::vector<std::string>{});
  EXPECT_EQ(road.Audit("P1", "MENSAJE_RECIBIDO"), "Si");
  EXPECT_NE(testsupport::ReadFile(road / "Retrasados/P1.xml").find("DISP_OK"), std::string::npos);
}

TEST_F(Road, NoAnswerAndNoDefaultFileGivesTheInternalAnswer) {
  RoadApp& road = Start({}, Unreachable({{"Asincrono/PeticionTimeOut", "1"}}));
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
  RoadApp& road = Start(kFaultScenario, {{"Asincrono/PeticionTimeOut", "2"}});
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
  // The answer comes well after the facade has recorded its fallback.
  RoadApp& road = Start("[service]\ndelay_ms = 1500\n", {{"Asincrono/PeticionTimeOut", "0"}});
  auto answer = road.Single(road.Request("P1"));
  EXPECT_TRUE(answer->Get("DatosValidos").ToBool());
  EXPECT_EQ(Texts(answer->Get("m_colCodigoMotivosRechazo")), std::vector<std::string>{"SINRESPUESTA"});
  EXPECT_EQ(road.ErrorNumbers(), std::vector<std::int32_t>{53});
  EXPECT_EQ(road.MessageLog().find("Hemos encontrado el fichero"), std::string::npos);
  // The executor still answers, late: its answer goes aside.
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
  // The executor is still at work when the wait runs out (an executor that
  // has ended ends the wait at once).
  RoadApp& road = Start("[service]\ndelay_ms = 6000\n", {{"Asincrono/PeticionTimeOut", "3"}});
  auto facade = road.Facade();
  // Once the request is under way, an unmarked answer file appears.
  std::thread planter;
  facade->Advise([&](std::string_view event, std::span<platform::Variant>) {
    if (event != "AlIniciarSolicitudDispensacion") return;
    planter = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      fs::create_directories(road / "Recibidos");
      testsupport::WriteFile(road / "Recibidos/P1.xml.tmp", AnswerFileText("PLANTED", "R"));
      platform::SetAttr(road / "Recibidos/P1.xml.tmp", platform::attr::kArchive);
      fs::rename(road / "Recibidos/P1.xml.tmp", road / "Recibidos/P1.xml");
    });
  });
  auto answer = road.Single(road.Request("P1"));
  planter.join();
  EXPECT_TRUE(answer->Get("DatosValidos").ToBool());
  EXPECT_EQ(Texts(answer->Get("m_colCodigoAviso")), std::vector<std::string>{"PLANTED"});
  EXPECT_EQ(road.Events().back(), "AlTerminarSolicitudDispensacion(True,1)");
  const std::string log = road.MessageLog();
  // Seen during the wait and left there (seen again on a later look), taken by the last check.
  const std::string seen = "/Recibidos/P1 con los atributos 32";
  const std::size_t first = log.find(seen);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(log.find(seen, first + seen.size()), std::string::npos) << "taken at first sight";
  EXPECT_NE(log.find("CInterface.WaitResponse: dentro del if --> 32"), std::string::npos);
  // The slow answer is of no more use: a service that stops ends it, and the executor with it.
  road.Service().Stop();
}

TEST_F(Road, StaleAnswerOfTheSameIdentifierIsNeverReturned) {
  RoadApp& road = Start({}, Unreachable({{"Asincrono/PeticionTimeOut", "1"}}));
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
