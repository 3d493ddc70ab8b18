// The message service as the user sees it: real boxes, caption "Velmora",
// the kind's icon, Spanish buttons, and the answer the clicked button gives.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "frontend/message_service.h"

namespace dorvale::testing {
namespace {

// One row of the table below. The label becomes the end of the test's name. The button texts are
// compared as a sorted set, and press must equal one of them exactly, since nothing is clicked
// otherwise and the box stays open.
struct BoxCase {
  const char* label;
  msg::Kind kind;
  QMessageBox::Icon icon;
  QStringList buttons;
  const char* press;
  bool answer;
};

class MessageServiceTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessageServiceTest, ShowsTheKindAndGivesTheAnswerOfTheButton) {
  const BoxCase& c = GetParam();
  QString caption, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;
  // Queued before the box exists, because Show does not return until the box is answered. The zero
  // delay makes it run in the box's own event loop, when the box is the active modal widget.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    caption = box->windowTitle();
    text = box->text();
    icon = box->icon();
    // All texts are copied out before the click, which ends the box.
    for (QAbstractButton* button : box->buttons()) buttons << button->text();
    for (QAbstractButton* button : box->buttons())
      if (button->text() == QString::fromUtf8(c.press)) button->click();
  });
  EXPECT_EQ(msg::Show(c.kind, "texto de prueba"), c.answer);
  EXPECT_EQ(caption, "Velmora");
  EXPECT_EQ(text, "texto de prueba");
  EXPECT_EQ(icon, c.icon);
  // The order of buttons() follows the box's layout and not the table, so both lists are sorted.
  buttons.sort();
  QStringList expected = c.buttons;
  expected.sort();
  EXPECT_EQ(buttons, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MessageServiceTest,
    ::testing::Values(
        BoxCase{"Critical", msg::Kind::Critical, QMessageBox::Critical, {"Aceptar"}, "Aceptar", true},
        BoxCase{"Warning", msg::Kind::Warning, QMessageBox::Warning, {"Aceptar"}, "Aceptar", true},
        BoxCase{"Information", msg::Kind::Information, QMessageBox::Information, {"Aceptar"}, "Aceptar", true},
        BoxCase{"Plain", msg::Kind::Plain, QMessageBox::NoIcon, {"Aceptar"}, "Aceptar", true},
        BoxCase{"QuestionAccepted", msg::Kind::Question, QMessageBox::Question, {"Aceptar", "Cancelar"}, "Aceptar", true},
        BoxCase{"QuestionCancelled", msg::Kind::Question, QMessageBox::Question, {"Aceptar", "Cancelar"}, "Cancelar", false},
        BoxCase{"ConfirmYes", msg::Kind::Confirm, QMessageBox::Information, {"Sí", "No"}, "Sí", true},
        BoxCase{"ConfirmNo", msg::Kind::Confirm, QMessageBox::Information, {"Sí", "No"}, "No", false}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.label); });

// Checked through a responder that records the box and answers true, so no real box opens. A
// negative number keeps its sign.
TEST(ErrorBox, IsACriticalBoxOfNumberBlankDescription) {
  std::vector<msg::Box> seen;
  auto previous = msg::SetResponder([&](const msg::Box& box) {
    seen.push_back(box);
    return true;
  });
  msg::ErrorBox(32018, "Se ha excedido el tiempo");
  msg::ErrorBox(-2147221504, "DLL failed load");
  // Put back before the assertions, since a failed ASSERT leaves the test at once and would leave
  // a responder that refers to the dead vector.
  msg::SetResponder(previous);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].kind, msg::Kind::Critical);
  EXPECT_EQ(seen[0].text, "32018 Se ha excedido el tiempo");
  EXPECT_EQ(seen[1].text, "-2147221504 DLL failed load");
}

}  // namespace
}  // namespace dorvale::testing
