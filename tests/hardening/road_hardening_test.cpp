// Another local user and a hostile service against the dispensing road and
// the query: modes of every file and folder the system makes, links planted
// where it writes, a forged answer file, an oversize answer, identifiers
// that try to forge log lines, and a pharmacy whose only way out is a proxy.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/collection.h"
#include "platform/soap/client.h"
#include "road_env.h"
#include "tinyproxy_process.h"

using namespace roadtest;
namespace fs = std::filesystem;

namespace {

constexpr const char* kScenario = R"([service]
ok_code = DISP_OK
[dispensing P-REJ]
rejection = R01|Receta caducada
[patient 1111]
prescription = 20240001;20240301;650671;2;0;0
)";

mode_t LinkFreeMode(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

platform::ObjectRef Query(const std::string& tis = "1111") {
  platform::ObjectRef argument = platform::CreateObject("Initiator.CArgument");
  argument->Put("Usuario", platform::Variant("farm01"));
  argument->Put("Password", platform::Variant("s3cr3t"));
  argument->Put("TIS", platform::Variant(tis));
  return platform::CreateObject("Initiator.CInitiator")->Call("RecuperarPrescripciones", argument).ToObject();
}

class UmaskScope {
 public:
  explicit UmaskScope(mode_t mask) : previous_(::umask(mask)) {}
  ~UmaskScope() { ::umask(previous_); }

 private:
  mode_t previous_;
};

// ---- modes -----------------------------------------------------------------

class ModesUnderUmask : public testing::TestWithParam<mode_t> {};

TEST_P(ModesUnderUmask, EverythingThatHoldsDataIsTheOwnersAlone) {
  EXPECT_EQ(testsupport::ModeOf(std::string(VELMORA_APP_DIR) + "/Interface.ini"), 0600u) << "as installed";
  UmaskScope mask(GetParam());
  RoadApp road(kScenario, {{"MensajeSOAP/Enviados", "0"}});
  fs::permissions(road / "Interface.ini", fs::perms::all);  // opened up by hand since
  ASSERT_TRUE(road.Single(road.Request("P1"))->Get("DatosValidos").ToBool());
  ASSERT_TRUE(road.Batch(road.List({road.Request("B1")}))->Get("DatosValidos").ToBool());
  ASSERT_TRUE(Query()->Get("DatosValidos").ToBool());
  road.WaitForExecutors();

  std::vector<std::string> checked;
  for (const auto& entry : fs::recursive_directory_iterator(road.App().Path())) {
    const std::string name = fs::relative(entry.path(), road.App().Path()).string();
    const mode_t mode = LinkFreeMode(entry.path());
    if (S_ISDIR(mode)) {
      EXPECT_EQ(mode & 07777, 0700u) << name;
      checked.push_back(name);
    } else if (name.ends_with(".xml") || name.ends_with(".log") || name.ends_with(".txt") || name.ends_with(".ini")) {
      EXPECT_EQ(mode & 0066, 0u) << name << " mode " << std::oct << (mode & 07777);
      checked.push_back(name);
    }
  }
  for (const char* must : {"Interface.ini", "Interface.log", "Interface.txt", "Initiator.log", "Enviados",
                           "Recibidos", "Auditoria", "Auditoria/audit.log", "Enviados/P1.xml", "Recibidos/P1.xml"})
    EXPECT_NE(std::find(checked.begin(), checked.end(), must), checked.end()) << must;
  EXPECT_NE(road.MessageLog().find("restringidos al propietario: " + (road / "Interface.ini")), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Umask, ModesUnderUmask, testing::Values(mode_t{000}, mode_t{022}),
                         [](const testing::TestParamInfo<mode_t>& info) {
                           return info.param == 0 ? std::string("Umask000") : std::string("Umask022");
                         });

TEST(OwnerOnlyFolders, AnOpenExchangeFolderIsTightenedAndSaid) {
  RoadApp road(kScenario);
  fs::create_directory(road / "Recibidos");
  fs::permissions(road / "Recibidos", fs::perms::all);
  ASSERT_TRUE(road.Single(road.Request("P1"))->Get("DatosValidos").ToBool());
  EXPECT_EQ(testsupport::ModeOf(road / "Recibidos"), 0700u);
  EXPECT_NE(road.MessageLog().find("restringidos al propietario: " + (road / "Recibidos")), std::string::npos);
}

// ---- links -----------------------------------------------------------------

// A file outside the app folder that a planted link points at; it must come
// out of a whole dispensing exactly as it went in.
struct Precious {
  explicit Precious(const std::string& folder) : path(folder + "/precious") {
    testsupport::WriteFile(path, "do not touch\n");
    ::chmod(path.c_str(), 0400);
  }
  bool Untouched() const {
    return testsupport::ReadFile(path) == "do not touch\n" && testsupport::ModeOf(path) == 0400u;
  }
  std::string path;
};

struct LinkPlace {
  const char* name;
  const char* where;   // relative to the app folder
  bool folder;         // a link in place of an exchange folder (to a folder holding the precious file)
};

class PlantedLink : public testing::TestWithParam<LinkPlace> {};

TEST_P(PlantedLink, IsNeverFollowed) {
  const LinkPlace& place = GetParam();
  testsupport::TempFolder outside;
  Precious precious(outside.Path());
  RoadApp road(kScenario, {{"Asincrono/EliminarXMLPeticion", "1"}, {"Asincrono/EliminarXMLRespuesta", "1"}});
  const std::string at = road / place.where;
  fs::create_directories(fs::path(at).parent_path());
  fs::create_symlink(place.folder ? outside.Path() : precious.path, at);

  road.Single(road.Request("P1"));
  road.Batch(road.List({road.Request("B1")}));
  road.WaitForExecutors();
  EXPECT_TRUE(precious.Untouched());
  EXPECT_EQ(std::distance(fs::directory_iterator(outside.Path()), {}), 1) << "nothing new beside the target";
}

INSTANTIATE_TEST_SUITE_P(
    Places, PlantedLink,
    testing::Values(LinkPlace{"MessageLog", "Interface.log", false}, LinkPlace{"TraceLog", "Interface.txt", false},
                    LinkPlace{"AuditFile", "Auditoria/audit.log", false},
                    LinkPlace{"RequestFile", "Enviados/P1.xml", false},
                    LinkPlace{"AnswerFile", "Recibidos/P1.xml", false},
                    LinkPlace{"BatchAnswerFile", "Recibidos/MD__B1.xml", false},
                    LinkPlace{"LateAnswerFile", "Retrasados/P1.xml", false},
                    LinkPlace{"SentFolder", "Enviados", true}, LinkPlace{"ReceivedFolder", "Recibidos", true},
                    LinkPlace{"AuditFolder", "Auditoria", true}),
    [](const testing::TestParamInfo<LinkPlace>& info) { return std::string(info.param.name); });

TEST(PlantedLinkInSettings, TheCountersNeverWriteThroughIt) {
  testsupport::TempFolder outside;
  RoadApp road(kScenario, {{"MensajeSOAP/Enviados", "0"}});
  const std::string target = outside / "Interface.ini";
  fs::copy_file(road / "Interface.ini", target);
  fs::remove(road / "Interface.ini");
  fs::create_symlink(target, road / "Interface.ini");
  const std::string before = testsupport::ReadFile(target);
  road.Single(road.Request("P1"));
  road.WaitForExecutors();
  EXPECT_EQ(testsupport::ReadFile(target), before);
  EXPECT_TRUE(fs::is_symlink(road / "Interface.ini"));
}

TEST(PlantedLinkInQuery, TheQueryLogIsNeverWrittenThrough) {
  testsupport::TempFolder outside;
  Precious precious(outside.Path());
  RoadApp road(kScenario);
  fs::create_symlink(precious.path, road / "Initiator.log");
  EXPECT_TRUE(Query()->Get("DatosValidos").ToBool());
  EXPECT_TRUE(precious.Untouched());
}

// ---- forged answers ---------------------------------------------------------

// Another user drops an "accepted" answer into Recibidos/ while the facade
// waits and the service only answers with a fault: it is not taken.
TEST(ForgedAnswer, AFileOfAnotherUserIsNotTaken) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the forged file to another user";
  // The service holds its fault until the forged file is in place.
  RoadApp road("[service]\nfault = Servicio caido\n" + kHeldUntilStopped);
  road.Facade();
  bool forged = false;
  // Runs on every pass of the facade's wait, which begins past its clean-up
  // of earlier answers: once the request is in the service's hands, the
  // forged file appears, and then the service gives its fault.
  FacadePump forger([&] {
    if (forged || road.Service().Requests().empty()) return;
    const std::string forgedFile = road / "Recibidos/P1.xml";
    testsupport::WriteFile(forgedFile + ".tmp", AnswerFileText("DISP_OK", ""));
    ::chown((forgedFile + ".tmp").c_str(), 54321, 54321);
    ::chmod((forgedFile + ".tmp").c_str(), 0601);  // Hidden: the completion mark
    fs::rename(forgedFile + ".tmp", forgedFile);
    forged = true;
    road.Service().Stop();
  });
  auto answer = road.Single(road.Request("P1"));
  ASSERT_TRUE(forged) << "the wait ended before the request reached the service";
  EXPECT_FALSE(answer->Get("DispensacionRealizada").ToBool());
  EXPECT_EQ(Texts(answer->Get("m_colCodigoAviso")), std::vector<std::string>{"DEF_AVISO"}) << "the internal answer";
  EXPECT_EQ(road.Audit("P1", "RESPUESTA_GENERADA"), "int");
  EXPECT_NE(road.MessageLog().find("no es un archivo propio"), std::string::npos);
}

// ---- bounded answers --------------------------------------------------------

TEST(OversizeAnswer, IsRefusedBeforeAnythingIsParsed) {
  RoadApp road(std::string(kScenario) + "[patient 9999]\noversize_mb = 48\n[dispensing P-BIG]\noversize_mb = 48\n");
  ASSERT_TRUE(Query()->Get("DatosValidos").ToBool());  // modules and libraries loaded
  rusage before {};
  ::getrusage(RUSAGE_SELF, &before);
  platform::ObjectRef result = Query("9999");
  rusage after {};
  ::getrusage(RUSAGE_SELF, &after);
  EXPECT_FALSE(result->Get("DatosValidos").ToBool());
  // Reading stopped at the limit and nothing was parsed: the peak grew by at
  // most what the limit's bytes take, far below the answer's own 48 MiB.
#ifndef __SANITIZE_ADDRESS__  // the sanitizer's shadow and quarantine inflate every figure
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 2 * static_cast<long>(platform::soap::kMaxAnswerBytes >> 10)) << "kB";
#endif
  EXPECT_NE(testsupport::ReadFile(road / "Initiator.log").find("demasiado grande"), std::string::npos);

  // The dispensing too: the executor refuses it and the facade falls back.
  auto answer = road.Single(road.Request("P-BIG"));
  road.WaitForExecutors();
  EXPECT_FALSE(answer->Get("DispensacionRealizada").ToBool()) << road.MessageLog();
  EXPECT_NE(road.MessageLog().find("demasiado grande"), std::string::npos);
}

// ---- identifiers and log lines ---------------------------------------------

TEST(LogLines, AnIdentifierWithALineEndForgesNoLine) {
  RoadApp road(kScenario);
  const std::string forged = "X\r\n2020/01/01 00:00:00 CInterface.SolicitudDispensacion:Dispensación aceptada";
  auto answer = road.Single(road.Request(forged));
  EXPECT_FALSE(answer->Get("DatosValidos").ToBool());
  EXPECT_EQ(road.ErrorNumbers(), std::vector<std::int32_t>{32006});
  const std::string log = road.MessageLog() + testsupport::ReadFile(road / "Interface.txt");
  EXPECT_EQ(log.find("\n2020/01/01"), std::string::npos);
  EXPECT_EQ(log.find("Dispensación aceptada"), std::string::npos) << "a refused identifier is not logged";

}

TEST(Identifiers, OneOf101CharactersIsRefused) {
  RoadApp road(kScenario);
  auto answer = road.Single(road.Request(std::string(101, 'A')));
  EXPECT_FALSE(answer->Get("DatosValidos").ToBool());
  EXPECT_EQ(road.ErrorNumbers(), std::vector<std::int32_t>{32006});
  EXPECT_EQ(road.FilesIn("Enviados"), std::vector<std::string>{});
  EXPECT_EQ(road.Audit(std::string(101, 'A'), "FECHA_ENVIO"), "<none>");
}

// ---- the proxy --------------------------------------------------------------

TEST(Proxy, CarriesTheDescriptionAndTheCalls) {
  testsupport::TinyproxyProcess proxy("farmacia", kProxyPassword);
  RoadApp road(kScenario, {{"Proxy/UtilizarProxy", "1"},
                           {"Proxy/UsarProxy", "1"},
                           {"Proxy/Servidor", "127.0.0.1"},
                           {"Proxy/Puerto", std::to_string(proxy.Port())}});
  ASSERT_TRUE(Query()->Get("DatosValidos").ToBool());
  ASSERT_TRUE(road.Single(road.Request("P1"))->Get("DispensacionRealizada").ToBool());
  road.WaitForExecutors();
  const std::string log = proxy.Log();
  std::size_t gets = 0, posts = 0;
  for (std::size_t at = log.find("Request (file descriptor"); at != std::string::npos;
       at = log.find("Request (file descriptor", at + 1)) {
    const std::string line = log.substr(at, log.find('\n', at) - at);
    if (!line.ends_with("HTTP/1.1")) continue;  // each request is logged again as forwarded
    if (line.find("GET ") != std::string::npos && line.find("/service") != std::string::npos) ++gets;
    if (line.find("POST ") != std::string::npos && line.find("/service") != std::string::npos) ++posts;
  }
  EXPECT_EQ(gets, 2u) << log;   // the query's and the executor's description
  EXPECT_EQ(posts, 2u) << log;  // the query and the dispensing
}

}  // namespace
