// One single dispensing round trip (facade -> executor -> test service ->
// answer) against one bare curl process doing the same WSDL GET and SOAP
// POST. Real time is what the caller waits; the CPU time Google Benchmark
// reports is the caller's thread only, so it shows what the wait costs.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <memory>
#include <string>
#include <vector>

#include "road_env.h"

extern char** environ;

namespace {

using roadtest::RoadApp;

// One app folder and one service for the whole run. The exchanged files are
// deleted after each answer, as an installation normally does, and only the
// message log is on.
RoadApp& Road() {
  static RoadApp road({}, {{"Asincrono/EliminarXMLPeticion", "1"},
                           {"Asincrono/EliminarXMLRespuesta", "1"},
                           {"Configuracion/GenerarTrace", "0"},
                           {"Configuracion/TamanioMaximoLog", "1048576"}});
  return road;
}

bool RunToEnd(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void FacadeRoundTrip(benchmark::State& state) {
  RoadApp& road = Road();
  auto request = road.Request("BENCH1");
  for (auto _ : state) {
    auto facade = road.Facade();  // a new facade per operation, as callers do
    auto answer = facade->Call("SolicitudDispensacion", request).ToObject();
    if (!answer->Get("DatosValidos").ToBool() || !answer->Get("DispensacionRealizada").ToBool()) {
      state.SkipWithError("the round trip did not dispense");
      break;
    }
  }
}
BENCHMARK(FacadeRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// A wait that runs out: nothing answers (the service address is closed), so
// the caller's thread spends the whole PeticionTimeOut in the wait. Its CPU
// time against the real time is what waiting costs.
void FacadeWaitRunsOut(benchmark::State& state) {
  static RoadApp road({}, {{"Configuracion/Servicio", "http://127.0.0.1:1/service?wsdl"},
                           {"Asincrono/PeticionTimeOut", "1"},
                           {"Asincrono/EliminarXMLPeticion", "1"},
                           {"Configuracion/GenerarTrace", "0"}});
  auto request = road.Request("BENCH2");
  for (auto _ : state) {
    auto facade = road.Facade();
    facade->Call("SolicitudDispensacion", request);
  }
}
BENCHMARK(FacadeWaitRunsOut)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

// The same exchange with nothing but curl: the WSDL GET, then the POST of the
// very body and SOAPAction the executor sent, in one curl process.
void CurlRoundTrip(benchmark::State& state) {
  RoadApp& road = Road();
  auto facade = road.Facade();
  facade->Call("SolicitudDispensacion", road.Request("BENCH0"));
  const auto wire = road.Service().Requests();
  if (wire.empty()) return state.SkipWithError("no request recorded");
  const std::string bodyFile = road / "request-body.xml";
  testsupport::WriteFile(bodyFile, wire.back().body);
  const std::vector<std::string> args{"/usr/bin/curl", "-sf", "-o", "/dev/null", road.Service().WsdlUrl(),
                                      "--next", "-sf", "-o", "/dev/null",
                                      "-H", "Content-Type: text/xml; charset=utf-8",
                                      "-H", "SOAPAction: " + wire.back().Header("SOAPAction"),
                                      "--data-binary", "@" + bodyFile, road.Service().Endpoint()};
  for (auto _ : state)
    if (!RunToEnd(args)) return state.SkipWithError("curl failed");
}
BENCHMARK(CurlRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
