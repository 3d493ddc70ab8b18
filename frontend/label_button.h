// A label that acts as a button: white text that a window turns yellow under
// the mouse, a click signal, and the window's own mouse pointer. Icons that
// act as buttons are label buttons that show a picture. A click never takes
// the focus; a window that puts a label button on its tab chain (focus
// policy Qt::TabFocus) lets the keyboard reach it, marked by a dotted frame,
// and Space or Enter then acts as a click.
#pragma once

#include <QColor>
#include <QLabel>

#include <initializer_list>

namespace dorvale {

class LabelButton : public QLabel {
  Q_OBJECT
 public:
  explicit LabelButton(const QString& text, QWidget* parent = nullptr);
  explicit LabelButton(const QPixmap& picture, QWidget* parent = nullptr);

  // White, or yellow while highlighted.
  void SetHighlighted(bool highlighted);
  QColor TextColour() const;

 signals:
  void clicked();
  // The mouse moved over the label.
  void hovered();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool pressed_ = false;
};

// A command of a window: a label button named `name`, its text in bold.
LabelButton* BoldLabelButton(const QString& text, const char* name, QWidget* parent);

// The mouse over a button of `group` lights it and puts out the others of
// the group; a window's buttons that light one at a time form one group.
void LightOnHover(std::initializer_list<LabelButton*> group);
// Puts out every button of `group`.
void PutOut(std::initializer_list<LabelButton*> group);

}  // namespace dorvale
