// A batch answer whose references fan out, through the real executor and
// the local test service: the executor refuses it having made nothing (no
// answer file, the facade falls back), and neither it nor an answer of
// hundreds of results grows the message log past its TamanioMaximoLog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/log.h"
#include "hostile_answers.h"
#include "platform/collection.h"
#include "road_env.h"
#include "temp_app.h"

using namespace roadtest;

namespace {

constexpr std::size_t kLogLimit = 16384;

TEST(FanOutThroughTheExecutor, IsRefusedAndTheLogKeepsItsSize) {
  testsupport::TempFolder folder;
  // The shape: 8 kB that ask for a million results.
  testsupport::WriteFile(folder / "fanout.xml", hostile::BatchFanOut(100, 100, 100, 1));
  // 370 empty results inline: read whole, hundreds of log lines unbounded.
  testsupport::WriteFile(folder / "many.xml",
                         hostile::Message(hostile::kBatch,
                                          "<RespuestaPeticion><ResultResp>1</ResultResp><Respuestas>" +
                                              hostile::Repeat("<i/>", 370) + "</Respuestas></RespuestaPeticion>",
                                          {}));
  RoadApp road("[service]\nok_code = DISP_OK\n[product 111111]\nanswer_file = " + (folder / "fanout.xml") +
                   "\n[product 222222]\nanswer_file = " + (folder / "many.xml") + "\n",
               {{"Configuracion/TamanioMaximoLog", std::to_string(kLogLimit)}});
  // Past the limit by at most the banner and one line, the longest an
  // answer's lines may be.
  const std::size_t bound = kLogLimit + common::kAnswerLogBytes + 1024;

  auto refused = road.Batch(road.List({road.Request("FAN-1", "111111")}));
  road.WaitForExecutors();
  EXPECT_FALSE(refused->Get("DispensacionRealizada").ToBool());
  EXPECT_NE(road.Audit("MD__FAN-1", "RESPUESTA_GENERADA"), "srv") << "the service's answer was not taken";
  EXPECT_LE(road.MessageLog().size(), bound);
  EXPECT_NE(road.MessageLog().find("se expande por sus referencias"), std::string::npos) << road.MessageLog();
  EXPECT_EQ(road.MessageLog().find("createResp"), std::string::npos) << "no line per result of a refused answer";

  auto many = road.Batch(road.List({road.Request("MANY-1", "222222")}));
  road.WaitForExecutors();
  EXPECT_TRUE(many->Get("DatosValidos").ToBool());
  EXPECT_EQ(many->Get("ResultadoDispensacion").As<platform::Collection>()->Count(), 370);
  EXPECT_EQ(road.Audit("MD__MANY-1", "RESPUESTA_GENERADA"), "srv");
  EXPECT_LE(road.MessageLog().size(), bound);
}

}  // namespace
