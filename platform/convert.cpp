/*
 * Turns text into numbers and date serials and back, with the rounding and range checks of the
 * runtime's integer types. Numeric text passes through one strict parser, which the
 * text-to-integer conversions share, while the leading-number conversion scans for itself; both
 * end in the same radix and decimal helpers. Date text is split into a time and a date part, read
 * into civil fields, then checked and combined into a serial. Parsers report unusable text with an
 * empty optional, whereas conversions that must give a value raise a runtime error. No state is
 * kept between calls.
 */
#include "platform/convert.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/text.h"

namespace platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Takes plain char values, negative ones included, which std::isdigit would not accept without a
// cast.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trim(std::string_view s) { return text::Trim(s, " \t\r\n"); }

// "&H1F" / "&O17": the runtime reads them as 16-bit values when they fit.
std::optional<double> ParseRadixLiteral(std::string_view s) {
  // Three characters are the least that leave a digit after the prefix.
  if (s.size() < 3 || s[0] != '&') return std::nullopt;
  int base = 0;
  if (s[1] == 'h' || s[1] == 'H') base = 16;
  if (s[1] == 'o' || s[1] == 'O') base = 8;
  if (base == 0) return std::nullopt;
  // A 64-bit accumulator lets nine or more hex digits be seen as too large instead of wrapping
  // into 32 bits.
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(s.data() + 2, s.data() + s.size(), value, base);
  if (ec != std::errc() || end != s.data() + s.size() || value > 0xFFFFFFFFu) return std::nullopt;
  // The top bit of the 16-bit pattern is a sign: "&HFFFF" gives -1 and "&H8000" gives -32768,
  // while "&H10000" goes to the next line and gives 65536.
  if (value <= 0xFFFF) return static_cast<double>(static_cast<std::int16_t>(value));
  return static_cast<double>(static_cast<std::int32_t>(value));
}

// Infinity when the number is beyond a double (the callers' overflow); a
// number too small to hold is 0.
double ParseDecimal(std::string_view s) {
  double value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
  // from_chars reports too large and too small with the same code and leaves the value untouched,
  // so the sign of the exponent decides: "1e-400" gives 0, "1e400" infinity.
  if (ec == std::errc::result_out_of_range) {
    const auto e = s.find_first_of("eE");
    const bool tiny = e != std::string_view::npos && e + 1 < s.size() && s[e + 1] == '-';
    return tiny ? 0.0 : std::numeric_limits<double>::infinity();
  }
  return value;
}

// The sign of a numeric text as the runtime's numeric test takes it: one sign
// before or after the digits, blanks allowed between them, or the digits in
// parentheses. The digits are left in `s`.
bool TakeSign(std::string_view& s, bool& negative) {
  negative = false;
  // Parentheses count as a minus sign: "(5)" is -5. A sign inside them stays in the text, so the
  // digit scan in ParseNumber refuses "(-5)".
  if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
    s = Trim(s.substr(1, s.size() - 2));
    negative = true;
    return true;
  }
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s = Trim(s.substr(1));
  } else if (!s.empty() && (s.back() == '+' || s.back() == '-')) {
    negative = s.back() == '-';
    s = Trim(s.substr(0, s.size() - 1));
  }
  // A second leading sign, as in "+-5", or a sign with nothing beside it is refused here. A second
  // trailing one, as in "5--", is left over and fails the end check in ParseNumber.
  return !s.empty() && s.front() != '+' && s.front() != '-';
}

}  // namespace

// The text is checked character by character and copied to a buffer in the form from_chars reads;
// anything left over makes it not numeric. Radix literals are tried first and take no sign, so
// "-&H10" is refused.
std::optional<double> ParseNumber(std::string_view text) {
  std::string_view s = Trim(text);
  if (auto radix = ParseRadixLiteral(s)) return radix;
  bool negative = false;
  if (!TakeSign(s, negative)) return std::nullopt;
  std::size_t i = 0;
  std::size_t digits = 0;
  std::string mantissa;
  while (i < s.size() && IsDigit(s[i])) mantissa += s[i++], ++digits;
  if (i < s.size() && s[i] == '.') {
    mantissa += s[i++];
    while (i < s.size() && IsDigit(s[i])) mantissa += s[i++], ++digits;
  }
  // Digits are counted on both sides of the point, so "5." and ".5" pass but "." alone does not.
  if (digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    // A "d" exponent mark is rewritten as "e", since from_chars does not know it: "1d3" becomes
    // "1e3", 1000.
    std::string exponent = "e";
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) exponent += s[i++];
    std::size_t expDigits = 0;
    while (i < s.size() && IsDigit(s[i])) exponent += s[i++], ++expDigits;
    // Unlike Val, which drops an incomplete exponent, the strict parser refuses "12e" altogether.
    if (expDigits == 0) return std::nullopt;
    mantissa += exponent;
  }
  if (i != s.size()) return std::nullopt;
  double value = ParseDecimal(mantissa);
  // A number beyond a double counts as not numeric, so the text forms of ToInteger and ToLong
  // raise 13 for "1e400", not 6.
  if (!std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

bool IsNumeric(std::string_view text) { return ParseNumber(text).has_value(); }

// Blanks are removed before scanning, so "1 2 3" reads as 123. The scan then marks the longest
// numeric prefix, and only that prefix is converted.
double Val(std::string_view text) {
  std::string s;
  for (char c : text)
    if (!IsBlank(c)) s += c;
  if (s.size() > 1 && s[0] == '&') {
    // Reading stops at the first digit that the radix does not have: "&O128" is 10.
    const bool octal = s[1] == 'o' || s[1] == 'O';
    auto isDigit = [octal](char c) {
      return octal ? c >= '0' && c <= '7' : std::isxdigit(static_cast<unsigned char>(c)) != 0;
    };
    std::size_t end = 2;
    while (end < s.size() && isDigit(s[end])) ++end;
    // The literal has been cut to its valid digits; what still fails, such as a bare "&H" or a
    // value over 32 bits, reads as 0.
    if (auto radix = ParseRadixLiteral(std::string_view(s).substr(0, end))) return *radix;
    return 0;
  }
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  // The number starts after the sign, because from_chars accepts no leading "+"; the sign is
  // applied at the return.
  std::size_t start = i, digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  // The exponent joins the number only if a digit follows its mark: "12e+" keeps the end at 2 and
  // gives 12, "12e+1" gives 120.
  std::size_t end = i;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    std::size_t k = j;
    while (k < s.size() && IsDigit(s[k])) ++k;
    if (k > j) end = k;
  }
  std::string number(s.substr(start, end - start));
  for (char& c : number)
    if (c == 'd' || c == 'D') c = 'e';
  if (!number.empty() && number[0] == '.') number.insert(number.begin(), '0');
  double value = ParseDecimal(number);
  if (!std::isfinite(value)) Raise(err::kOverflow);
  // Reaching this point means a digit was found, so the first character exists.
  return s[0] == '-' ? -value : value;
}

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The result follows the
// floating-point rounding mode in force, so changing that mode changes the integer conversions.
double RoundHalfEven(double value) { return std::nearbyint(value); }  // default FE_TONEAREST

std::int16_t ToInteger(double value) {
  double r = RoundHalfEven(value);
  // The range is tested after rounding: 32767.4 fits, 32767.5 becomes 32768 and overflows. The
  // negated form also catches NaN, which fails both comparisons, before a cast with undefined
  // behaviour.
  if (!(r >= -32768.0 && r <= 32767.0)) Raise(err::kOverflow);
  return static_cast<std::int16_t>(r);
}

std::int32_t ToLong(double value) {
  double r = RoundHalfEven(value);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) Raise(err::kOverflow);
  return static_cast<std::int32_t>(r);
}

// Two errors are possible: "abc" raises 13, while "40000" parses and then raises 6 in the numeric
// overload.
std::int16_t ToInteger(std::string_view text) {
  auto number = ParseNumber(text);
  if (!number) Raise(err::kTypeMismatch);
  return ToInteger(*number);
}

std::int32_t ToLong(std::string_view text) {
  auto number = ParseNumber(text);
  if (!number) Raise(err::kTypeMismatch);
  return ToLong(*number);
}

std::string NumberToText(double value) {
  // Negative zero compares equal to zero too, so it never shows a sign.
  if (value == 0) return "0";
  // Whole numbers below 1e15 go through an integer to be written without an exponent; from there
  // on the general form applies and 1e15 shows as "1e+15".
  if (std::nearbyint(value) == value && std::fabs(value) < 1e15) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(value));
    return std::string(buf, end);
  }
  char buf[64];
  // Fifteen digits hide binary noise: 0.1 + 0.2 shows as "0.3".
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  std::string text(buf, end);
  // to_chars keeps trailing zeros of the fraction in general form only when
  // asked for them; strip a "e+xx" form's redundancy is not needed here.
  return text;
}

// --- dates ---------------------------------------------------------------------

namespace {

constexpr std::int64_t kSerialEpochDays = -25569;  // 1899-12-30 relative to 1970-01-01

// The calendar check includes month lengths and leap years, so 29 February 2023 fails.
bool ValidCivil(const CivilTime& t) {
  using namespace std::chrono;
  if (t.year < 100 || t.year > 9999) return false;
  year_month_day ymd{year(t.year), month(static_cast<unsigned>(t.month)),
                     day(static_cast<unsigned>(t.day))};
  return ymd.ok() && t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 &&
         t.second >= 0 && t.second < 60;
}

// Takes digits off the front of `s`, leaving it untouched when there are none. Digits past
// `maxDigits` stay there, so the caller's separator or end test refuses them. The limits used
// here, at most four, keep the int from overflowing.
std::optional<int> TakeNumber(std::string_view& s, std::size_t maxDigits, std::size_t* taken = nullptr) {
  std::size_t n = 0;
  int value = 0;
  while (n < s.size() && n < maxDigits && IsDigit(s[n])) value = value * 10 + (s[n++] - '0');
  if (n == 0) return std::nullopt;
  if (taken) *taken = n;
  s.remove_prefix(n);
  return value;
}

}  // namespace

std::optional<double> MakeDate(const CivilTime& t) {
  using namespace std::chrono;
  if (!ValidCivil(t)) return std::nullopt;
  year_month_day ymd{year(t.year), month(static_cast<unsigned>(t.month)), day(static_cast<unsigned>(t.day))};
  // Subtracting the negative constant moves the zero day: 1970-01-01 is day 0 for chrono and
  // serial 25569.
  double days = static_cast<double>(sys_days(ymd).time_since_epoch().count() - kSerialEpochDays);
  double fraction = (t.hour * 3600 + t.minute * 60 + t.second) / 86400.0;
  // Before the epoch the runtime keeps the time as a positive fraction of a negative day.
  return days >= 0 ? days + fraction : days - fraction;
}

CivilTime SplitDate(double date) {
  using namespace std::chrono;
  CheckDateRange(date);
  double whole = std::trunc(date);
  // The time is the distance from the whole day whatever the sign: -1.25 is day -1, 1899-12-29, at
  // 06:00.
  double fraction = std::fabs(date - whole);
  // A second is rarely an exact binary fraction of a day, so rounding recovers it where truncation
  // could give the one before.
  long long seconds = std::llround(fraction * 86400.0);
  if (seconds >= 86400) {
    seconds -= 86400;
    whole += date >= 0 ? 1 : -1;
  }
  year_month_day ymd{sys_days(days(static_cast<long long>(whole) + kSerialEpochDays))};
  CivilTime t;
  t.year = static_cast<int>(ymd.year());
  t.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  t.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  t.hour = static_cast<int>(seconds / 3600);
  t.minute = static_cast<int>(seconds / 60 % 60);
  t.second = static_cast<int>(seconds % 60);
  return t;
}

double Now() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Seconds are capped because tm_sec may be 60 on a leap second, which MakeDate would refuse, and
  // its result is dereferenced unchecked.
  CivilTime t{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
              std::min(local.tm_sec, 59)};
  return *MakeDate(t);
}

namespace {

// Month names and their abbreviations, Spanish then English.
std::optional<int> MonthByName(std::string_view word) {
  static constexpr std::string_view kNames[][4] = {
      {"enero", "ene", "january", "jan"},          {"febrero", "feb", "february", "feb"},
      {"marzo", "mar", "march", "mar"},            {"abril", "abr", "april", "apr"},
      {"mayo", "may", "may", "may"},               {"junio", "jun", "june", "jun"},
      {"julio", "jul", "july", "jul"},             {"agosto", "ago", "august", "aug"},
      {"septiembre", "sep", "september", "sept"},  {"octubre", "oct", "october", "oct"},
      {"noviembre", "nov", "november", "nov"},     {"diciembre", "dic", "december", "dec"}};
  const std::string lower = text::LowerAscii(word);
  // Two more Spanish forms of September, since each table row holds four names.
  if (lower == "setiembre" || lower == "set") return 9;
  for (int m = 0; m < 12; ++m)
    for (std::string_view name : kNames[m])
      if (lower == name) return m + 1;
  return std::nullopt;
}

bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// The number of digits decides, not the value: "29" is 2029 and "30" is 1930, but "0030" stays
// year 30, which the calendar check refuses.
int FullYear(int year, std::size_t digits) { return digits <= 2 ? year + (year < 30 ? 2000 : 1900) : year; }

// "hh:mm[:ss]" and nothing after it; the fraction of a day.
std::optional<double> ParseTime(std::string_view s) {
  auto h = TakeNumber(s, 2);
  if (!h || s.empty() || s[0] != ':') return std::nullopt;
  s.remove_prefix(1);
  auto m = TakeNumber(s, 2);
  if (!m) return std::nullopt;
  int sec = 0;
  if (!s.empty() && s[0] == ':') {
    s.remove_prefix(1);
    auto sv = TakeNumber(s, 2);
    if (!sv) return std::nullopt;
    sec = *sv;
  }
  // Hours run from 0 to 23, so "24:00" is no time. Single digits are accepted: "9:5" is 09:05.
  if (!Trim(s).empty() || *h > 23 || *m > 59 || sec > 59) return std::nullopt;
  return (*h * 3600 + *m * 60 + sec) / 86400.0;
}

// Three numbers with one separator: year first when it has four digits, else
// day, month, year; when that order gives no date, day and month swap.
std::optional<CivilTime> NumericDate(std::string_view s) {
  std::size_t firstDigits = 0;
  auto a = TakeNumber(s, 4, &firstDigits);
  if (!a || s.empty()) return std::nullopt;
  char sep = s[0];
  if (sep != '/' && sep != '-' && sep != '.') return std::nullopt;
  s.remove_prefix(1);
  auto b = TakeNumber(s, 2);
  if (!b || s.empty() || s[0] != sep) return std::nullopt;
  s.remove_prefix(1);
  std::size_t lastDigits = 0;
  auto c = TakeNumber(s, 4, &lastDigits);
  if (!c || !s.empty()) return std::nullopt;
  CivilTime t;
  if (firstDigits == 4) {
    if (lastDigits > 2) return std::nullopt;
    t.year = *a, t.month = *b, t.day = *c;
  } else {
    if (firstDigits > 2 || (lastDigits != 2 && lastDigits != 4)) return std::nullopt;
    t.day = *a, t.month = *b, t.year = FullYear(*c, lastDigits);
  }
  // "12/25/2026" has no month 25, so it becomes 25 December. The swapped result is not checked
  // again: "31/02/2026" leaves with month 31 and MakeDate refuses it.
  if (!ValidCivil(t)) std::swap(t.day, t.month);
  return t;
}

// A day, a month name and an optional year, the name first or second.
std::optional<CivilTime> NamedMonthDate(std::string_view s) {
  std::vector<std::string_view> parts;
  while (!s.empty()) {
    std::size_t n = 0;
    if (IsDigit(s[0]))
      while (n < s.size() && IsDigit(s[n])) ++n;
    else if (IsLetter(s[0]))
      while (n < s.size() && IsLetter(s[n])) ++n;
    else if (s[0] == ' ' || s[0] == '/' || s[0] == '-' || s[0] == '.' || s[0] == ',') {
      s.remove_prefix(1);
      continue;
    } else {
      return std::nullopt;
    }
    parts.push_back(s.substr(0, n));
    s.remove_prefix(n);
  }
  // Each extra word counts as a part, so "17 de diciembre de 2026" has five and is refused.
  if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
  const bool nameFirst = IsLetter(parts[0][0]);
  auto month = MonthByName(parts[nameFirst ? 0 : 1]);
  std::string_view day = parts[nameFirst ? 1 : 0];
  // The length limits on day and year also keep std::stoi within range, so it cannot throw.
  if (!month || !IsDigit(day[0]) || day.size() > 2) return std::nullopt;
  CivilTime t;
  t.month = *month;
  t.day = std::stoi(std::string(day));
  if (parts.size() == 3) {
    if (!IsDigit(parts[2][0]) || (parts[2].size() != 2 && parts[2].size() != 4)) return std::nullopt;
    t.year = FullYear(std::stoi(std::string(parts[2])), parts[2].size());
  } else {
    // Without a year, the current local one is taken, so the same text gives another date next
    // year.
    t.year = SplitDate(Now()).year;
  }
  return t;
}

}  // namespace

// Both bounds are exclusive. 1 January 100 is -657434, and its time is subtracted, so valid values
// reach almost to -657435. NaN fails the test and raises as well.
void CheckDateRange(double date) {
  // 1 January 100 to 31 December 9999, the time included.
  if (!(date > -657435.0 && date < 2958466.0)) Raise(err::kOverflow);
}

std::optional<double> ParseDate(std::string_view text) {
  std::string_view s = Trim(text);
  // The time, when there is one, is the last part: its hour ends at the first ":".
  std::optional<double> time;
  if (auto colon = s.find(':'); colon != std::string_view::npos) {
    // Walks back from the colon over the hour's digits to where the time starts: in "17/12/2026
    // 10:30" the date part is "17/12/2026".
    std::size_t hour = colon;
    while (hour > 0 && IsDigit(s[hour - 1])) --hour;
    time = ParseTime(s.substr(hour));
    if (!time) return std::nullopt;
    s = Trim(s.substr(0, hour));
    // A time alone is a bare fraction on day 0: "06:00" gives 0.25.
    if (s.empty()) return *time;
  }
  std::optional<CivilTime> t = NumericDate(s);
  // Month names are tried only when the text does not have the three-number form; a numeric date
  // that is not real is not retried.
  if (!t) t = NamedMonthDate(s);
  if (!t) return std::nullopt;
  auto date = MakeDate(*t);
  if (!date || !time) return date;
  // Before day 0 the time is subtracted, the same rule MakeDate keeps and SplitDate undoes.
  return *date >= 0 ? *date + *time : *date - *time;
}

bool IsDate(std::string_view text) { return ParseDate(text).has_value(); }

std::string FormatDate(double date, std::string_view pattern) {
  CivilTime t = SplitDate(date);
  auto two = [](int v) {
    std::string s = std::to_string(v % 100);
    return s.size() < 2 ? "0" + s : s;
  };
  std::string out;
  // Tells whether "mm" means minutes. "hh" sets it, a colon keeps it and other tokens or
  // characters clear it: "hh:mm" ends in minutes, "hh mm" in the month.
  bool afterHour = false;
  for (std::size_t i = 0; i < pattern.size();) {
    auto starts = [&](std::string_view token) { return text::EqualNoCase(pattern.substr(i, token.size()), token); };
    // The longer token must be tested first, or "yyyy" would be taken as "yy" twice and 2026 would
    // print "2626".
    if (starts("yyyy")) {
      std::string y = std::to_string(t.year);
      // Years are padded to four digits: 100 prints as "0100".
      out += std::string(4 - std::min<std::size_t>(4, y.size()), '0') + y, i += 4, afterHour = false;
    } else if (starts("yy")) {
      out += two(t.year), i += 2, afterHour = false;
    } else if (starts("mm")) {
      out += afterHour ? two(t.minute) : two(t.month), i += 2, afterHour = false;
    } else if (starts("dd")) {
      out += two(t.day), i += 2, afterHour = false;
    } else if (starts("hh")) {
      out += two(t.hour), i += 2, afterHour = true;
    } else if (starts("nn")) {
      out += two(t.minute), i += 2, afterHour = false;
    } else if (starts("ss")) {
      out += two(t.second), i += 2, afterHour = false;
    } else {
      if (pattern[i] != ':') afterHour = false;
      out += pattern[i++];
    }
  }
  return out;
}

}  // namespace platform
