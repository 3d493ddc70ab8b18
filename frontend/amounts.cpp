#include "frontend/amounts.h"

#include <optional>

namespace dorvale {
namespace {

constexpr qsizetype kDigitsPerGroup = 3;

bool AllDigits(QStringView text) {
  for (QChar c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// The locale's group separator, or none when it could be taken for its
// decimal separator.
QString GroupSeparator(const QLocale& locale) {
  const QString group = locale.groupSeparator();
  return group == locale.decimalPoint() ? QString() : group;
}

// The grouping rule: the separator before every kDigitsPerGroup digits,
// counted from the right of the whole digits.
QString Grouped(QStringView digits, const QString& group) {
  QString out;
  for (qsizetype i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % kDigitsPerGroup == 0) out += group;
    out += digits[i];
  }
  return out;
}

// A number as the user typed it, its separators read by the locale.
struct Amount {
  bool negative = false;
  QString whole;     // digits only; empty in ",5"
  QString decimals;  // digits only
};

std::optional<Amount> Read(const QString& text, const QLocale& locale) {
  QStringView rest = QStringView(text).trimmed();
  Amount amount;
  const auto takeSign = [&](const QString& sign, bool negative) {
    if (sign.isEmpty() || !rest.startsWith(sign)) return false;
    rest = rest.mid(sign.size());
    amount.negative = negative;
    return true;
  };
  takeSign(QStringLiteral("-"), true) || takeSign(locale.negativeSign(), true) ||
      takeSign(QStringLiteral("+"), false) || takeSign(locale.positiveSign(), false);

  const QString decimal = locale.decimalPoint();
  const qsizetype at = rest.indexOf(decimal);
  const QStringView typedWhole = at < 0 ? rest : rest.left(at);
  const QStringView decimals = at < 0 ? QStringView() : rest.mid(at + decimal.size());
  if (!AllDigits(decimals)) return std::nullopt;

  // Group separators are optional, but where they are typed they stand
  // where the grouping rule puts them: "12.50" under "," as decimal would
  // otherwise send a hundred times the amount.
  amount.whole = typedWhole.toString();
  const QString group = GroupSeparator(locale);
  if (!group.isEmpty() && amount.whole.contains(group)) {
    amount.whole.remove(group);
    if (!AllDigits(amount.whole) || Grouped(amount.whole, group) != typedWhole) return std::nullopt;
  } else if (!AllDigits(amount.whole)) {
    return std::nullopt;
  }
  if (amount.whole.isEmpty() && decimals.isEmpty()) return std::nullopt;
  amount.decimals = decimals.toString();
  return amount;
}

// Adds one unit of the last digit, carrying to the left.
void AddOneToLastDigit(QString& digits) {
  for (qsizetype i = digits.size() - 1; i >= 0; --i) {
    if (digits[i] != u'9') {
      digits[i] = QChar(static_cast<char16_t>(digits[i].unicode() + 1));
      return;
    }
    digits[i] = u'0';
  }
  digits.prepend(u'1');
}

}  // namespace

QString NormalizarImporte(const QString& text, const QLocale& locale) {
  QString out = text;
  const QString group = GroupSeparator(locale);
  if (!group.isEmpty()) out.remove(group);
  if (locale.decimalPoint() != QStringLiteral(".")) out.replace(locale.decimalPoint(), QStringLiteral("."));
  if (locale.negativeSign() != QStringLiteral("-")) out.replace(locale.negativeSign(), QStringLiteral("-"));
  if (locale.positiveSign() != QStringLiteral("+")) out.replace(locale.positiveSign(), QStringLiteral("+"));
  return out;
}

bool EsNumerico(const QString& text, const QLocale& locale) { return Read(text, locale).has_value(); }

QString TextoConDosDecimales(const QString& text, const QLocale& locale) {
  const std::optional<Amount> amount = Read(text, locale);
  if (!amount) return text;
  // Rounded on the digits themselves: the box shows exactly the number that
  // its text sends, with no binary fraction in between.
  QString digits = (amount->whole.isEmpty() ? QStringLiteral("0") : amount->whole) +
                   (amount->decimals + QStringLiteral("00")).left(2);
  if (amount->decimals.size() > 2 && amount->decimals[2] >= u'5') AddOneToLastDigit(digits);
  QString whole = digits.left(digits.size() - 2);
  const QString cents = digits.right(2);
  while (whole.size() > 1 && whole.front() == u'0') whole.remove(0, 1);
  const bool zero = whole == QStringLiteral("0") && cents == QStringLiteral("00");
  return (amount->negative && !zero ? locale.negativeSign() : QString()) + Grouped(whole, GroupSeparator(locale)) +
         locale.decimalPoint() + cents;
}

QString QuitarBlancos(const QString& text) {
  qsizetype first = 0, last = text.size();
  while (first < last && text.at(first) == u' ') ++first;
  while (last > first && text.at(last - 1) == u' ') --last;
  return text.mid(first, last - first);
}

}  // namespace dorvale
