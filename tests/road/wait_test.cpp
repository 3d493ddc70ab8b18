// The edges of the facade's wait, seen from outside: an answer is taken only
// when it comes within PeticionTimeOut, and IntervaloComprobacion decides when
// the wait looks for it. The wait ends when the rounded elapsed seconds reach
// the limit (at 0.5 s for a limit of 1, at 1.5 s for 2) or once the executor
// is done. Rows about the limit have the service hold its answer until the
// wait has run out; the others give the wait a limit far beyond any
// executor's start, so that the executor's end is what ends them.
#include "road_fixture.h"
#include "tests/support/test_names.h"

using namespace roadtest;

namespace {

constexpr int kHeld = -1;

struct WaitCase {
  const char* name;
  const char* limit;     // PeticionTimeOut, seconds
  const char* interval;  // IntervaloComprobacion, seconds
  int delayMs;           // the service's delay before it answers; kHeld: until the test stops it
  bool received;         // the service's answer reached the caller
  bool seenDuringTheWait;  // ... by a check of the loop, not the last one
};

class WaitEdges : public Road, public ::testing::WithParamInterface<WaitCase> {};

std::string Scenario(int delayMs) {
  return "[service]\nok_code = DISP_OK\n" +
         (delayMs == kHeld ? kHeldUntilStopped : "delay_ms = " + std::to_string(delayMs) + "\n");
}

}  // namespace

TEST_P(WaitEdges, TakeTheAnswerOnlyWithinTheLimit) {
  const WaitCase& c = GetParam();
  RoadApp& road =
      Start(Scenario(c.delayMs), {{"Asincrono/PeticionTimeOut", c.limit}, {"Asincrono/IntervaloComprobacion", c.interval}});
  auto answer = road.Single(road.Request("P1"));
  EXPECT_TRUE(answer->Get("DatosValidos").ToBool());
  EXPECT_EQ(answer->Get("DispensacionRealizada").ToBool(), c.received);
  EXPECT_EQ(road.Events().back(), c.received ? "AlTerminarSolicitudDispensacion(True,1)"
                                             : "AlTerminarSolicitudDispensacion(False,3)");
  EXPECT_EQ(road.ErrorNumbers(), c.received ? std::vector<std::int32_t>{} : std::vector<std::int32_t>{53});
  EXPECT_EQ(road.Audit("P1", "RESPUESTA_GENERADA"), c.received ? "srv" : "int");
  const std::string log = road.MessageLog();
  const std::string seen = "CInterface.WaitResponse: Hemos encontrado el fichero pero esta liberado???? el fichero --> " +
                           (road / "Recibidos/P1") + " con los atributos 2";
  EXPECT_EQ(log.find(seen) != std::string::npos, c.seenDuringTheWait) << log;
  if (c.received && !c.seenDuringTheWait) {
    EXPECT_NE(log.find("CInterface.WaitResponse: dentro del if --> 2"), std::string::npos) << log;
  }

  // A late answer still arrives, and goes aside.
  if (c.delayMs == kHeld) road.SendHeldAnswers(1);
  road.WaitForExecutors();
  EXPECT_EQ(road.FilesIn("Retrasados"), c.received ? std::vector<std::string>{} : std::vector<std::string>{"P1.xml"});
  EXPECT_EQ(road.FilesIn("Recibidos"), c.received ? std::vector<std::string>{"P1.xml"} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Road, WaitEdges,
    ::testing::Values(
        // Within the limit, checked every second: seen as soon as it is marked.
        WaitCase{"WithinTheLimit", "60", "1", 200, true, true},
        // Past the limit: the wait ends at 0.5 s (1.5 s), the answer comes later.
        WaitCase{"AfterALimitOfOne", "1", "1", kHeld, false, false},
        WaitCase{"AfterALimitOfTwo", "2", "1", kHeld, false, false},
        // An interval longer than the limit checks only in the first half
        // second: an answer marked two seconds after the request reached the
        // service is taken by the last check alone.
        WaitCase{"IntervalLongerThanTheLimit", "60", "61", 2000, true, false},
        // Every second is a multiple of 1: the same answer is seen in the loop.
        WaitCase{"IntervalOfOneSecond", "60", "1", 2000, true, true}),
    testsupport::NameBy<WaitCase>([](const WaitCase& c) { return c.name; }));
