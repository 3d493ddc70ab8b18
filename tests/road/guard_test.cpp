// Requests refused before any file is written, and the executor program's
// own guard on its command line.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/automation.h"
#include "road_fixture.h"
#include "tests/support/test_names.h"

using namespace roadtest;
namespace fs = std::filesystem;

namespace {

// Expected twice below: as the text of error 32006 and, right after its number in brackets, in the
// message log.
const char* kIdText = "No se encuentra el identificador de la preescripción";

// The parameter is the bad identifier itself, so each one runs as a test of its own on a fresh
// fixture.
class BadIdentifier : public Road, public ::testing::WithParamInterface<std::string> {};

}  // namespace

// Sends the same bad identifier by the single and the batch call, then looks for traces of either:
// events, files in the exchange folders, requests at the service.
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
    // The list of errors grows across calls: the first 32006 is the single request's, the second
    // the batch's.
    EXPECT_EQ(road.ErrorNumbers(), (std::vector<std::int32_t>{32006, 32006}));
  }

  // Not even the start event is raised, unlike a request that fails later for want of its
  // executor.
  EXPECT_EQ(road.Events(), std::vector<std::string>{});
  for (const char* folder : {"Enviados", "Recibidos", "Auditoria", "Retrasados"})
    EXPECT_EQ(road.FilesIn(folder), std::vector<std::string>{}) << folder;
  EXPECT_TRUE(road.Service().Requests().empty());
  EXPECT_NE(road.MessageLog().find("CInterface.SolicitudDispensacion:(32006)" + std::string(kIdText)),
            std::string::npos);
}

// The identifier becomes a file name (P1 gives Recibidos/P1.xml) and a key in the audit, so
// separators and ".." could lead out of the folder, and brackets could be taken for a section
// header.
INSTANTIATE_TEST_SUITE_P(Road, BadIdentifier, ::testing::Values("P 1", "P\\1", "../P1", "P/1", "..", "P[1]"),
                         testsupport::NameBy<std::string>([](const std::string& id) { return id; }));

TEST_F(Road, DisabledFacadeRefusesEveryRequest) {
  // "abc" is no value the setting can be converted to: the facade starts disabled instead of
  // failing to start.
  RoadApp& road = Start(kScenario, {{"Configuracion/GuardarPeticionSOAP", "abc"}});
  auto facade = road.Facade();
  EXPECT_FALSE(facade->Get("Enabled").ToBool());
  auto single = road.Single(road.Request("P1"));
  EXPECT_FALSE(single->Get("DatosValidos").ToBool());
  EXPECT_EQ(road.ErrorNumbers(), (std::vector<std::int32_t>{13, 32001, 32005}));
  auto batch = road.Batch(road.List({road.Request("B1")}));
  EXPECT_FALSE(batch->Get("DatosValidos").ToBool());
  // 13 and 32001 appear once, from the start of the facade; each refused request then adds one
  // 32005 of its own.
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
  // The start event is out before the executor is found missing, but no end event follows: this
  // failure is reported to the caller, with no fallback answer.
  EXPECT_EQ(road.Events(), std::vector<std::string>{"AlIniciarSolicitudDispensacion(P1)"});
  EXPECT_EQ(road.Audit("P1", "PETICION_GENERADA"), "Si");
  // None of the marks srv, xml or int that an answered request leaves.
  EXPECT_EQ(road.Audit("P1", "RESPUESTA_GENERADA"), "");
}

TEST_F(Road, ExecutorProgramRefusesABadCommandLineWithoutTouchingAFile) {
  RoadApp& road = Start(kScenario);
  const std::string program = "'" + (road / "executor") + "'";
  // In turn: no argument, an empty identifier, a path, a space inside, an unknown second word, MD
  // given twice, and the key in lower case. Status 2 means the command line was refused; 1,
  // further down, that the exchange itself failed.
  for (const std::string args : {"", "IDPres=", "'IDPres=../Enviados/P1'", "'IDPres=P 1'", "IDPres=P1 XX",
                                 "IDPres=P1 MD MD", "idpres=P1"})
    EXPECT_EQ(testsupport::Run(program + " " + args), 2) << args;
  // Checked before the run with P9, which does write to the log.
  EXPECT_FALSE(fs::exists(road / "Interface.log"));
  for (const char* folder : {"Enviados", "Recibidos", "Auditoria", "Retrasados"})
    EXPECT_FALSE(fs::exists(road / folder)) << folder;
  // A good identifier without its request file: the sender fails with 32009.
  EXPECT_EQ(testsupport::Run(program + " IDPres=P9"), 1);
  EXPECT_NE(road.MessageLog().find("P9 CExecutor.SolicitudDispensacion:(32009)"), std::string::npos);
}

namespace {

// Who starts the facade: the test's own account, or an ordinary one (root
// passes every permission check, so the rule must hold without it too).
class FoundOpen : public Road, public ::testing::WithParamInterface<bool> {};

// Serves as user and group id alike; chown and setresuid take bare numbers, so no account of that
// number need exist.
constexpr uid_t kOrdinaryUser = 65534;

// Returns void because ASSERT_EQ can only be used in such a function. lchown changes a symbolic
// link itself, never the file it points to.
void GiveTree(const fs::path& root, uid_t user) {
  ASSERT_EQ(::chown(root.c_str(), user, user), 0);
  for (const auto& entry : fs::recursive_directory_iterator(root))
    ASSERT_EQ(::lchown(entry.path().c_str(), user, user), 0) << entry.path();
}

}  // namespace

// Exchange folders and audit files left open to others are closed as soon as
// a facade starts, before any request: not only once each is next made or
// written (a late answer may be days away), and with a line in the log.
TEST_P(FoundOpen, ExchangeFoldersAndAuditFilesAreClosedWhenAFacadeStarts) {
  const bool ordinary = GetParam();
  if (ordinary && ::geteuid() != 0) GTEST_SKIP() << "needs root to become another account";
  RoadApp& road = Start(kScenario);
  const std::vector<std::string> folders{"Enviados", "Recibidos", "Retrasados", "Auditoria"};
  for (const std::string& folder : folders) {
    fs::create_directories(road / folder);
    // Set explicitly, since the umask may have narrowed the mode at creation.
    fs::permissions(road / folder, fs::perms::all);
  }
  for (const char* file : {"Auditoria/audit.log", "Auditoria/.audit.log.idx"}) {
    testsupport::WriteFile(road / file, "[OLD]\r\nRESPUESTA_GENERADA=srv\r\n");
    fs::permissions(road / file, fs::perms(0666));
  }
  if (ordinary) {
    GiveTree(road.App().Path(), kOrdinaryUser);
    GiveTree(fs::path(road.App().Registry()).parent_path(), kOrdinaryUser);
    // A child takes on the other account because giving up all three ids cannot be undone, and the
    // test still needs root afterwards.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Groups go first: once the user id is dropped, the process may no longer change its group.
      if (::setresgid(kOrdinaryUser, kOrdinaryUser, kOrdinaryUser) != 0 ||
          ::setresuid(kOrdinaryUser, kOrdinaryUser, kOrdinaryUser) != 0)
        ::_exit(10);
      // No exception may leave the child, or it would carry on as a second copy of the test
      // program; _exit also skips the exit handlers and buffers inherited from the parent.
      try {
        platform::CreateObject("Interface.CInterface");
      } catch (...) {
        ::_exit(11);
      }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit status to read.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "10 set-uid, 11 the facade";
  } else {
    road.Facade();
  }
  const std::string log = road.MessageLog();
  for (const std::string& folder : folders) {
    // Opened as 0777 above, so 0700 shows that the facade took away the rights of group and others
    // and kept the owner's.
    EXPECT_EQ(testsupport::ModeOf(road / folder), 0700u) << folder;
    EXPECT_NE(log.find("restringidos al propietario: " + (road / folder)), std::string::npos) << folder;
  }
  for (const char* file : {"Auditoria/audit.log", "Auditoria/.audit.log.idx"}) {
    EXPECT_EQ(testsupport::ModeOf(road / file), 0600u) << file;
    EXPECT_NE(log.find("restringidos al propietario: " + (road / file)), std::string::npos) << file;
  }
  EXPECT_TRUE(road.Service().Requests().empty());
  // The parent never changed its own account, so geteuid() still names the one the test began
  // with.
  if (ordinary) GiveTree(road.App().Path(), ::geteuid());
}

INSTANTIATE_TEST_SUITE_P(Road, FoundOpen, ::testing::Bool(),
                         testsupport::NameBy<bool>([](bool ordinary) {
                           return ordinary ? std::string("OrdinaryUser") : std::string("Root");
                         }));
