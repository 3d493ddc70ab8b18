/*
 * Shows the program's modal boxes and turns the clicked button into a bool. The named helpers go
 * through Show, which picks the icon and buttons by kind, while Input builds its own text dialog.
 * Both first consult one shared responder; if it is set, it answers and no window is created. The
 * library hook leads to Plain, so library messages follow the same path.
 */
#include "frontend/message_service.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

#include "platform/hooks.h"

namespace dorvale::msg {
namespace {

const QString kCaption = QStringLiteral("Velmora");

// A function-local static is built on first use, and the reference lets SetResponder replace it in
// place.
Responder& CurrentResponder() {
  static Responder responder;
  return responder;
}

// The switch names each kind without a default, so a compiler can warn when a new kind is added;
// the last return covers a value outside the enum.
QMessageBox::Icon IconOf(Kind kind) {
  switch (kind) {
    case Kind::Critical: return QMessageBox::Critical;
    case Kind::Warning: return QMessageBox::Warning;
    case Kind::Information:
    case Kind::Confirm: return QMessageBox::Information;
    case Kind::Question: return QMessageBox::Question;
    case Kind::Plain:
    case Kind::Input: return QMessageBox::NoIcon;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

// The escape button decides what Esc or closing the window means: the refusing button for Question
// and Confirm, hence false, but the single Aceptar of the other kinds, hence true.
bool Show(Kind kind, const QString& text) {
  if (const Responder& responder = CurrentResponder()) return responder(Box{kind, text});

  QMessageBox box(IconOf(kind), kCaption, text, QMessageBox::NoButton, QApplication::activeWindow());
  QPushButton* yes = nullptr;
  switch (kind) {
    case Kind::Question:
      yes = box.addButton(QStringLiteral("Aceptar"), QMessageBox::AcceptRole);
      box.setEscapeButton(box.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole));
      break;
    case Kind::Confirm:
      yes = box.addButton(QStringLiteral("Sí"), QMessageBox::YesRole);
      box.setEscapeButton(box.addButton(QStringLiteral("No"), QMessageBox::NoRole));
      break;
    default:
      yes = box.addButton(QStringLiteral("Aceptar"), QMessageBox::AcceptRole);
      box.setEscapeButton(yes);
      break;
  }
  box.setDefaultButton(yes);
  box.exec();
  return box.clickedButton() == yes;
}

void Critical(const QString& text) { Show(Kind::Critical, text); }
void Warning(const QString& text) { Show(Kind::Warning, text); }
void Information(const QString& text) { Show(Kind::Information, text); }
void Plain(const QString& text) { Show(Kind::Plain, text); }
bool Question(const QString& text) { return Show(Kind::Question, text); }
bool Confirm(const QString& text) { return Show(Kind::Confirm, text); }

// An accepted empty box gives an empty string, while a cancelled one gives nullopt, so callers can
// tell them apart.
std::optional<QString> Input(const QString& prompt) {
  if (const Responder& responder = CurrentResponder()) {
    QString typed;
    if (!responder(Box{Kind::Input, prompt, &typed})) return std::nullopt;
    return typed;
  }
  QInputDialog dialog(QApplication::activeWindow());
  dialog.setWindowTitle(kCaption);
  dialog.setLabelText(prompt);
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setOkButtonText(QStringLiteral("Aceptar"));
  dialog.setCancelButtonText(QStringLiteral("Cancelar"));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue();
}

void ErrorBox(long number, const QString& description) {
  // Number 13 with description "abc" shows as "13 abc".
  Critical(QString::number(number) + QLatin1Char(' ') + description);
}

// The previous responder is returned so that a caller can put it back afterwards.
Responder SetResponder(Responder responder) { return std::exchange(CurrentResponder(), std::move(responder)); }

void InstallLibraryMessageBoxHook() {
  // A library names its own title; every box of ours carries the program's caption.
  platform::SetMessageBoxHook([](const std::string& text, const std::string&) {
    Plain(QString::fromStdString(text));
  });
}

}  // namespace dorvale::msg
