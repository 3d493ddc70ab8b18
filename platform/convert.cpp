#include "platform/convert.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <algorithm>
#include <limits>

#include "platform/error.h"

namespace platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// "&H1F" / "&O17": the runtime reads them as 16-bit values when they fit.
std::optional<double> ParseRadixLiteral(std::string_view s) {
  if (s.size() < 3 || s[0] != '&') return std::nullopt;
  int base = 0;
  if (s[1] == 'h' || s[1] == 'H') base = 16;
  if (s[1] == 'o' || s[1] == 'O') base = 8;
  if (base == 0) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(s.data() + 2, s.data() + s.size(), value, base);
  if (ec != std::errc() || end != s.data() + s.size() || value > 0xFFFFFFFFu) return std::nullopt;
  if (value <= 0xFFFF) return static_cast<double>(static_cast<std::int16_t>(value));
  return static_cast<double>(static_cast<std::int32_t>(value));
}

double ParseDecimal(std::string_view s) {
  double value = 0;
  std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
  return value;
}

}  // namespace

std::optional<double> ParseNumber(std::string_view text) {
  std::string_view s = Trim(text);
  if (auto radix = ParseRadixLiteral(s)) return radix;
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  std::size_t digits = 0;
  std::string mantissa;
  while (i < s.size() && IsDigit(s[i])) mantissa += s[i++], ++digits;
  if (i < s.size() && s[i] == '.') {
    mantissa += s[i++];
    while (i < s.size() && IsDigit(s[i])) mantissa += s[i++], ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    std::string exponent = "e";
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) exponent += s[i++];
    std::size_t expDigits = 0;
    while (i < s.size() && IsDigit(s[i])) exponent += s[i++], ++expDigits;
    if (expDigits == 0) return std::nullopt;
    mantissa += exponent;
  }
  if (i != s.size()) return std::nullopt;
  double value = ParseDecimal(mantissa);
  if (!std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

bool IsNumeric(std::string_view text) { return ParseNumber(text).has_value(); }

double Val(std::string_view text) {
  std::string s;
  for (char c : text)
    if (!IsBlank(c)) s += c;
  if (s.size() > 1 && s[0] == '&') {
    std::size_t end = 2;
    while (end < s.size() && std::isxdigit(static_cast<unsigned char>(s[end]))) ++end;
    if (auto radix = ParseRadixLiteral(std::string_view(s).substr(0, end))) return *radix;
    return 0;
  }
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t start = i, digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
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
  return s[0] == '-' ? -value : value;
}

double RoundHalfEven(double value) { return std::nearbyint(value); }  // default FE_TONEAREST

std::int16_t ToInteger(double value) {
  double r = RoundHalfEven(value);
  if (!(r >= -32768.0 && r <= 32767.0)) Raise(err::kOverflow);
  return static_cast<std::int16_t>(r);
}

std::int32_t ToLong(double value) {
  double r = RoundHalfEven(value);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) Raise(err::kOverflow);
  return static_cast<std::int32_t>(r);
}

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
  if (value == 0) return "0";
  if (std::nearbyint(value) == value && std::fabs(value) < 1e15) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(value));
    return std::string(buf, end);
  }
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  std::string text(buf, end);
  // to_chars keeps trailing zeros of the fraction in general form only when
  // asked for them; strip a "e+xx" form's redundancy is not needed here.
  return text;
}

// --- dates ---------------------------------------------------------------------

namespace {

constexpr std::int64_t kSerialEpochDays = -25569;  // 1899-12-30 relative to 1970-01-01

bool ValidCivil(const CivilTime& t) {
  using namespace std::chrono;
  if (t.year < 100 || t.year > 9999) return false;
  year_month_day ymd{year(t.year), month(static_cast<unsigned>(t.month)),
                     day(static_cast<unsigned>(t.day))};
  return ymd.ok() && t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 &&
         t.second >= 0 && t.second < 60;
}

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
  double days = static_cast<double>(sys_days(ymd).time_since_epoch().count() - kSerialEpochDays);
  double fraction = (t.hour * 3600 + t.minute * 60 + t.second) / 86400.0;
  // Before the epoch the runtime keeps the time as a positive fraction of a negative day.
  return days >= 0 ? days + fraction : days - fraction;
}

CivilTime SplitDate(double date) {
  using namespace std::chrono;
  double whole = std::trunc(date);
  double fraction = std::fabs(date - whole);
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
  CivilTime t{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
              std::min(local.tm_sec, 59)};
  return *MakeDate(t);
}

std::optional<double> ParseDate(std::string_view text) {
  std::string_view s = Trim(text);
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
  if (!c) return std::nullopt;
  CivilTime t;
  if (firstDigits == 4) {
    t.year = *a, t.month = *b, t.day = *c;
    if (lastDigits > 2) return std::nullopt;
  } else {
    if (firstDigits > 2) return std::nullopt;
    t.day = *a, t.month = *b, t.year = *c;
    if (lastDigits == 2) t.year += t.year < 30 ? 2000 : 1900;
    else if (lastDigits != 4) return std::nullopt;
  }
  s = Trim(s);
  if (!s.empty()) {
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
    if (!Trim(s).empty()) return std::nullopt;
    t.hour = *h, t.minute = *m, t.second = sec;
  }
  return MakeDate(t);
}

bool IsDate(std::string_view text) { return ParseDate(text).has_value(); }

std::string FormatDate(double date, std::string_view pattern) {
  CivilTime t = SplitDate(date);
  auto two = [](int v) {
    std::string s = std::to_string(v % 100);
    return s.size() < 2 ? "0" + s : s;
  };
  std::string out;
  bool afterHour = false;
  for (std::size_t i = 0; i < pattern.size();) {
    auto starts = [&](std::string_view token) {
      if (pattern.size() - i < token.size()) return false;
      for (std::size_t k = 0; k < token.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(pattern[i + k])) != token[k]) return false;
      return true;
    };
    if (starts("yyyy")) {
      std::string y = std::to_string(t.year);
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
