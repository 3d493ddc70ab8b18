/*
 * Gives windows and controls their shared colours, fonts and pictures, mostly by editing a copy of
 * a widget's palette and setting it back. MapNamedFaces acts on the whole application, while the
 * other functions change one widget or build a new object. Colours set on a single control, as
 * DropDown and OptionButton do, take precedence over those it inherits from its window through
 * Apply, so the calls can come in either order.
 */
#include "frontend/look.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFont>
#include <QLayout>
#include <QLabel>
#include <QPalette>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QWidget>

namespace dorvale::look {

void MapNamedFaces() {
  // Tahoma's nearest installed relative is DejaVu Sans (both descend from the
  // Verdana design); MS Sans Serif stood in for Arial on screen, and Liberation
  // Sans keeps Arial's metrics. fontconfig's own aliases agree when these lack.
  QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
  // Qt consults a substitution list only when the named face itself is missing, and tries its
  // entries in order.
  QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                             {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
}

void Apply(QWidget& window) {
  QPalette palette = window.palette();
  // A palette keeps its colours per group; Active and Inactive get the same ones, so the window
  // looks the same when it loses the focus.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::AlternateBase})
      palette.setColor(group, role, kGround);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
      palette.setColor(group, role, kText);
  }
  // A disabled control keeps the ground and shows its text dimmed.
  for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
    palette.setColor(QPalette::Disabled, role, kGround);
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(QPalette::Disabled, role, QColor(190, 170, 190));
  // Children inherit these colours, except for the roles they have set themselves.
  window.setPalette(palette);
  window.setAutoFillBackground(true);
}

void DropDown(QComboBox& combo) {
  combo.setFont(ComboFont());
  // The style's menu-like popup takes the menu colours of the desktop; a
  // plain item view draws with the list's own.
  combo.setItemDelegate(new QStyledItemDelegate(&combo));
  QPalette palette = combo.view()->palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Base, kGround);
    palette.setColor(group, QPalette::Window, kGround);
    palette.setColor(group, QPalette::Text, kText);
    palette.setColor(group, QPalette::WindowText, kText);
    palette.setColor(group, QPalette::Highlight, QColor(128, 64, 128));
    palette.setColor(group, QPalette::HighlightedText, kHighlightText);
  }
  combo.view()->setPalette(palette);
  // The view sits inside a separate popup container, which needs the palette too or its own border
  // area could keep the desktop's colours.
  if (QWidget* popup = combo.view()->parentWidget()) popup->setPalette(palette);
}

// Swaps the two colours for the indicator only: Base fills the circle and Text draws the dot,
// while the caption uses WindowText and so keeps the window's white.
void OptionButton(QRadioButton& button) {
  QPalette palette = button.palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Base, kText);
    palette.setColor(group, QPalette::Text, kGround);
  }
  palette.setColor(QPalette::Disabled, QPalette::Base, QColor(190, 170, 190));
  palette.setColor(QPalette::Disabled, QPalette::Text, kGround);
  button.setPalette(palette);
}

void SettleMinimumSize(QWidget& window) {
  if (QLayout* layout = window.layout()) layout->activate();
}

QLabel* Heading(const QString& text, QWidget* parent) {
  auto* heading = new QLabel(text, parent);
  heading->setObjectName(QStringLiteral("lblLabel"));
  QFont font = heading->font();
  font.setBold(true);
  // A 10 pt base font gives a 12 pt heading.
  font.setPointSizeF(font.pointSizeF() * 1.2);
  heading->setFont(font);
  return heading;
}

QFont OutputListFont() {
  QFont font(QStringLiteral("Tahoma"));
  // QFont's constructor takes whole points only, hence the separate setter; 9.75 pt is 13 pixels
  // at 96 dpi (9.75 * 96 / 72).
  font.setPointSizeF(9.75);
  return font;
}

QFont ComboFont() {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPointSizeF(9.75);
  font.setBold(true);
  return font;
}

// A QPixmap can only be made once the application object exists, so the pictures are built on call
// and not held as constants like the colours.
QPixmap Logo() { return QPixmap(QStringLiteral(":/dorvale/logo.png")); }
QPixmap Banner() { return QPixmap(QStringLiteral(":/dorvale/banner.png")); }
QPixmap CardIcon() { return QPixmap(QStringLiteral(":/dorvale/card.png")); }
QPixmap TestIcon() { return QPixmap(QStringLiteral(":/dorvale/card-test.png")); }
QPixmap SearchIcon() { return QPixmap(QStringLiteral(":/dorvale/search.png")); }
QPixmap ExitIcon() { return QPixmap(QStringLiteral(":/dorvale/exit.png")); }
// The two numbers are the hot spot, the pixel of the picture that counts as the mouse position.
QCursor HandPointer() { return QCursor(QPixmap(QStringLiteral(":/dorvale/pointer-button.png")), 1, 1); }
QCursor TextPointer() { return QCursor(QPixmap(QStringLiteral(":/dorvale/pointer-text.png")), 16, 15); }

}  // namespace dorvale::look
