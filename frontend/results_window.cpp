/*
 * Shows the owner's result text in a frameless modal dialog. ShowResultsWindow keeps the window on
 * the stack, centres it over the owner and waits in exec until it closes. The constructor copies
 * the text once, so a later change to strResultados does not reach an open window.
 */
#include "frontend/results_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "frontend/label_button.h"
#include "frontend/look.h"
#include "frontend/main_window.h"

namespace dorvale {

void ShowResultsWindow(MainWindow& owner) {
  ResultsWindow window(owner);
  QRect frame = window.frameGeometry();
  frame.moveCenter(owner.frameGeometry().center());
  window.move(frame.topLeft());
  window.exec();
}

ResultsWindow::ResultsWindow(MainWindow& owner) : QDialog(&owner, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("frmResultados"));
  setWindowTitle(QStringLiteral("Velmora"));
  setModal(true);
  // Without tracking, Qt sends moves only while a button is held, and mouseMoveEvent could not put
  // out the label's highlight when the pointer leaves it.
  setMouseTracking(true);
  look::Apply(*this);

  QLabel* heading = look::Heading(QStringLiteral("Resultados de la dispensación masiva"), this);

  txtResultado_ = new QPlainTextEdit(this);
  txtResultado_->setObjectName(QStringLiteral("txtResultado"));
  txtResultado_->setReadOnly(true);
  // The text keeps its CR LF line ends; the box shows each as one line break.
  QString text = owner.strResultados;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  txtResultado_->setPlainText(text);

  lblAceptar_ = BoldLabelButton(QStringLiteral("ACEPTAR"), "lblAceptar", this);
  LightOnHover({lblAceptar_});
  connect(lblAceptar_, &LabelButton::clicked, this, &QDialog::accept);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(lblAceptar_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 16, 20, 14);
  layout->addWidget(heading);
  // The stretch of 1 gives the text box the extra height when the window grows.
  layout->addWidget(txtResultado_, 1);
  layout->addLayout(buttons);
  resize(560, 300);
  look::SettleMinimumSize(*this);
}

void ResultsWindow::mouseMoveEvent(QMouseEvent* event) {
  // The label button passes on the moves it does not take.
  if (childAt(event->position().toPoint()) != lblAceptar_) lblAceptar_->SetHighlighted(false);
  QDialog::mouseMoveEvent(event);
}

}  // namespace dorvale
