#include "frontend/amounts.h"

#include <QRegularExpression>

namespace dorvale {
namespace {

// A plain number as the library reads it, once normalised.
const QRegularExpression& PlainNumber() {
  static const QRegularExpression pattern(QStringLiteral(R"(^[+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)$)"));
  return pattern;
}

}  // namespace

QString NormalizarImporte(const QString& text, const QLocale& locale) {
  QString out = text;
  const QString group = locale.groupSeparator();
  const QString decimal = locale.decimalPoint();
  if (!group.isEmpty() && group != decimal) out.remove(group);
  if (decimal != QStringLiteral(".")) out.replace(decimal, QStringLiteral("."));
  return out;
}

bool EsNumerico(const QString& text, const QLocale& locale) {
  return PlainNumber().match(NormalizarImporte(text, locale).trimmed()).hasMatch();
}

QString TextoConDosDecimales(const QString& text, const QLocale& locale) {
  if (!EsNumerico(text, locale)) return text;
  bool ok = false;
  const double value = NormalizarImporte(text, locale).trimmed().toDouble(&ok);  // C locale
  if (!ok) return text;
  return locale.toString(value, 'f', 2);
}

QString QuitarBlancos(const QString& text) {
  qsizetype first = 0, last = text.size();
  while (first < last && text.at(first) == u' ') ++first;
  while (last > first && text.at(last - 1) == u' ') --last;
  return text.mid(first, last - first);
}

}  // namespace dorvale
