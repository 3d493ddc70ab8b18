#include "frontend/amounts.h"

#include <QRegularExpression>

namespace dorvale {
namespace {

// A plain number as the library reads it, once normalised.
const QRegularExpression& PlainNumber() {
  static const QRegularExpression pattern(QStringLiteral(R"(^[+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)$)"));
  return pattern;
}

// A number as the user's locale writes it: an optional sign, then digits
// either without group separators or grouped by three from the decimal
// separator, then optional decimals. "12.50" under a "," locale is not a
// number: read either way it would send a hundred times the amount.
QRegularExpression LocaleNumber(const QLocale& locale) {
  const QString group = QRegularExpression::escape(locale.groupSeparator());
  const QString decimal = QRegularExpression::escape(locale.decimalPoint());
  const QString sign = QStringLiteral("[+-]|") + QRegularExpression::escape(locale.negativeSign()) + u'|' +
                       QRegularExpression::escape(locale.positiveSign());
  QString whole = QStringLiteral("[0-9]+");
  if (!locale.groupSeparator().isEmpty() && locale.groupSeparator() != locale.decimalPoint())
    whole = QStringLiteral("(?:[0-9]{1,3}(?:%1[0-9]{3})+|[0-9]+)").arg(group);
  return QRegularExpression(QStringLiteral("^(?:%1)?(?:%2(?:%3[0-9]*)?|%3[0-9]+)$").arg(sign, whole, decimal));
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
  const QString trimmed = text.trimmed();
  return LocaleNumber(locale).match(trimmed).hasMatch() &&
         PlainNumber().match(NormalizarImporte(trimmed, locale)).hasMatch();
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
