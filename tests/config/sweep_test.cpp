// What killed processes leave in the exchange folders goes the next time a
// facade starts, each with a line in the message log: the lock file and the
// request of a caller killed with its executor, the answer of a caller
// killed while its executor went on, temporary files of stopped writers.
// What a live exchange holds stays: its lock, its request, its answer.
//
// The executor is held where it cannot yet have written its answer without
// any clock: the test keeps a shared lock on Interface.ini, which lets every
// reader through but stops the executor at its first counter update, after
// the service has answered and before the answer file is written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "helper_process.h"
#include "platform/automation.h"
#include "road_env.h"
#include "tests/support/test_names.h"

using namespace roadtest;
namespace fs = std::filesystem;

namespace {

constexpr const char* kScenario = "[service]\nok_code = DISP_OK\n";
// A wait no executor here outlasts, however busy the machine.
const IniChanges kKeepExchanged = {{"Asincrono/PeticionTimeOut", "600"}};
const IniChanges kDeleteExchanged = {{"Asincrono/PeticionTimeOut", "600"},
                                     {"Asincrono/EliminarXMLPeticion", "1"},
                                     {"Asincrono/EliminarXMLRespuesta", "1"}};
const std::string kCaller = VELMORA_BUILD_DIR "/tests/road/road_caller";

// A shared lock on the settings for the life of the object (see above).
class CountersHeld {
 public:
  explicit CountersHeld(const std::string& ini) : fd_(::open(ini.c_str(), O_RDONLY | O_CLOEXEC)) {
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(::flock(fd_, LOCK_SH), 0);
  }
  ~CountersHeld() { Release(); }
  void Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// A caller process dispensing `id` once, through the facade and its executor.
pid_t StartCaller(RoadApp& road, const std::string& id) {
  return testsupport::Spawn({kCaller, "1", id, "650671", road / "caller.txt"});
}

// Waits until the service has the request: the executor has sent it.
bool ServiceGotRequest(RoadApp& road) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (road.Service().Requests().empty()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

void Kill(pid_t caller) {
  ::kill(caller, SIGKILL);
  testsupport::WaitAll({caller});
}

struct Killed {
  const char* name;
  bool executorToo;     // else the executor goes on alone and writes its answer
  bool settingsDelete;  // EliminarXMLPeticion and EliminarXMLRespuesta
  std::vector<std::string> leftBehind;
  std::vector<std::string> leftAfterStart;
  // Said in the message log, each followed by the path of what went.
  std::vector<std::pair<std::string, std::string>> lines;
};
void PrintTo(const Killed& row, std::ostream* out) { *out << row.name; }

class Leftovers : public testing::TestWithParam<Killed> {};

}  // namespace

TEST_P(Leftovers, GoWhenTheNextFacadeStartsWithALineEach) {
  const Killed& row = GetParam();
  RoadApp road(kScenario, row.settingsDelete ? kDeleteExchanged : kKeepExchanged);
  CountersHeld counters(road / "Interface.ini");
  const pid_t caller = StartCaller(road, "K1");
  ASSERT_GT(caller, 0);
  ASSERT_TRUE(ServiceGotRequest(road)) << "the executor never sent the request";
  // The caller goes first: a caller that outlived its executor, however
  // briefly, would see it end and clean up after it as a live caller does.
  const std::vector<pid_t> executors = road.RunningExecutors();
  ASSERT_EQ(executors.size(), 1u);
  Kill(caller);
  if (row.executorToo) ::kill(executors.front(), SIGKILL);
  counters.Release();
  road.WaitForExecutors();
  // A writer stopped half-way, and one still at work.
  testsupport::WriteFile(road / ".velmora-Ab12Cd.tmp", "");
  testsupport::WriteFile(road / "Auditoria/.velmora-Held01.tmp", "");
  const int held = ::open((road / "Auditoria/.velmora-Held01.tmp").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  std::vector<std::string> present;
  for (const std::string& name : row.leftBehind) present.push_back(fs::exists(road / name) ? name : "missing " + name);
  EXPECT_EQ(present, row.leftBehind);
  road.Facade();
  for (const std::string& name : row.leftBehind) {
    const bool stays = std::find(row.leftAfterStart.begin(), row.leftAfterStart.end(), name) != row.leftAfterStart.end();
    EXPECT_EQ(fs::exists(road / name), stays) << name;
  }
  EXPECT_FALSE(fs::exists(road / ".velmora-Ab12Cd.tmp"));
  EXPECT_TRUE(fs::exists(road / "Auditoria/.velmora-Held01.tmp"));
  ::close(held);
  const std::string log = road.MessageLog();
  for (const auto& [said, name] : row.lines)
    EXPECT_NE(log.find("CFileAdmin.RemoveLeftovers: " + said + (road / name)), std::string::npos) << said << name;
  if (row.lines.empty()) {
    EXPECT_EQ(log.find("huérfana"), std::string::npos);
  }
  EXPECT_NE(log.find("se elimina el archivo temporal abandonado " + (road / ".velmora-Ab12Cd.tmp")),
            std::string::npos);

  // The identifier is free for the next request.
  road.Facade();
  EXPECT_TRUE(road.Single(road.Request("K1"))->Get("DispensacionRealizada").ToBool());
  EXPECT_EQ(road.Events().back(), "AlTerminarSolicitudDispensacion(True,1)");
}

INSTANTIATE_TEST_SUITE_P(
    Kills, Leftovers,
    testing::Values(Killed{"CallerAndExecutor",
                           true,
                           true,
                           {"Auditoria/.K1.lock", "Enviados/K1.xml"},
                           {},
                           {{"se elimina el archivo de bloqueo abandonado ", "Auditoria/.K1.lock"},
                            {"se elimina la petición huérfana ", "Enviados/K1.xml"}}},
                    Killed{"Caller",
                           false,
                           true,
                           {"Recibidos/K1.xml"},
                           {},
                           {{"se elimina la respuesta huérfana ", "Recibidos/K1.xml"}}},
                    // Exchanged files the settings keep are no leftovers.
                    Killed{"CallerKeepingExchangedFiles",
                           false,
                           false,
                           {"Recibidos/K1.xml", "Enviados/K1.xml"},
                           {"Recibidos/K1.xml", "Enviados/K1.xml"},
                           {}}),
    testsupport::NameBy<Killed>([](const Killed& row) { return std::string(row.name); }));

// A caller waiting for its answer holds its identifier: a facade that starts
// meanwhile leaves its lock, its request and its answer (planted where the
// executor puts it) alone, and the caller gets its answer.
TEST(LiveExchange, KeepsWhatItHoldsWhileAnotherFacadeStarts) {
  RoadApp road(kScenario, kDeleteExchanged);
  CountersHeld counters(road / "Interface.ini");
  const pid_t caller = StartCaller(road, "L1");
  ASSERT_GT(caller, 0);
  ASSERT_TRUE(ServiceGotRequest(road));
  testsupport::WriteFile(road / "Recibidos/L1.xml", AnswerFileText("", ""));
  ::chmod((road / "Recibidos/L1.xml").c_str(), 0600);

  road.Facade();
  for (const char* name : {"Auditoria/.L1.lock", "Enviados/L1.xml", "Recibidos/L1.xml"})
    EXPECT_TRUE(fs::exists(road / name)) << name;
  EXPECT_EQ(road.MessageLog().find("huérfana"), std::string::npos);
  EXPECT_EQ(road.MessageLog().find("bloqueo abandonado"), std::string::npos);

  counters.Release();
  EXPECT_EQ(testsupport::WaitAll({caller}), std::vector<int>{0});
  EXPECT_EQ(testsupport::ReadFile(road / "caller.txt"), "True True 1 DISP_OK\n");
  road.WaitForExecutors();
  for (const char* folder : {"Enviados", "Recibidos"}) EXPECT_EQ(road.FilesIn(folder), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(road / "Auditoria/.L1.lock"));
}

// Only the temporaries this system's writers make are swept: a file a person
// keeps beside them stays, however much its name looks like one.
TEST(Sweep, LeavesEveryFileThatIsNoTemporaryOfOurWriters) {
  RoadApp road(kScenario, kKeepExchanged);
  fs::create_directories(road / "Auditoria");
  const std::vector<std::string> kept{".Interface.ini.backup", "Auditoria/.notas.backup", ".Interface.ini.Ab12Cd",
                                      ".velmora-Ab12Cd.tmp.bak", ".velmora-Ab12C.tmp", "velmora-Ab12Cd.tmp",
                                      ".velmora-Ab-2Cd.tmp", "Auditoria/.velmora-Ab12Cd.tm"};
  for (const std::string& name : kept) testsupport::WriteFile(road / name, "guardado");
  testsupport::WriteFile(road / ".velmora-Zz09Yy.tmp", "");
  testsupport::WriteFile(road / "Auditoria/.velmora-Ab12Cd.tmp", "");

  road.Facade();
  for (const std::string& name : kept) EXPECT_EQ(testsupport::ReadFile(road / name), "guardado") << name;
  EXPECT_FALSE(fs::exists(road / ".velmora-Zz09Yy.tmp"));
  EXPECT_FALSE(fs::exists(road / "Auditoria/.velmora-Ab12Cd.tmp"));
  const std::string log = road.MessageLog();
  for (const std::string& name : kept) EXPECT_EQ(log.find((road / name) + "\r\n"), std::string::npos) << name;
}
