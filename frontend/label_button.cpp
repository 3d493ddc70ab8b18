#include "frontend/label_button.h"

#include <QMouseEvent>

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
  QPalette palette = this->palette();
  palette.setColor(QPalette::WindowText, highlighted ? look::kHighlightText : look::kText);
  setPalette(palette);
}

QColor LabelButton::TextColour() const { return palette().color(QPalette::WindowText); }

void LabelButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressed_ = true;
  QLabel::mousePressEvent(event);
}

void LabelButton::mouseReleaseEvent(QMouseEvent* event) {
  bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  QLabel::mouseReleaseEvent(event);
  if (click) emit clicked();
}

void LabelButton::mouseMoveEvent(QMouseEvent* event) {
  // Taken here: passed on, the window under the label would take the
  // highlight away again at once.
  event->accept();
  emit hovered();
}

}  // namespace dorvale
