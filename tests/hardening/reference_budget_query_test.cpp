// The query's answer reader against an answer of a few tens of kB whose
// references nest and fan out to gigabytes: refused (7) once what its
// references yield passes the bound an answer has on the wire, before the
// copies take memory. The same shape with small counts reads as usual.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/error_list.h"
#include "hostile_answers.h"
#include "initiator/prescripcion.h"
#include "initiator/prescripciones.h"
#include "module_logs.h"
#include "platform/xml/document.h"
#include "platform/xml/references.h"

namespace {

TEST(ReferenceBudget, QueryAnswerFanOutIsRefused) {
  testsupport::TempFolder folder;
  testsupport::ModuleLogs logs(folder);
  {
    platform::xml::Document document;
    initiator::CPrescripciones small;
    ASSERT_TRUE(small.FromXML(hostile::PartNodes(document, hostile::QueryFanOut(2, 3, 2, 10))));
    ASSERT_EQ(small.Registros()->Count(), 6);
    for (const platform::Variant& row : *small.Registros())
      EXPECT_EQ(row.As<initiator::CPrescripcion>()->IDPrescripcion(), std::string(10, '7'));
  }
  // 200 lists x 200 prescriptions x 200 fields x 10 kB: 80 GB from 28 kB.
  const std::string message = hostile::QueryFanOut(200, 200, 200, 10000);
  ASSERT_LT(message.size(), 100u << 10);
  platform::xml::Document document;
  platform::xml::NodeList nodes = hostile::PartNodes(document, message);
  [[maybe_unused]] const long before = hostile::PeakKb();
  initiator::CPrescripciones result;
  EXPECT_FALSE(result.FromXML(nodes));
#ifndef __SANITIZE_ADDRESS__  // the sanitizer's shadow and quarantine inflate every figure
  EXPECT_LT(hostile::PeakKb() - before, 2 * static_cast<long>(platform::xml::References::kTextBudget >> 10)) << "kB";
#endif
  EXPECT_EQ(testsupport::ErrorNumbers(), std::vector<std::int32_t>{7});
  EXPECT_NE(testsupport::ReadFile(folder / "Interface.log").find("se expande por sus referencias"), std::string::npos);
}

}  // namespace
