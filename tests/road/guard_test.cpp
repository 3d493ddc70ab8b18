// Requests refused before any file is written, and the executor program's
// own guard on its command line.
#include <filesystem>

#include "road_fixture.h"
#include "tests/support/test_names.h"

using namespace roadtest;
namespace fs = std::filesystem;

namespace {

const char* kIdText = "No se encuentra el identificador de la preescripción";

class BadIdentifier : public Road, public ::testing::WithParamInterface<std::string> {};

}  // namespace

TEST_P(BadIdentifier, FailsWith32006AndWritesNoFile) {
  RoadApp& road = Start(kScenario);
  auto single = road.Single(road.Request(GetParam()));
  EXPECT_FALSE(single->Get("DatosValidos").ToBool());
  EXPECT_EQ(Texts(single->Get("m_colCodigoMotivosRechazo")), std::vector<std::string>{"errorInterface2.1"});
  EXPECT_EQ(road.ErrorNumbers(), std::vector<std::int32_t>{32006});
  EXPECT_EQ(road.ErrorText(32006), kIdText);

  if (GetParam() != "..") {  // "MD__.." names a plain file
    auto batch = road.Batch(road.List({road.Request(GetParam())}));
    EXPECT_FALSE(batch->Get("DatosValidos").ToBool());
    EXPECT_EQ(road.ErrorNumbers(), (std::vector<std::int32_t>{32006, 32006}));
  }

  EXPECT_EQ(road.Events(), std::vector<std::string>{});
  for (const char* folder : {"Enviados", "Recibidos", "Auditoria", "Retrasados"})
    EXPECT_EQ(road.FilesIn(folder), std::vector<std::string>{}) << folder;
  EXPECT_TRUE(road.Service().Requests().empty());
  EXPECT_NE(road.MessageLog().find("CInterface.SolicitudDispensacion:(32006)" + std::string(kIdText)),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Road, BadIdentifier, ::testing::Values("P 1", "P\\1", "../P1", "P/1", "..", "P[1]"),
                         testsupport::NameBy<std::string>([](const std::string& id) { return id; }));

TEST_F(Road, DisabledFacadeRefusesEveryRequest) {
  RoadApp& road = Start(kScenario, {{"Configuracion/GuardarPeticionSOAP", "abc"}});
  auto facade = road.Facade();
  EXPECT_FALSE(facade->Get("Enabled").ToBool());
  auto single = road.Single(road.Request("P1"));
  EXPECT_FALSE(single->Get("DatosValidos").ToBool());
  EXPECT_EQ(road.ErrorNumbers(), (std::vector<std::int32_t>{13, 32001, 32005}));
  auto batch = road.Batch(road.List({road.Request("B1")}));
  EXPECT_FALSE(batch->Get("DatosValidos").ToBool());
  EXPECT_EQ(road.ErrorNumbers(), (std::vector<std::int32_t>{13, 32001, 32005, 32005}));
  EXPECT_EQ(road.FilesIn("Enviados"), std::vector<std::string>{});
  EXPECT_TRUE(road.Service().Requests().empty());
}

TEST_F(Road, MissingExecutorIs53WithItsOwnText) {
  RoadApp& road = Start(kScenario);
  fs::remove(road / "executor");
  auto answer = road.Single(road.Request("P1"));
  EXPECT_FALSE(answer->Get("DatosValidos").ToBool());
  EXPECT_EQ(road.ErrorNumbers(), std::vector<std::int32_t>{53});
  EXPECT_EQ(road.ErrorText(53), "No se ha encontrado el archivo executor");
  EXPECT_EQ(road.Events(), std::vector<std::string>{"AlIniciarSolicitudDispensacion(P1)"});
  EXPECT_EQ(road.Audit("P1", "PETICION_GENERADA"), "Si");
  EXPECT_EQ(road.Audit("P1", "RESPUESTA_GENERADA"), "");
}

TEST_F(Road, ExecutorProgramRefusesABadCommandLineWithoutTouchingAFile) {
  RoadApp& road = Start(kScenario);
  const std::string program = "'" + (road / "executor") + "'";
  for (const std::string args : {"", "IDPres=", "'IDPres=../Enviados/P1'", "'IDPres=P 1'", "IDPres=P1 XX",
                                 "IDPres=P1 MD MD", "idpres=P1"})
    EXPECT_EQ(testsupport::Run(program + " " + args), 2) << args;
  EXPECT_FALSE(fs::exists(road / "Interface.log"));
  for (const char* folder : {"Enviados", "Recibidos", "Auditoria", "Retrasados"})
    EXPECT_FALSE(fs::exists(road / folder)) << folder;
  // A good identifier without its request file: the sender fails with 32009.
  EXPECT_EQ(testsupport::Run(program + " IDPres=P9"), 1);
  EXPECT_NE(road.MessageLog().find("P9 CExecutor.SolicitudDispensacion:(32009)"), std::string::npos);
}
