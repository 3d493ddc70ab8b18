// The runtime's conversions between text, numbers and dates. None of them
// depends on the process locale: the decimal point is ".", dates use "/" and ":".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// --- numbers -----------------------------------------------------------------

// A numeric text as the runtime's numeric test accepts it: blanks around,
// an optional sign, digits with at most one ".", an optional exponent, or a
// "&H" / "&O" literal. nullopt when the text is not numeric (an empty text is not).
std::optional<double> ParseNumber(std::string_view text);
bool IsNumeric(std::string_view text);

// The leading-number conversion: blanks are skipped anywhere, reading stops at
// the first character that cannot belong to a number; no number gives 0.
double Val(std::string_view text);

// Round half to even, as every integer conversion of the runtime does.
double RoundHalfEven(double value);

// 16- and 32-bit integer conversions: rounded half to even, error 6 when out of range.
std::int16_t ToInteger(double value);
std::int32_t ToLong(double value);
// The same from text: error 13 when the text is not numeric.
std::int16_t ToInteger(std::string_view text);
std::int32_t ToLong(std::string_view text);

// A number as the runtime shows it: integers without a fraction, others with
// up to 15 significant digits, "." as decimal point ("0.5" is ".5" in the
// runtime; we keep the leading zero since every peer of ours reads it).
std::string NumberToText(double value);

// --- dates ---------------------------------------------------------------------
// A date is the runtime's serial: days since 1899-12-30, the fraction the time.

struct CivilTime {
  int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
};

std::optional<double> MakeDate(const CivilTime& t);  // nullopt when not a real date
// Error 6 when `date` lies outside the years 100 to 9999, as the runtime's
// date type does.
void CheckDateRange(double date);
CivilTime SplitDate(double date);
double Now();

// A text the runtime's date test accepts under a Spanish locale:
// "yyyy/mm/dd", "dd/mm/yyyy" or "dd/mm/yy" (with "/", "-" or "."), day and
// month swapped when that order gives no date; a month by its Spanish or
// English name or abbreviation ("17 dic 2026", "Dec 17, 2026", "17-diciembre",
// the year then optional); each optionally followed by "hh:mm[:ss]"; or a
// time alone.
std::optional<double> ParseDate(std::string_view text);
bool IsDate(std::string_view text);

// Formats with the tokens "yyyy", "yy", "mm", "dd", "hh", "nn", "ss" (minutes
// are "nn"; an "mm" right after "hh:" means minutes, as the runtime reads it).
// Any other character is copied as it stands.
std::string FormatDate(double date, std::string_view pattern);

}  // namespace platform
