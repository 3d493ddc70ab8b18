// One exchange per identifier: callers of one identifier in two processes, a
// retry while the first executor still runs, an executor that fails at once,
// an executor killed at random moments, and temporary files left by a write
// that never finished.
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <utime.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "helper_process.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "road_fixture.h"

using namespace roadtest;
namespace fs = std::filesystem;

namespace {

// Each product has its own warning, so an answer tells whose it is.
const char* kProducts = R"([service]
ok_code = DISP_OK

[product 111111]
warning = WA|Aviso del primero

[product 222222]
warning = WB|Aviso del segundo
)";

std::vector<std::string> Lines(const std::string& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Files whose names the platform gives to files being written.
std::vector<std::string> TemporaryFiles(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    if (name.starts_with(".velmora-") && name.ends_with(".tmp")) found.push_back(entry.path());
  }
  return found;
}

// The room of the listen queue of the TCP socket listening on 127.0.0.1:`port`,
// as the kernel reports it (what `ss -lt` shows as Send-Q).
std::optional<unsigned> ListenBacklog(int port) {
  struct Socket {
    int fd;
    ~Socket() {
      if (fd >= 0) ::close(fd);
    }
    int get() const { return fd; }
  } fd{::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)};
  if (fd.get() < 0) return std::nullopt;
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  message.request.sdiag_family = AF_INET;
  message.request.sdiag_protocol = IPPROTO_TCP;
  message.request.idiag_states = 1u << TCP_LISTEN;
  if (::send(fd.get(), &message, sizeof message, 0) != static_cast<ssize_t>(sizeof message)) return std::nullopt;
  std::optional<unsigned> backlog;
  alignas(nlmsghdr) char buffer[32768];
  for (;;) {
    ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
    if (n <= 0) return backlog;
    for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, static_cast<unsigned>(n)); h = NLMSG_NEXT(h, n)) {
      if (h->nlmsg_type == NLMSG_DONE || h->nlmsg_type == NLMSG_ERROR) return backlog;
      const auto* socket = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
      if (ntohs(socket->id.idiag_sport) == port) backlog = socket->idiag_wqueue;
    }
  }
}

}  // namespace

// Sixteen callers and more connect at once in these tests and the
// benchmarks, each with the description and the request on connections of
// their own: a queue too short for them drops a connection, whose caller then
// waits a second for its SYN to be sent again.
TEST_F(Road, TheServiceListensWithRoomForABurstOfCallers) {
  RoadApp& road = Start(kScenario);
  const std::optional<unsigned> backlog = ListenBacklog(road.Service().Port());
  ASSERT_TRUE(backlog.has_value()) << "no listening socket on the service's port";
  EXPECT_GE(*backlog, 32u);
}

TEST_F(Road, TwoCallersOfOneIdentifierEachGetTheirOwnAnswers) {
  RoadApp& road = Start(kProducts);
  const std::string caller = VELMORA_BUILD_DIR "/tests/road/road_caller";
  const std::string outA = road / "callerA.txt", outB = road / "callerB.txt";
  const std::vector<pid_t> pids{testsupport::Spawn({caller, "20", "SAME1", "111111", outA}),
                                testsupport::Spawn({caller, "20", "SAME1", "222222", outB})};
  EXPECT_EQ(testsupport::WaitAll(pids), (std::vector<int>{0, 0}));
  for (const auto& [file, own] : {std::pair{outA, "WA"}, std::pair{outB, "WB"}}) {
    const std::vector<std::string> lines = Lines(file);
    EXPECT_EQ(lines.size(), 20u) << file;
    for (const std::string& line : lines) EXPECT_EQ(line, std::string("True True 1 DISP_OK ") + own) << file;
  }
  road.WaitForExecutors();
  EXPECT_EQ(road.Service().Requests().size(), 40u);
  EXPECT_EQ(road.FilesIn("Retrasados"), std::vector<std::string>{});
  EXPECT_EQ(road.Audit("SAME1", "RESPUESTA_GENERADA"), "srv");
}

TEST_F(Road, RetryAfterTimeOutGetsItsOwnAnswerAndTheLateOneGoesAside) {
  // The first request goes to a service that holds its answer until the
  // retry waits for the identifier: the first wait runs out whatever the
  // machine's speed, and the retry finds the first executor still at work.
  std::string holding = kProducts;
  holding.replace(holding.find("ok_code"), 0, kHeldUntilStopped);
  testsupport::TestServiceProcess held(holding);
  RoadApp& road = Start(kProducts, {{"Configuracion/Servicio", held.WsdlUrl()}, {"Asincrono/PeticionTimeOut", "1"}});
  auto first = road.Single(road.Request("P1", "111111"));
  EXPECT_TRUE(first->Get("DatosValidos").ToBool());
  EXPECT_EQ(road.Events().back(), "AlTerminarSolicitudDispensacion(False,3)");

  // The pharmacist tries again at once, through a service that answers, with
  // time enough to wait for the first executor (which has read its settings
  // once its request is in the held service's hands).
  for (int look = 0; look < 24000 && held.Requests().empty(); ++look)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(held.Requests().size(), 1u) << "the first executor never reached its service";
  road.WriteIni({});
  road.Facade();
  bool released = false;
  FacadePump release([&] {
    if (!released) held.Stop();  // its answer goes out now, late
    released = true;
  });
  auto retry = road.Single(road.Request("P1", "222222"));
  EXPECT_TRUE(released) << "the retry never waited for the first executor";
  EXPECT_TRUE(retry->Get("DatosValidos").ToBool());
  EXPECT_TRUE(retry->Get("DispensacionRealizada").ToBool());
  EXPECT_EQ(Texts(retry->Get("m_colCodigoAviso")), (std::vector<std::string>{"DISP_OK", "WB"}));
  EXPECT_EQ(road.Events().back(), "AlTerminarSolicitudDispensacion(True,1)");

  road.WaitForExecutors();
  // The first request's answer came late and went aside; the retry's stays.
  EXPECT_EQ(road.FilesIn("Retrasados"), std::vector<std::string>{"P1.xml"});
  EXPECT_NE(testsupport::ReadFile(road / "Retrasados/P1.xml").find("WA"), std::string::npos);
  EXPECT_NE(testsupport::ReadFile(road / "Recibidos/P1.xml").find("WB"), std::string::npos);
  EXPECT_EQ(road.Audit("P1", "RESPUESTA_GENERADA"), "srv");
  EXPECT_EQ(road.Service().Requests().size(), 1u);
}

namespace {

// The descriptor of this process that names the same pipe as one of the
// executor's: the facade's end of the pipe its executor was handed (nothing
// else of ours reaches the executor). -1 when there is none.
int FacadeEndOfTheExecutorsPipe(pid_t executor) {
  std::set<fs::path> executorPipes;
  std::error_code ec;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(executor) + "/fd", ec)) {
    std::error_code linkError;
    const fs::path target = fs::read_symlink(fd.path(), linkError);
    if (!linkError && target.string().starts_with("pipe:")) executorPipes.insert(target);
  }
  for (const auto& fd : fs::directory_iterator("/proc/self/fd", ec)) {
    std::error_code linkError;
    if (executorPipes.contains(fs::read_symlink(fd.path(), linkError)) && !linkError)
      return std::stoi(fd.path().filename());
  }
  return -1;
}

// The facade's message pump, watching its wait pass by pass: once the
// executor has said it is done (or has ended), which the watch sees on the
// facade's own end of their pipe without reading it, a wait makes at most
// two more passes: the one under way and one after its next look at the
// pipe. Past that the wait went on without the executor; the watch then
// hands it an answer of its own, so that it ends at once rather than at its
// limit.
// With `killExecutor`, the watch kills the executor as soon as it has found
// its pipe: the executor then never says it is done, and only its end of the
// pipe closing can end the wait.
class ExecutorWatch {
 public:
  explicit ExecutorWatch(RoadApp& road, bool killExecutor = false)
      : road_(road), killExecutor_(killExecutor), pump_([this] { Pass(); }) {}
  bool SawThePipe() const { return pipe_ >= 0; }
  int PassesAfterTheExecutorWasDone() const { return passesAfterDone_; }

 private:
  void Pass() {
    if (pipe_ < 0) {
      const std::vector<pid_t> running = road_.RunningExecutors();
      if (running.size() == 1) pipe_ = FacadeEndOfTheExecutorsPipe(running.front());
      if (pipe_ < 0) return;
      if (killExecutor_) ::kill(running.front(), SIGKILL);
    }
    pollfd done{pipe_, POLLIN, 0};
    if (::poll(&done, 1, 0) <= 0 || ++passesAfterDone_ != 3) return;
    testsupport::WriteFile(road_ / "Recibidos/P1.xml.tmp", AnswerFileText("SIN_EJECUTOR", ""));
    platform::SetAttr(road_ / "Recibidos/P1.xml.tmp", platform::attr::kHidden);
    fs::rename(road_ / "Recibidos/P1.xml.tmp", road_ / "Recibidos/P1.xml");
  }

  RoadApp& road_;
  const bool killExecutor_;
  int pipe_ = -1;  // the facade's: watched, never read nor closed
  int passesAfterDone_ = 0;
  FacadePump pump_;
};

}  // namespace

TEST_F(Road, ServiceDownGivesTheFallbackOnceTheExecutorHasEnded) {
  // A limit far beyond any test's time: only the executor's end ends the wait.
  RoadApp& road = Start({}, {{"Configuracion/Servicio", "http://127.0.0.1:1/service?wsdl"},
                             {"Asincrono/PeticionTimeOut", "3600"}});
  road.Facade();
  ExecutorWatch watch(road);
  auto answer = road.Single(road.Request("P1"));
  EXPECT_TRUE(watch.SawThePipe());
  EXPECT_LE(watch.PassesAfterTheExecutorWasDone(), 2) << "the wait went on after the executor was done";
  EXPECT_TRUE(answer->Get("DatosValidos").ToBool());
  EXPECT_EQ(Texts(answer->Get("m_colCodigoMotivosRechazo")), std::vector<std::string>{"SINRESPUESTA"});
  EXPECT_EQ(road.Events().back(), "AlTerminarSolicitudDispensacion(False,3)");
  EXPECT_EQ(road.ErrorNumbers(), std::vector<std::int32_t>{53});
  EXPECT_EQ(road.Audit("P1", "RESPUESTA_GENERADA"), "int");
}

// An executor killed before it could say anything ends the wait as its end
// of the pipe closes. The watch bounds the wait itself: a facade that missed
// the end would wait for the hour the settings allow.
TEST_F(Road, KilledExecutorEndsTheWaitAsItsEndOfThePipeCloses) {
  RoadApp& road = Start(std::string("[service]\nok_code = DISP_OK\n") + kHeldUntilStopped,
                        {{"Asincrono/PeticionTimeOut", "3600"}});
  road.Facade();
  ExecutorWatch watch(road, true);
  auto answer = road.Single(road.Request("P1"));
  EXPECT_TRUE(watch.SawThePipe());
  EXPECT_LE(watch.PassesAfterTheExecutorWasDone(), 2) << "the wait went on after the executor had ended";
  EXPECT_TRUE(answer->Get("DatosValidos").ToBool());
  EXPECT_EQ(Texts(answer->Get("m_colCodigoMotivosRechazo")), std::vector<std::string>{"SINRESPUESTA"});
  EXPECT_EQ(road.Events().back(), "AlTerminarSolicitudDispensacion(False,3)");
  road.WaitForExecutors();
}

TEST_F(Road, KilledExecutorNeverLeavesAFileALaterRequestTakes) {
  RoadApp& road = Start(kProducts);
  std::mt19937 random(20240307);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int delayUs = std::uniform_int_distribution<int>(0, 40000)(random);
    auto facade = road.Facade();
    std::thread killer;
    facade->Advise([&](std::string_view event, std::span<platform::Variant>) {
      if (event != "AlIniciarSolicitudDispensacion") return;
      killer = std::thread([&, delayUs] {
        // The kill lands at a random moment of the executor's work: at its
        // start, mid-exchange, or while it writes its answer and counters.
        const auto moment = std::chrono::steady_clock::now() + std::chrono::microseconds(delayUs);
        std::this_thread::sleep_until(moment);
        std::vector<pid_t> pids = road.RunningExecutors();
        // Not started yet on a busy machine: look again now and then, never spinning.
        for (int look = 0; pids.empty() && look < 2000; ++look) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          pids = road.RunningExecutors();
        }
        for (pid_t pid : pids) ::kill(pid, SIGKILL);
      });
    });
    auto killed = road.Single(road.Request("K1", "111111"));
    killer.join();
    EXPECT_TRUE(killed->Get("DatosValidos").ToBool());
    road.WaitForExecutors();

    // The next request of the identifier gets its own answer, never a leftover.
    road.Facade();
    auto next = road.Single(road.Request("K1", "222222"));
    EXPECT_EQ(road.Events().back(), "AlTerminarSolicitudDispensacion(True,1)");
    EXPECT_EQ(Texts(next->Get("m_colCodigoAviso")), (std::vector<std::string>{"DISP_OK", "WB"}));
    road.WaitForExecutors();
  }
  EXPECT_EQ(TemporaryFiles(road.App().Path()), std::vector<std::string>{});
  EXPECT_EQ(road.FilesIn("Retrasados"), std::vector<std::string>{});
}

TEST_F(Road, TemporaryFilesOfAStoppedWriteAreRemovedOnceTheirWriterIsGone) {
  RoadApp& road = Start(kScenario);
  for (const char* folder : {"Auditoria", "Enviados", "Recibidos"}) fs::create_directories(road / folder);
  // Left by writers that were stopped, an hour ago or a moment ago: nobody holds them.
  const std::vector<std::string> abandoned{"Auditoria/.velmora-Ab12Cd.tmp", "Enviados/.velmora-Zz09Yy.tmp",
                                           "Recibidos/.velmora-q1w2e3.tmp", ".velmora-R4t5Y6.tmp",
                                           "Recibidos/.velmora-Now123.tmp", ".velmora-Now456.tmp"};
  for (const std::string& name : abandoned) testsupport::WriteFile(road / name, "");
  const timeval hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
  ASSERT_EQ(::utimes((road / abandoned[0]).c_str(), hourAgo), 0);
  // Ones being written right now by someone else, old or new, hold their lock and stay.
  std::vector<int> held;
  for (const char* name : {"Auditoria/.velmora-Fresh1.tmp", "Recibidos/.velmora-Held01.tmp"}) {
    testsupport::WriteFile(road / name, "");
    held.push_back(::open((road / name).c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(held.back(), LOCK_EX), 0);
  }
  ASSERT_EQ(::utimes((road / "Recibidos/.velmora-Held01.tmp").c_str(), hourAgo), 0);
  EXPECT_TRUE(road.Single(road.Request("P1"))->Get("DatosValidos").ToBool());
  road.WaitForExecutors();
  for (const std::string& name : abandoned) EXPECT_FALSE(fs::exists(road / name)) << name;
  EXPECT_TRUE(fs::exists(road / "Auditoria/.velmora-Fresh1.tmp"));
  EXPECT_TRUE(fs::exists(road / "Recibidos/.velmora-Held01.tmp"));
  for (int fd : held) ::close(fd);
}

TEST_F(Road, AnIdentifierStillInUseIsNeitherTouchedNorSentAndGetsTheFallback) {
  RoadApp& road = Start(kScenario, {{"Asincrono/PeticionTimeOut", "1"}});
  fs::create_directories(road / "Auditoria");
  // Another exchange of P1 holds the identifier the whole time.
  const int held = ::open((road / "Auditoria/.P1.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  auto answer = road.Single(road.Request("P1"));
  EXPECT_TRUE(answer->Get("DatosValidos").ToBool());
  EXPECT_EQ(Texts(answer->Get("m_colCodigoMotivosRechazo")), std::vector<std::string>{"SINRESPUESTA"});
  EXPECT_EQ(road.Events(), std::vector<std::string>{"AlTerminarSolicitudDispensacion(False,3)"});
  EXPECT_EQ(road.FilesIn("Enviados"), std::vector<std::string>{});
  EXPECT_EQ(road.Audit("P1", "FECHA_ENVIO"), "<none>");
  EXPECT_TRUE(road.Service().Requests().empty());
  EXPECT_NE(road.MessageLog().find("Otra solicitud con el identificador P1 sigue en curso"), std::string::npos);

  ::close(held);
  // Once the identifier is free the request goes out; a limit of one second
  // is too short for an executor started under the sanitizers on a busy machine.
  ASSERT_TRUE(platform::WriteProfileString(road / "Interface.ini", "Asincrono", "PeticionTimeOut", "30"));
  road.Facade();
  EXPECT_TRUE(road.Single(road.Request("P1"))->Get("DispensacionRealizada").ToBool());
  EXPECT_EQ(road.Events().back(), "AlTerminarSolicitudDispensacion(True,1)");
}
