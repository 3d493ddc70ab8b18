// The sender in the executor program, seen from outside: the connector
// time-out of section Proxy applies only through the proxy, and the lines it
// must write to the shared message log, as exact texts.
#include <algorithm>
#include <regex>

#include "road_fixture.h"
#include "tests/support/test_names.h"
#include "tinyproxy_process.h"

using namespace roadtest;

namespace {

// One row of the time-out table. `received` is the expected outcome, and it also decides how long
// the service delays, which closing event is due and whether the time-out line must be in the log.
struct TimeOutCase {
  const char* name;
  bool proxy;
  const char* timeOut;  // [Proxy] TimeOut, milliseconds
  bool received;
};

class ProxyTimeOut : public Road, public ::testing::WithParamInterface<TimeOutCase> {};

// The service answers after 800 ms, past a time-out of 200 ms; where the
// time-out applies it holds its answer until the test ends, so that the
// time-out runs out first whatever the machine's speed.
std::string SlowScenario(bool answers) {
  // Concatenated after the [service] header, so the delay applies to the whole service: a time-out
  // of 200 ms passes well before 800 ms, and the held answer would take an hour.
  return "[service]\nok_code = DISP_OK\n" + (answers ? std::string("delay_ms = 800\n") : kHeldUntilStopped);
}

}  // namespace

TEST_P(ProxyTimeOut, AppliesOnlyThroughTheProxy) {
  const TimeOutCase& c = GetParam();
  // Started in every row, even with the proxy switched off, so that its log can show that no
  // request came through it. It is a local and ends with the test body, before TearDown runs.
  testsupport::TinyproxyProcess proxy("farmacia", kProxyPassword);
  IniChanges changes{{"Proxy/TimeOut", c.timeOut}};
  if (c.proxy) {
    // The port is known only once the proxy runs, so these keys cannot stand in the table. insert
    // keeps the TimeOut entry made above.
    changes.insert({{"Proxy/UtilizarProxy", "1"},
                    {"Proxy/UsarProxy", "1"},
                    {"Proxy/Servidor", "127.0.0.1"},
                    {"Proxy/Puerto", std::to_string(proxy.Port())}});
  }
  RoadApp& road = Start(SlowScenario(c.received), changes);
  auto answer = road.Single(road.Request("P1"));
  EXPECT_EQ(answer->Get("DispensacionRealizada").ToBool(), c.received);
  EXPECT_EQ(road.Events().back(), c.received ? "AlTerminarSolicitudDispensacion(True,1)"
                                             : "AlTerminarSolicitudDispensacion(False,3)");
  // The executor is a process of its own and may still be writing when the facade has answered, so
  // both logs are read only after it has ended.
  road.WaitForExecutors();
  // With "200" the text looked for ends in "200 ms". It must be there in the row that gets no
  // answer and absent from the others.
  const std::string timedOut = "El servicio no respondió en " + std::string(c.timeOut) + " ms";
  EXPECT_EQ(road.MessageLog().find(timedOut) != std::string::npos, !c.received) << road.MessageLog();
  // The request went the configured way.
  EXPECT_EQ(proxy.Log().find(road.Service().Endpoint()) != std::string::npos, c.proxy) << proxy.Log();
}

INSTANTIATE_TEST_SUITE_P(Road, ProxyTimeOut,
                         ::testing::Values(TimeOutCase{"ProxyOffIgnoresIt", false, "200", true},
                                           TimeOutCase{"ProxyOnAppliesIt", true, "200", false},
                                           TimeOutCase{"ProxyOnIgnoresAText", true, "abc", true}),
                         testsupport::NameBy<TimeOutCase>([](const TimeOutCase& c) { return c.name; }));

namespace {

// The message log's lines without their date prefix.
std::vector<std::string> MessageLines(const std::string& log) {
  static const std::regex datePrefix("^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} ");
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A line counts only once its CR LF is there: "a\r\nb" yields just "a", and an empty log yields
  // no lines.
  for (std::size_t end; (end = log.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = log.substr(start, end - start);
    // A line without the date prefix passes through unchanged.
    lines.push_back(std::regex_replace(line, datePrefix, "", std::regex_constants::format_first_only));
  }
  return lines;
}

struct SenderLinesCase {
  const char* name;
  bool batch;
};

class SenderLines : public Road, public ::testing::WithParamInterface<SenderLinesCase> {};

}  // namespace

TEST_P(SenderLines, AreWrittenWordForWord) {
  const bool batch = GetParam().batch;
  RoadApp& road = Start(kScenario);
  if (batch) {
    EXPECT_TRUE(road.Batch(road.List({road.Request("B1")}))->Get("DispensacionRealizada").ToBool());
  } else {
    EXPECT_TRUE(road.Single(road.Request("P1"))->Get("DispensacionRealizada").ToBool());
  }
  road.WaitForExecutors();
  // A batch is logged under MD__ and the identifier of its request, here B1, not under the bare
  // identifier.
  const std::string id = batch ? "MD__B1" : "P1";
  const std::string name = batch ? "SolicitudDispensaciones" : "SolicitudDispensacion";
  // The first text starts with a space because it has no identifier: the date pattern takes one
  // space and the next one stays.
  std::vector<std::string> expected{
      " Se cargó correctamente la configuración del archivo " + (road / "Interface.ini"),
      id + " CExecutor." + name + ":Iniciando la solicitud de dispensación " + id,
      id + " CExecutor.ConectarServicio:Conectando con el servicio web",
      id + " CExecutor." + name + ":Enviando mensaje SOAP 'PeticionDispensacion' " + id,
      id + " " + name + ":Recibiendo mensaje SOAP 'RespuestaPeticion' " + id,
      id + " CExecutor." + name + ":Antes de escribir en el fichero",
      id + " CExecutor." + name + ":DESPUES de escribir en el fichero",
      // The batch writes the single request's text here.
      id + " CExecutor.SolicitudDispensacion:Antes de poner la propiedad a hidden",
  };
  if (batch) {
    expected.push_back("CExecutor.SolicitudDispensaciones SendedPath : " + (road / "Enviados/"));
    expected.push_back("CExecutor.SolicitudDispensaciones strIdPrescripcion : " + id);
  }
  const std::vector<std::string> lines = MessageLines(road.MessageLog());
  // Whole lines are compared, but neither their order nor additional lines matter.
  for (const std::string& line : expected)
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << "no line \"" << line << "\"\n"
                                                                       << road.MessageLog();
}

INSTANTIATE_TEST_SUITE_P(Road, SenderLines,
                         ::testing::Values(SenderLinesCase{"SingleRequest", false},
                                           SenderLinesCase{"Batch", true}),
                         testsupport::NameBy<SenderLinesCase>([](const SenderLinesCase& c) { return c.name; }));
