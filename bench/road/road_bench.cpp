// The dispensing road, each row side by side with a baseline doing the same
// work in one run (run with --benchmark_enable_random_interleaving=true, so
// the repetitions of the rows take turns and a drift of the machine's load
// falls on every row alike):
//  - one single dispensing round trip (facade -> executor -> test service ->
//    answer) against one bare curl process doing the same WSDL GET and SOAP
//    POST as two separate requests, each on its own connection; a curl that
//    keeps one connection for both is shown too. One call per repetition,
//    so the median and p90 are those of single calls;
//  - the round trip with 100,000 earlier records in the audit file against
//    the same with a file holding one record, for a new identifier, the same
//    identifier again, and the oldest record's identifier again;
//  - the audit writes of one dispensing alone, in the same three kinds;
//  - a write and a read among 20,000 audit records right after a stop tore
//    the file's tail, against the same with no torn tail;
//  - fifteen callers dispensing new identifiers at once, with and without a
//    sixteenth caller that retries the oldest record all the while;
//  - the executor's start (up to its first failure: a request file that does
//    not exist) against a bare start of the same program (a refused command
//    line) and against a program that only loads Interface.so;
//  - a wait that runs out against a thread that only wakes as often for as
//    long.
// Real time is what the caller waits; the CPU time Google Benchmark reports is
// the caller's thread only, so it shows what the wait costs.
//
// Everything the run makes lives in one scratch folder and one process
// group, which a small supervisor removes and ends when the run is over,
// also when it is interrupted (SIGINT, SIGTERM) or crashes.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "helper_process.h"
#include "killed_writer.h"
#include "platform/profile_section.h"
#include "road_env.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using roadtest::RoadApp;

// The exchanged files are deleted after each answer, as an installation
// normally does, and only the message log is on.
const roadtest::IniChanges kInstalled{{"Asincrono/EliminarXMLPeticion", "1"},
                                      {"Asincrono/EliminarXMLRespuesta", "1"},
                                      {"Configuracion/GenerarTrace", "0"},
                                      {"Configuracion/TamanioMaximoLog", "1048576"}};

RoadApp& Road() {
  static RoadApp road({}, kInstalled);
  return road;
}

std::string EarlierRecord(int i) {
  return "[OLD" + std::to_string(i) + "]\r\nFECHA_ENVIO=23/01/02 10:11:12\r\nPETICION_GENERADA=Si\r\n"
         "MENSAJE_ENVIADO=Si\r\nMENSAJE_RECIBIDO=Si\r\nRESPUESTA_GENERADA=srv\r\nTEXTO_RESPUESTA=\r\n";
}

std::string EarlierRecords(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += EarlierRecord(i);
  return text;
}

// An app folder whose audit file holds `records` earlier records, OLD0 the
// oldest; the baseline holds one, so that its oldest record exists too.
RoadApp& AuditedRoad(bool aged) {
  auto make = [](int records) {
    auto app = std::make_unique<RoadApp>(std::string{}, kInstalled);
    fs::create_directories(*app / "Auditoria");
    testsupport::WriteFile(*app / "Auditoria/audit.log", EarlierRecords(records));
    fs::permissions(*app / "Auditoria/audit.log", fs::perms::owner_read | fs::perms::owner_write);
    return app;
  };
  static std::unique_ptr<RoadApp> one = make(1), many = make(100000);
  return aged ? *many : *one;
}

// Runs a program to its end; its exit status, -1 when it did not exit. With
// `cpuSeconds`, the program's user and system time is added to it.
int RunToEnd(const std::vector<std::string>& args, double* cpuSeconds = nullptr) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (cpuSeconds != nullptr)
    *cpuSeconds += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts `args` once per iteration, expecting `exitStatus`; beside the real
// time, "child_cpu_ms" is the program's own CPU per start.
void StartEachIteration(benchmark::State& state, const std::vector<std::string>& args, int exitStatus) {
  double cpu = 0;
  for (auto _ : state)
    if (RunToEnd(args, &cpu) != exitStatus) return state.SkipWithError("unexpected exit");
  state.counters["child_cpu_ms"] = benchmark::Counter(cpu * 1e3, benchmark::Counter::kAvgIterations);
}

bool DispenseOnce(RoadApp& road, const std::string& id) {
  auto facade = road.Facade();  // a new facade per operation, as callers do
  auto answer = facade->Call("SolicitudDispensacion", road.Request(id)).ToObject();
  return answer->Get("DatosValidos").ToBool() && answer->Get("DispensacionRealizada").ToBool();
}

// Each dispensing has its own prescription identifier, as at the counter,
// unless `sameId` names the one to dispense again.
void Dispense(benchmark::State& state, RoadApp& road, const std::string& prefix, const std::string& sameId = {}) {
  static int n = 0;  // across the runs Google Benchmark makes of a row
  road.WaitForExecutors();
  for (auto _ : state) {
    if (!DispenseOnce(road, sameId.empty() ? prefix + std::to_string(++n) : sameId)) {
      state.SkipWithError("the round trip did not dispense");
      break;
    }
  }
}

double Percentile90(const std::vector<double>& v) {
  std::vector<double> sorted = v;
  std::sort(sorted.begin(), sorted.end());
  return sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, sorted.size() * 9 / 10)];
}

// One call per repetition: the median and p90 over repetitions are those of single calls.
void SingleCalls(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(150)->ComputeStatistics("p90", Percentile90);
}

void FacadeRoundTrip(benchmark::State& state) { Dispense(state, Road(), "RT"); }
BENCHMARK(FacadeRoundTrip)->Apply(SingleCalls);

// The same exchange with nothing but curl: the WSDL GET, then the POST of the
// very body and SOAPAction the executor sent.
std::vector<std::string> CurlArgs(bool separateConnections) {
  RoadApp& road = Road();
  auto facade = road.Facade();
  facade->Call("SolicitudDispensacion", road.Request("BENCH0"));
  const auto wire = road.Service().Requests();
  if (wire.empty()) return {};
  const std::string bodyFile = road / "request-body.xml";
  testsupport::WriteFile(bodyFile, wire.back().body);
  std::vector<std::string> args{"/usr/bin/curl", "-sf", "-o", "/dev/null"};
  if (separateConnections) args.insert(args.end(), {"-H", "Connection: close"});
  args.insert(args.end(), {road.Service().WsdlUrl(), "--next", "-sf", "-o", "/dev/null"});
  if (separateConnections) args.insert(args.end(), {"-H", "Connection: close"});
  args.insert(args.end(), {"-H", "Content-Type: text/xml; charset=utf-8", "-H",
                           "SOAPAction: " + wire.back().Header("SOAPAction"), "--data-binary", "@" + bodyFile,
                           road.Service().Endpoint()});
  return args;
}

void CurlGetAndPost(benchmark::State& state, bool separateConnections) {
  static const std::vector<std::string> args[2] = {CurlArgs(false), CurlArgs(true)};
  const auto& chosen = args[separateConnections ? 1 : 0];
  if (chosen.empty()) return state.SkipWithError("no request recorded");
  for (auto _ : state)
    if (RunToEnd(chosen) != 0) return state.SkipWithError("curl failed");
}
void CurlGetAndPostSeparately(benchmark::State& state) { CurlGetAndPost(state, true); }
BENCHMARK(CurlGetAndPostSeparately)->Apply(SingleCalls);
void CurlGetAndPostKeptAlive(benchmark::State& state) { CurlGetAndPost(state, false); }
BENCHMARK(CurlGetAndPostKeptAlive)->Apply(SingleCalls);

enum AuditKind { kNewIdentifier, kRetry, kRetryOfTheOldest };
const char* const kKindNames[] = {"new", "retry", "oldest"};

// The round trip against an audit file of one record (aged:0) or of 100,000 (aged:1).
void AuditRoundTrip(benchmark::State& state) {
  const bool aged = state.range(0) != 0;
  const auto kind = static_cast<AuditKind>(state.range(1));
  RoadApp& road = AuditedRoad(aged);
  road.WaitForExecutors();
  static bool warm[2] = {false, false};
  if (!warm[aged]) {  // the index is built once, and the retried identifier has its record
    warm[aged] = DispenseOnce(road, "AGAIN");
    road.WaitForExecutors();
  }
  const std::string prefix = aged ? "AG" : "EA";
  switch (kind) {
    case kNewIdentifier: Dispense(state, road, prefix); break;
    case kRetry: Dispense(state, road, prefix, "AGAIN"); break;
    case kRetryOfTheOldest: Dispense(state, road, prefix, "OLD0"); break;
  }
}
BENCHMARK(AuditRoundTrip)
    ->ArgNames({"aged", "kind"})
    ->ArgsProduct({{0, 1}, {kNewIdentifier, kRetry, kRetryOfTheOldest}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(4)
    ->Repetitions(15);

// The keys of a record's header, as the facade writes them.
const platform::ProfileKeys kHeaderKeys{{"FECHA_ENVIO", "26/12/17 15:00:00"}, {"PETICION_GENERADA", "No"},
                                        {"MENSAJE_ENVIADO", "No"},              {"MENSAJE_RECIBIDO", "No"},
                                        {"RESPUESTA_GENERADA", ""},             {"TEXTO_RESPUESTA", ""}};

// The audit trail's writes and read of one dispensing, alone, as the facade
// and the executor make them: the header, the three marks, the late-answer
// read and the answer's source.
void AuditWritesOfOneDispensing(benchmark::State& state) {
  const bool aged = state.range(0) != 0;
  const auto kind = static_cast<AuditKind>(state.range(1));
  static const std::string folder = testsupport::MakeScratchFolder("bench-audit").string();
  const std::string file = folder + (aged ? "/aged.log" : "/one.log");
  static bool made[2] = {false, false};
  if (!made[aged]) {
    testsupport::WriteFile(file, EarlierRecords(aged ? 100000 : 1));
    platform::WriteProfileSection(file, "AGAIN", {{"FECHA_ENVIO", "x"}});
    made[aged] = true;
  }
  static int n = 0;
  for (auto _ : state) {
    std::string id = kind == kRetry ? "AGAIN" : kind == kRetryOfTheOldest ? "OLD0" : "N";
    if (kind == kNewIdentifier) id += std::to_string(++n);
    bool ok = platform::WriteProfileSection(file, id, kHeaderKeys);
    for (const char* mark : {"PETICION_GENERADA", "MENSAJE_ENVIADO", "MENSAJE_RECIBIDO"})
      ok &= platform::WriteProfileSection(file, id, {{mark, "Si"}});
    benchmark::DoNotOptimize(platform::GetProfileSectionString(file, id, "RESPUESTA_GENERADA"));
    ok &= platform::WriteProfileSection(file, id, {{"RESPUESTA_GENERADA", "srv"}});
    if (!ok) return state.SkipWithError("an audit write failed");
  }
}
BENCHMARK(AuditWritesOfOneDispensing)
    ->ArgNames({"aged", "kind"})
    ->ArgsProduct({{0, 1}, {kNewIdentifier, kRetry, kRetryOfTheOldest}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->MinTime(0.2)
    ->Repetitions(15);

enum AuditStep { kHeaderWrite, kMarkRead };

// A new record's header written (step:0), or an earlier record's key read
// (step:1), among 20,000 records, right after a writer was killed in its
// append of another new record just after the CR of that record's first line
// (torn:1), or with no such stop in that file (torn:0, whose killed writer
// tears a small file beside it, so that both sides start and kill the same
// process before each timed step, untimed). The file keeps the records written.
void AuditTornTail(benchmark::State& state) {
  const bool torn = state.range(0) != 0;
  const auto step = static_cast<AuditStep>(state.range(1));
  static const std::string folder = testsupport::MakeScratchFolder("bench-torn").string();
  const std::string file = folder + (torn ? "/torn.log" : "/whole.log");
  static bool made[2] = {false, false};
  if (!made[torn]) {  // the index is built once
    testsupport::WriteFile(file, EarlierRecords(20000));
    made[torn] = platform::WriteProfileSection(file, "FIRST", kHeaderKeys);
  }
  static int n = 0;
  for (auto _ : state) {
    std::string id = "T", stopped = "S";  // of the stopped writer, which leaves "[]<its name but its first letter>]\r"
    id += std::to_string(++n);
    stopped += std::to_string(n);
    state.PauseTiming();
    const std::string report = audittest::TearAnAppend(torn ? file : folder + "/beside.log", stopped, kHeaderKeys,
                                                       static_cast<long>(stopped.size() + 3), folder + "/writer.err");
    state.ResumeTiming();
    if (!report.starts_with("stopped t ")) return state.SkipWithError("the writer was not stopped in its append");
    const bool ok = step == kHeaderWrite
                        ? platform::WriteProfileSection(file, id, kHeaderKeys)
                        : platform::GetProfileSectionString(file, "OLD17", "RESPUESTA_GENERADA") == "srv";
    if (!ok) return state.SkipWithError("an audit write or read failed");
  }
}
BENCHMARK(AuditTornTail)
    ->ArgNames({"torn", "step"})
    ->ArgsProduct({{0, 1}, {kHeaderWrite, kMarkRead}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Iterations(20)
    ->Repetitions(15);

// Fifteen caller processes dispense new identifiers at once against the aged
// audit file; with retrier:1 a sixteenth retries the oldest record all the
// while. The time is the fifteen's wall time per dispensing.
void FifteenCallers(benchmark::State& state) {
  constexpr int kCallers = 15, kCalls = 4;
  const bool retrier = state.range(0) != 0;
  RoadApp& road = AuditedRoad(true);
  road.Facade();  // the callers find this app folder's module through the registry it names
  static int round = 0;
  for (auto _ : state) {
    ++round;
    road.WaitForExecutors();
    std::vector<pid_t> others;
    if (retrier)
      others.push_back(testsupport::Spawn({ROAD_CALLER, std::to_string(kCalls * 4), "OLD0", "650671", "/dev/null"}));
    const auto start = std::chrono::steady_clock::now();
    std::vector<pid_t> callers;
    for (int c = 0; c < kCallers; ++c) {
      std::string ids = "C";  // a new identifier per dispensing: C<round>X<caller>N<number>
      ids.append(std::to_string(round)).append("X").append(std::to_string(c)).append("N*");
      callers.push_back(testsupport::Spawn({ROAD_CALLER, std::to_string(kCalls), ids, "650671", "/dev/null"}));
    }
    const std::vector<int> statuses = testsupport::WaitAll(callers);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (pid_t pid : others) ::kill(pid, SIGTERM);
    testsupport::WaitAll(others);
    if (std::any_of(statuses.begin(), statuses.end(), [](int s) { return s != 0; }))
      return state.SkipWithError("a caller failed");
    state.SetIterationTime(seconds / kCalls);
  }
}
BENCHMARK(FifteenCallers)
    ->ArgName("retrier")
    ->DenseRange(0, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(12);

void ExecutorBareStart(benchmark::State& state) { StartEachIteration(state, {Road() / "executor", "IDPres=bad id"}, 2); }
BENCHMARK(ExecutorBareStart)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3)->Repetitions(20);

void ExecutorStartToFirstFailure(benchmark::State& state) {
  StartEachIteration(state, {Road() / "executor", "IDPres=NOREQUEST"}, 1);
}
BENCHMARK(ExecutorStartToFirstFailure)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3)->Repetitions(20);

void LoadInterfaceModule(benchmark::State& state) { StartEachIteration(state, {LOAD_MODULE, Road() / "Interface.so"}, 0); }
BENCHMARK(LoadInterfaceModule)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3)->Repetitions(20);

// A wait that runs out: nothing answers and the executor never ends, so the
// caller's thread spends the whole PeticionTimeOut in the wait. Its CPU time
// against the real time is what waiting costs.
void FacadeWaitRunsOut(benchmark::State& state) {
  static RoadApp road("[service]\ndelay_ms = 3000\n", {{"Asincrono/PeticionTimeOut", "1"},
                                                      {"Asincrono/EliminarXMLPeticion", "1"},
                                                      {"Configuracion/GenerarTrace", "0"}});
  static int n = 0;
  for (auto _ : state) {
    auto facade = road.Facade();
    facade->Call("SolicitudDispensacion", road.Request("WAIT" + std::to_string(++n)));
  }
}
BENCHMARK(FacadeWaitRunsOut)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

// Its baseline: the caller's thread waking every 5 ms, as the wait's passes
// do at the least, for the half second a limit of 1 lasts, and doing nothing
// else.
void WakingEveryPassAlone(benchmark::State& state) {
  for (auto _ : state) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}
BENCHMARK(WakingEveryPassAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

// The processes of the run that are still alive in `group`, or started from
// a program under `folder` (the executors start sessions of their own).
bool AnyLeft(pid_t group, const fs::path& folder) {
  if (::kill(-group, 0) == 0) return true;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    std::error_code linkError;
    const fs::path exe = fs::read_symlink(entry.path() / "exe", linkError);
    if (!linkError && exe.string().starts_with(folder.string() + "/")) return true;
  }
  return false;
}

// Runs `body` in a child process with its own process group and TMPDIR; when
// it ends, or when SIGINT or SIGTERM arrives, every process of the group is
// ended and the scratch folder removed. Returns the child's exit status.
int RunSupervised(const std::function<int()>& body) {
  const fs::path scratch = testsupport::MakeScratchFolder("bench_road");
  sigset_t signals;
  sigemptyset(&signals);
  for (int s : {SIGINT, SIGTERM, SIGCHLD}) sigaddset(&signals, s);
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::setpgid(0, 0);
    sigprocmask(SIG_UNBLOCK, &signals, nullptr);
    ::setenv("TMPDIR", scratch.c_str(), 1);
    std::exit(body());
  }
  int status = 0, stoppedBy = 0;
  if (child > 0) {
    ::setpgid(child, child);
    for (;;) {
      const int sig = sigwaitinfo(&signals, nullptr);
      if (sig == SIGCHLD) {
        if (::waitpid(child, &status, WNOHANG) == child) break;
      } else if (sig == SIGINT || sig == SIGTERM) {
        stoppedBy = sig;
        ::kill(-child, SIGTERM);
      }
    }
    // Test services and callers the run left behind go too.
    ::kill(-child, SIGTERM);
    for (int i = 0; i < 500 && AnyLeft(child, scratch); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(-child, SIGKILL);
  }
  std::error_code ec;
  fs::remove_all(scratch, ec);
  if (stoppedBy != 0) return 128 + stoppedBy;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
  return RunSupervised([&] {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
  });
}
