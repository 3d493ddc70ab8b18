// The card number is taken only from the subject's parts of the configured
// group: another part carrying the same marker (an organisation unit named
// "... -TIS 9") gives no number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "initiator/card_text.h"

namespace {

TEST(TisFromSubjectGroup, PartsOfOtherGroupsGiveNoNumber) {
  const std::string subject = "OU=Tarjeta -TIS 9, CN=HOLDER NAME -TIS 0012345, O=Salud -TIS 7, C=ES";
  EXPECT_EQ(initiator::ExtractTis(subject, "CN", "TIS"), std::vector<std::string>{"0012345"});
  EXPECT_EQ(initiator::ExtractTis(subject, "OU", "TIS"), std::vector<std::string>{"9"});
}

}  // namespace
