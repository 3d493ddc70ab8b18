// Every box of the front end goes through here: caption "Velmora", the kinds
// of the program with their icons and Spanish button texts, and the error box
// "<number> <description>".
#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace dorvale::msg {

enum class Kind { Critical, Warning, Information, Plain, Question, Confirm, Input };

struct Box {
  Kind kind;
  QString text;
  // For an input box: where a responder writes the text it "types".
  QString* typed = nullptr;
};

// Shows the box modally (over the active window) and returns true for
// "Aceptar" or "Sí".
bool Show(Kind kind, const QString& text);

void Critical(const QString& text);
void Warning(const QString& text);
void Information(const QString& text);
void Plain(const QString& text);
// "Aceptar" and "Cancelar"; true for "Aceptar".
bool Question(const QString& text);
// "Sí" and "No"; true for "Sí".
bool Confirm(const QString& text);
// An input box with "Aceptar" and "Cancelar": the typed text, or nothing
// when cancelled.
std::optional<QString> Input(const QString& prompt);
// The report of an unexpected error: a critical box "<number> <description>".
void ErrorBox(long number, const QString& description);

// Tests answer boxes instead of showing them: the responder sees each box and
// returns the answer. An empty function shows boxes again. Returns the one it
// replaces.
using Responder = std::function<bool(const Box&)>;
Responder SetResponder(Responder responder);

// Boxes that a library shows through the platform's message-box hook.
void InstallLibraryMessageBoxHook();

}  // namespace dorvale::msg
