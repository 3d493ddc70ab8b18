// What the user types into the windows: amounts and counts follow the user's
// locale on screen, the library takes them with "." as decimal point and no
// grouping.
#pragma once

#include <QLocale>
#include <QString>

namespace dorvale {

// The text as the library takes it: every group separator of the locale
// removed, its decimal separator turned into "."; nothing else changes, so
// blanks around the number stay. Under a locale with "," as decimal and "."
// as group separator, 1.234,50 gives 1234.50.
QString NormalizarImporte(const QString& text, const QLocale& locale = QLocale());

// True when the text is a number under the locale: blanks around it, an
// optional sign, digits with at most one decimal separator, and group
// separators either absent or every three digits before the decimal
// separator. A separator of the other convention ("12.50" under "," as
// decimal) makes it no number.
bool EsNumerico(const QString& text, const QLocale& locale = QLocale());

// The number with exactly two decimals in the locale's own form (decimal
// separator, grouping, leading zero, negative sign); a text that is not
// numeric comes back as it stands.
QString TextoConDosDecimales(const QString& text, const QLocale& locale = QLocale());

// The text without its leading and trailing blanks (spaces only: the checks
// of the windows look for blanks, not for every kind of white space).
QString QuitarBlancos(const QString& text);

}  // namespace dorvale
