// The single and the batch answer readers against answers of a few kB whose
// references (or repeated result codes) fan out to millions of results and
// gigabytes: each is refused (7) before the copies take memory, the batch
// answer having made no result and written no line per result. The same
// shapes with small counts read as usual, and an answer within its budget
// writes an answer file within it that reads back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <filesystem>

#include "common/error_list.h"
#include "common/log.h"
#include "hostile_answers.h"
#include "interface/resp_dispensaciones.h"
#include "interface/respuesta_peticion.h"
#include "platform/soap/client.h"
#include "platform/xml/document.h"
#include "platform/xml/references.h"
#include "request_env.h"

namespace {

static_assert(platform::xml::References::kTextBudget == platform::soap::kMaxAnswerBytes,
              "references may yield what an answer may hold, no more");

class ReferenceBudget : public testing::Test {
 protected:
  void ExpectRefused(bool read, [[maybe_unused]] long peakBefore) {
    EXPECT_FALSE(read);
#ifndef __SANITIZE_ADDRESS__  // the sanitizer's shadow and quarantine inflate every figure
    EXPECT_LT(hostile::PeakKb() - peakBefore, 2 * static_cast<long>(platform::xml::References::kTextBudget >> 10)) << "kB";
#endif
    EXPECT_EQ(requesttest::ErrorNumbers(), std::vector<std::int32_t>{7});
    EXPECT_NE(env_.MessageLog().find("se expande por sus referencias"), std::string::npos);
  }
  requesttest::ModuleEnv env_;
};

// A batch answer of `codes` refused result codes over one inline list of
// `items` empty results: the smallest answer per result it may send.
std::string EmptyResults(int codes, int items) {
  return hostile::Message(hostile::kBatch,
                          "<RespuestaPeticion>" + hostile::Repeat("<ResultResp>1</ResultResp>", codes) +
                              "<Respuestas>" + hostile::Repeat("<i/>", items) + "</Respuestas></RespuestaPeticion>",
                          {});
}

// 2,000 refused codes over one inline list of 20 results of 1 kB: no
// reference at all, 40 MB walked.
std::string InlineListWalkedPerCode() {
  std::string list = "<Respuestas>";
  for (int i = 0; i < 20; ++i)
    list += "<item><CodResp>R01</CodResp><DescResp>" + std::string(1000, 'd') + "</DescResp></item>";
  list += "</Respuestas>";
  return hostile::Message(hostile::kBatch,
                          "<RespuestaPeticion>" + hostile::Repeat("<ResultResp>1</ResultResp>", 2000) + list +
                              "</RespuestaPeticion>",
                          {});
}

struct BatchShape {
  const char* name;
  std::string message;
  std::size_t results;  // what reading it makes; 0 for a refused answer
};

std::string ShapeName(const testing::TestParamInfo<BatchShape>& info) { return info.param.name; }

class BatchFanOut : public ReferenceBudget, public testing::WithParamInterface<BatchShape> {};

TEST_P(BatchFanOut, IsRefusedHavingMadeNothing) {
  ASSERT_LT(GetParam().message.size(), 300u << 10);
  platform::xml::Document document;
  platform::xml::NodeList nodes = hostile::PartNodes(document, GetParam().message);
  ASSERT_FALSE(nodes.empty()) << "the message does not parse";
  const long before = hostile::PeakKb();
  dispensing::CRespDispensaciones answer;
  ExpectRefused(answer.IObject_FromXML(nodes), before);
  EXPECT_EQ(answer.Results().size(), 0u);
  EXPECT_FALSE(answer.DispensacionRealizada());
  // Weighed before the walk: not one line per result was written.
  EXPECT_EQ(env_.MessageLog().find("createResp"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, BatchFanOut,
    testing::Values(
        // 80 codes x 80 lists x 80 results x 4 fields x 10 kB: 2 GB from 15 kB.
        BatchShape{"TenKilobyteFields", hostile::BatchFanOut(80, 80, 80, 10000), 0},
        // 100 x 100 x 100 results of one-byte fields: a million results from 8 kB.
        BatchShape{"AMillionSmallResults", hostile::BatchFanOut(100, 100, 100, 1), 0},
        BatchShape{"AnInlineListWalkedOncePerCode", InlineListWalkedPerCode(), 0},
        // One walk of 300 results fits the 64 kB an answer this small may
        // yield; twenty walks of it do not.
        BatchShape{"EveryWalkWeighed", hostile::BatchFanOut(20, 1, 300, 1), 0},
        // 2,000 results of 4 bytes each on the wire, 169 each in the answer file.
        BatchShape{"ResultsLargerWrittenThanRead", EmptyResults(1, 2000), 0}),
    ShapeName);

class BatchWithinBudget : public ReferenceBudget, public testing::WithParamInterface<BatchShape> {};

TEST_P(BatchWithinBudget, WritesAnAnswerFileWithinItThatReadsBack) {
  platform::xml::Document document;
  platform::xml::NodeList nodes = hostile::PartNodes(document, GetParam().message);
  ASSERT_FALSE(nodes.empty()) << "the message does not parse";
  const std::size_t budget = platform::xml::References::BudgetOf(document);
  dispensing::CRespDispensaciones answer;
  std::size_t logged = env_.MessageLog().size();
  ASSERT_TRUE(answer.IObject_FromXML(nodes));
  EXPECT_EQ(answer.Results().size(), GetParam().results);
  // However many results, reading one answer adds a bounded part to the log.
  EXPECT_LE(env_.MessageLog().size() - logged, common::kAnswerLogBytes + 1024);

  const std::string file = env_ / "answer.xml";
  logged = env_.MessageLog().size();
  ASSERT_TRUE(answer.ToXMLFile(file));
  EXPECT_LE(env_.MessageLog().size() - logged, common::kAnswerLogBytes + 1024);
  EXPECT_LE(std::filesystem::file_size(file), budget);
  dispensing::CRespDispensaciones readBack;
  ASSERT_TRUE(readBack.FromXMLFile(file));
  EXPECT_EQ(readBack.Results().size(), GetParam().results);
  EXPECT_EQ(requesttest::ErrorNumbers(), std::vector<std::int32_t>{});
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, BatchWithinBudget,
    testing::Values(BatchShape{"EveryRefusedCodeWalksEveryList", hostile::BatchFanOut(2, 2, 3, 10), 12},
                    BatchShape{"ThreeHundredResultsByReference", hostile::BatchFanOut(1, 1, 300, 1), 300},
                    BatchShape{"ThreeHundredSeventyEmptyResults", EmptyResults(1, 370), 370}),
    ShapeName);

TEST_F(ReferenceBudget, SingleAnswerFanOutIsRefused) {
  {
    platform::xml::Document document;
    dispensing::CRespuestaPeticion small;
    ASSERT_TRUE(small.FromXML(hostile::PartNodes(document, hostile::SingleFanOut(3, 4, 10))));
    EXPECT_EQ(small.m_colTextoAviso()->Count(), 12);
  }
  // 1,000 arrays x 1,000 items x 10 kB: 10 GB from 48 kB.
  const std::string message = hostile::SingleFanOut(1000, 1000, 10000);
  ASSERT_LT(message.size(), 100u << 10);
  platform::xml::Document document;
  platform::xml::NodeList nodes = hostile::PartNodes(document, message);
  const long before = hostile::PeakKb();
  dispensing::CRespuestaPeticion answer;
  ExpectRefused(answer.FromXML(nodes), before);
}

}  // namespace
