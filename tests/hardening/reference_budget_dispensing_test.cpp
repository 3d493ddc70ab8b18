// The single and the batch answer readers against answers of a few tens of
// kB whose references fan out to gigabytes: each is refused (7) once what
// its references yield passes the bound an answer has on the wire, before
// the copies take memory. The same shapes with small counts read as usual.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/error_list.h"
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

TEST_F(ReferenceBudget, BatchAnswerFanOutIsRefused) {
  {
    platform::xml::Document document;
    dispensing::CRespDispensaciones small;
    ASSERT_TRUE(small.IObject_FromXML(hostile::PartNodes(document, hostile::BatchFanOut(2, 2, 3, 10))));
    EXPECT_EQ(small.Results().size(), 12u);  // every refused code walks every list
  }
  // 80 codes x 80 lists x 80 results x 4 fields x 10 kB: 2 GB from 15 kB.
  const std::string message = hostile::BatchFanOut(80, 80, 80, 10000);
  ASSERT_LT(message.size(), 100u << 10);
  platform::xml::Document document;
  platform::xml::NodeList nodes = hostile::PartNodes(document, message);
  const long before = hostile::PeakKb();
  dispensing::CRespDispensaciones answer;
  ExpectRefused(answer.IObject_FromXML(nodes), before);
  EXPECT_FALSE(answer.DispensacionRealizada());
}

TEST_F(ReferenceBudget, AnInlineBatchListWalkedOncePerCodeIsCountedEachTime) {
  // No reference at all: 2,000 refused codes over one inline list of 200
  // results of 1 kB walk 400 MB.
  std::string list = "<Respuestas>";
  for (int i = 0; i < 200; ++i)
    list += "<item><CodResp>R01</CodResp><DescResp>" + std::string(1000, 'd') + "</DescResp></item>";
  list += "</Respuestas>";
  const std::string message = hostile::Message(
      hostile::kBatch, "<RespuestaPeticion>" + hostile::Repeat("<ResultResp>1</ResultResp>", 2000) + list +
                           "</RespuestaPeticion>", {});
  platform::xml::Document document;
  platform::xml::NodeList nodes = hostile::PartNodes(document, message);
  const long before = hostile::PeakKb();
  dispensing::CRespDispensaciones answer;
  ExpectRefused(answer.IObject_FromXML(nodes), before);
}

}  // namespace
