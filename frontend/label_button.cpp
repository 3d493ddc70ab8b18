/*
 * Turns a label into a button by reducing mouse and key events to two signals, clicked and
 * hovered. The highlight is kept in the palette alone, so TextColour reads back what
 * SetHighlighted wrote. LightOnHover ties several labels together through hovered, and PutOut
 * resets them.
 */
#include "frontend/label_button.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <vector>

#include "frontend/look.h"

namespace dorvale {

LabelButton::LabelButton(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setMouseTracking(true);
  setCursor(look::HandPointer());
  SetHighlighted(false);
}

LabelButton::LabelButton(const QPixmap& picture, QWidget* parent) : QLabel(parent) {
  setPixmap(picture);
  setMouseTracking(true);
  setCursor(look::HandPointer());
  SetHighlighted(false);
}

void LabelButton::SetHighlighted(bool highlighted) {
  // Only the enabled colours: in a disabled frame the label shows dimmed,
  // as every other text there.
  QPalette palette = this->palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
    palette.setColor(group, QPalette::WindowText, highlighted ? look::kHighlightText : look::kText);
  setPalette(palette);
}

QColor LabelButton::TextColour() const { return palette().color(QPalette::WindowText); }

void LabelButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressed_ = true;
  QLabel::mousePressEvent(event);
}

void LabelButton::mouseReleaseEvent(QMouseEvent* event) {
  // A press that began here and is released outside the label is no click, so the user can still
  // back out by dragging away.
  bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  QLabel::mouseReleaseEvent(event);
  // Emitted last, with pressed_ already cleared, since a slot may open a box that runs its own
  // event loop.
  if (click) emit clicked();
}

void LabelButton::mouseMoveEvent(QMouseEvent* event) {
  // Taken here: passed on, the window under the label would take the
  // highlight away again at once.
  event->accept();
  emit hovered();
}

void LabelButton::keyPressEvent(QKeyEvent* event) {
  // Enter on the keypad carries KeypadModifier, so it must pass too; with Ctrl, Alt or Shift the
  // key goes on to QLabel.
  const bool press = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
  switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // A key held down clicks once: its repeats fall through to the base class.
      if (press && !event->isAutoRepeat()) {
        event->accept();
        emit clicked();
        return;
      }
      break;
    default:
      break;
  }
  QLabel::keyPressEvent(event);
}

void LabelButton::focusInEvent(QFocusEvent* event) {
  QLabel::focusInEvent(event);
  update();
}

void LabelButton::focusOutEvent(QFocusEvent* event) {
  QLabel::focusOutEvent(event);
  update();
}

void LabelButton::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);
  if (!hasFocus()) return;
  QPainter painter(this);
  painter.setPen(QPen(TextColour(), 1, Qt::DotLine));
  // A one-pixel outline reaches one pixel past the rectangle's size, so a 100 by 20 label draws 99
  // by 19 to keep its right and bottom edges visible.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

LabelButton* BoldLabelButton(const QString& text, const char* name, QWidget* parent) {
  auto* button = new LabelButton(text, parent);
  button->setObjectName(QLatin1String(name));
  QFont font = button->font();
  font.setBold(true);
  button->setFont(font);
  return button;
}

void LightOnHover(std::initializer_list<LabelButton*> group) {
  // Copied because the initializer list's array ends with the call, while the connections go on
  // using the pointers. They are raw: the labels of a group must live equally long.
  const std::vector<LabelButton*> members(group);
  for (LabelButton* button : members) {
    QObject::connect(button, &LabelButton::hovered, button, [members, button] {
      for (LabelButton* other : members) other->SetHighlighted(false);
      button->SetHighlighted(true);
    });
  }
}

void PutOut(std::initializer_list<LabelButton*> group) {
  for (LabelButton* button : group) button->SetHighlighted(false);
}

}  // namespace dorvale
