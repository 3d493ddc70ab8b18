// The default answer files beside the module (defrespo.xml for one request,
// defaultResp.xml for a batch) are read by nothing but the answer read's own
// guards: no link is followed, a file of another user is refused, and no file
// larger than any answer the service may send is taken. Each row plants one
// such file where no answer comes (the service cannot be reached, the wait
// is zero seconds) and looks at what the caller is given.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/collection.h"
#include "platform/soap/client.h"
#include "road_env.h"

using namespace roadtest;
namespace fs = std::filesystem;

namespace {

enum class Plant { Plain, AtTheBound, Link, OtherOwner, OverTheBound };

struct GuardRow {
  std::string name;
  bool batch;
  Plant plant;
  bool taken;  // whether the caller gets the planted answer
};

void PrintTo(const GuardRow& row, std::ostream* out) { *out << row.name; }

const uid_t kOtherUser = 65534;

std::string SingleAnswer() { return AnswerFileText("DEFAULT_OK", "DEF_R"); }

std::string BatchAnswer() {
  return "<RespuestaPeticion><ResultResp>1</ResultResp><Respuestas><R58ItemRespuestaPeticionDispensacion>"
         "<CodResp>DEF</CodResp><DescResp>Por defecto</DescResp><CodDisp>0</CodDisp><TipResp>1</TipResp>"
         "</R58ItemRespuestaPeticionDispensacion></Respuestas></RespuestaPeticion>\n";
}

// A well-formed answer made `size` bytes long by comments after its root,
// each short enough for the parser's limit on one node.
std::string Padded(std::string answer, std::size_t size) {
  constexpr std::size_t kComment = std::size_t{1} << 20, kFrame = 8;  // "<!--", "-->\n"
  while (answer.size() + kFrame < size) {
    const std::size_t body = std::min(kComment, size - answer.size() - kFrame);
    answer.append("<!--").append(body, 'x').append("-->\n");
  }
  answer.append(size - answer.size(), '\n');
  return answer;
}

class DefaultAnswerGuard : public testing::TestWithParam<GuardRow> {
 protected:
  void TearDown() override {
    if (!road_) return;
    road_->WaitForExecutors();
    road_.reset();
  }
  std::unique_ptr<RoadApp> road_;
};

TEST_P(DefaultAnswerGuard, OnlyAPlainFileOfOursWithinTheBoundIsTaken) {
  const GuardRow& row = GetParam();
  road_ = std::make_unique<RoadApp>(
      std::string{}, IniChanges{{"Configuracion/Servicio", "http://127.0.0.1:1/service?wsdl"},
                                {"Asincrono/PeticionTimeOut", "0"}});
  RoadApp& road = *road_;
  const std::string file = road / (row.batch ? "defaultResp.xml" : "defrespo.xml");
  const std::string answer = row.batch ? BatchAnswer() : SingleAnswer();
  constexpr std::size_t kBound = platform::soap::kMaxAnswerBytes;
  switch (row.plant) {
    case Plant::Plain: testsupport::WriteFile(file, answer); break;
    case Plant::AtTheBound: testsupport::WriteFile(file, Padded(answer, kBound)); break;
    case Plant::OverTheBound: testsupport::WriteFile(file, Padded(answer, kBound + 1)); break;
    case Plant::Link:
      // The file it names is a plain answer of ours: only the link is wrong.
      testsupport::WriteFile(road / "elsewhere.xml", answer);
      fs::create_symlink(road / "elsewhere.xml", file);
      break;
    case Plant::OtherOwner:
      testsupport::WriteFile(file, answer);
      ASSERT_EQ(::chown(file.c_str(), kOtherUser, kOtherUser), 0) << "the tests run as root";
      break;
  }

  std::vector<std::string> got;
  if (row.batch) {
    auto answerObject = road.Batch(road.List({road.Request("B1")}));
    EXPECT_TRUE(answerObject->Get("DatosValidos").ToBool());
    auto results = answerObject->Get("ResultadoDispensacion").As<platform::Collection>();
    for (std::int32_t i = 1; i <= results->Count(); ++i)
      got.push_back(results->Item(i).ToObject()->Get("Description").ToString());
  } else {
    auto answerObject = road.Single(road.Request("P1"));
    EXPECT_TRUE(answerObject->Get("DatosValidos").ToBool());
    got = Texts(answerObject->Get("m_colCodigoAviso"));
  }
  const std::string planted = row.batch ? "Por defecto" : "DEFAULT_OK";
  if (row.taken) {
    const std::string log = road.MessageLog();
    EXPECT_EQ(got, std::vector<std::string>{planted}) << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
    EXPECT_EQ(road.Events().back(), "AlTerminarSolicitudDispensacion(False,2)");
  } else {
    EXPECT_EQ(std::count(got.begin(), got.end(), planted), 0) << "the planted answer was read";
    // Refused, not missing: the reader says why in the message log.
    EXPECT_NE(road.MessageLog().find(".FromXMLFile: "), std::string::npos) << road.MessageLog();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Hardening, DefaultAnswerGuard,
    testing::Values(GuardRow{"SinglePlain", false, Plant::Plain, true},
                    GuardRow{"SingleAtTheBound", false, Plant::AtTheBound, true},
                    GuardRow{"SingleLink", false, Plant::Link, false},
                    GuardRow{"SingleOtherOwner", false, Plant::OtherOwner, false},
                    GuardRow{"SingleOverTheBound", false, Plant::OverTheBound, false},
                    GuardRow{"BatchPlain", true, Plant::Plain, true},
                    GuardRow{"BatchAtTheBound", true, Plant::AtTheBound, true},
                    GuardRow{"BatchLink", true, Plant::Link, false},
                    GuardRow{"BatchOtherOwner", true, Plant::OtherOwner, false},
                    GuardRow{"BatchOverTheBound", true, Plant::OverTheBound, false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
