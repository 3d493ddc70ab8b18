// What the user types into the windows: amounts and counts follow the user's
// locale on screen, the library takes them with "." as decimal point and no
// grouping.
//
// One grouping rule serves both directions: digits grouped by three from the
// decimal separator, with the locale's group separator. The reformat writes
// that form and the check takes a grouped text only in that form, so the
// check takes every text the reformat writes, whatever the locale's own
// number formatting would do (some locales leave four-digit numbers
// ungrouped, others group by two above the thousands).
#pragma once

#include <QLocale>
#include <QString>

namespace dorvale {

// The text as the library takes it: every group separator of the locale
// removed, its decimal separator turned into "." and its signs into "-" and
// "+"; nothing else changes, so blanks around the number stay. Under a
// locale with "," as decimal and "." as group separator, 1.234,50 gives
// 1234.50.
QString NormalizarImporte(const QString& text, const QLocale& locale = QLocale());

// True when the text is a number under the locale: blanks around it, an
// optional sign, digits with at most one decimal separator, and group
// separators either absent or where the grouping rule puts them. A separator
// of the other convention ("12.50" under "," as decimal) makes it no number.
bool EsNumerico(const QString& text, const QLocale& locale = QLocale());

// The number rounded to exactly two decimals (halves away from zero) in the
// locale's form: its decimal separator, its group separator placed by the
// grouping rule, a leading zero below 1 and its negative sign. A text that
// is not numeric comes back as it stands.
QString TextoConDosDecimales(const QString& text, const QLocale& locale = QLocale());

// The text without its leading and trailing blanks (spaces only: the checks
// of the windows look for blanks, not for every kind of white space).
QString QuitarBlancos(const QString& text);

}  // namespace dorvale
