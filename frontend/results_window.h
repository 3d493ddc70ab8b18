// The results window of a batch dispensing: the result text of the last
// batch, as the main window keeps it in strResultados.
#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace dorvale {

class LabelButton;
class MainWindow;

// Shows owner.strResultados modally, owned by `owner`.
void ShowResultsWindow(MainWindow& owner);

class ResultsWindow : public QDialog {
  Q_OBJECT
 public:
  explicit ResultsWindow(MainWindow& owner);

  QPlainTextEdit* txtResultado() const { return txtResultado_; }
  LabelButton* lblAceptar() const { return lblAceptar_; }

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  QPlainTextEdit* txtResultado_;
  LabelButton* lblAceptar_;
};

}  // namespace dorvale
