// The dispensing road, each row side by side with a baseline doing the same
// work in one run:
//  - one single dispensing round trip (facade -> executor -> test service ->
//    answer) against one bare curl process doing the same WSDL GET and SOAP
//    POST as two separate requests, each on its own connection; a curl that
//    keeps one connection for both is shown too;
//  - the round trip with 100,000 earlier records in the audit file against
//    the same with an empty one;
//  - the executor's start (up to its first failure: a request file that does
//    not exist) against a bare start of the same program (a refused command
//    line) and against a program that only loads Interface.so.
// Real time is what the caller waits; the CPU time Google Benchmark reports is
// the caller's thread only, so it shows what the wait costs.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "road_env.h"

extern char** environ;

namespace {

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

// An app folder whose audit file already holds 100,000 records.
RoadApp& AgedRoad() {
  static RoadApp* road = [] {
    auto* app = new RoadApp({}, kInstalled);
    std::filesystem::create_directories(*app / "Auditoria");
    std::string text;
    for (int i = 0; i < 100000; ++i)
      text += "[OLD" + std::to_string(i) + "]\r\nFECHA_ENVIO=23/01/02 10:11:12\r\nPETICION_GENERADA=Si\r\n"
              "MENSAJE_ENVIADO=Si\r\nMENSAJE_RECIBIDO=Si\r\nRESPUESTA_GENERADA=srv\r\nTEXTO_RESPUESTA=\r\n";
    testsupport::WriteFile(*app / "Auditoria/audit.log", text);
    std::filesystem::permissions(*app / "Auditoria/audit.log",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    return app;
  }();
  return *road;
}

int RunToEnd(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each dispensing has its own prescription identifier, as at the counter.
void Dispense(benchmark::State& state, RoadApp& road, const std::string& prefix) {
  static int n = 0;  // across the runs Google Benchmark makes of a row
  road.WaitForExecutors();
  for (auto _ : state) {
    auto facade = road.Facade();  // a new facade per operation, as callers do
    auto answer = facade->Call("SolicitudDispensacion", road.Request(prefix + std::to_string(++n))).ToObject();
    if (!answer->Get("DatosValidos").ToBool() || !answer->Get("DispensacionRealizada").ToBool()) {
      state.SkipWithError("the round trip did not dispense");
      break;
    }
  }
}

void FacadeRoundTrip(benchmark::State& state) { Dispense(state, Road(), "RT"); }
BENCHMARK(FacadeRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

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

void CurlGetAndPostSeparately(benchmark::State& state) {
  const auto args = CurlArgs(true);
  if (args.empty()) return state.SkipWithError("no request recorded");
  for (auto _ : state)
    if (RunToEnd(args) != 0) return state.SkipWithError("curl failed");
}
BENCHMARK(CurlGetAndPostSeparately)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void CurlGetAndPostKeptAlive(benchmark::State& state) {
  const auto args = CurlArgs(false);
  if (args.empty()) return state.SkipWithError("no request recorded");
  for (auto _ : state)
    if (RunToEnd(args) != 0) return state.SkipWithError("curl failed");
}
BENCHMARK(CurlGetAndPostKeptAlive)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void RoundTripEmptyAudit(benchmark::State& state) { Dispense(state, Road(), "EA"); }
BENCHMARK(RoundTripEmptyAudit)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void RoundTripAudit100k(benchmark::State& state) {
  RoadApp& road = AgedRoad();
  road.Facade()->Call("SolicitudDispensacion", road.Request("WARMUP"));  // the index is built once
  Dispense(state, road, "AG");
}
BENCHMARK(RoundTripAudit100k)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void ExecutorBareStart(benchmark::State& state) {
  const std::string program = Road() / "executor";
  for (auto _ : state)
    if (RunToEnd({program, "IDPres=bad id"}) != 2) return state.SkipWithError("unexpected exit");
}
BENCHMARK(ExecutorBareStart)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void ExecutorStartToFirstFailure(benchmark::State& state) {
  const std::string program = Road() / "executor";
  for (auto _ : state)
    if (RunToEnd({program, "IDPres=NOREQUEST"}) != 1) return state.SkipWithError("unexpected exit");
}
BENCHMARK(ExecutorStartToFirstFailure)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void LoadInterfaceModule(benchmark::State& state) {
  const std::string module = Road() / "Interface.so";
  for (auto _ : state)
    if (RunToEnd({LOAD_MODULE, module}) != 0) return state.SkipWithError("cannot load");
}
BENCHMARK(LoadInterfaceModule)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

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

}  // namespace

BENCHMARK_MAIN();
