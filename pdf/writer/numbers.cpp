/*
 * Turns numbers into the plain decimal text of page content. General and Fixed split a double with
 * ToDecimal into at most 15 significant digits and a point position, then hand them to Layout,
 * which pads with zeros and places point and sign. Fixed rounds on those decimal digits, not on
 * the binary value, so 2.675 with two decimals gives 2.68.
 */
#include "pdf/writer/numbers.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "platform/error.h"

namespace pdf {
namespace {

// |value| as significant digits (no trailing zeros) with the decimal point
// after `point` of them: 0.05 is {"5", -1}, 1234.5 is {"12345", 4}.
struct Decimal {
  bool negative = false;
  std::string digits;
  int point = 0;
};

// Zero comes back with no digits, which Layout prints as zeros. 0.05 is formatted as
// 5.00000000000000e-02, and exponent -2 gives point -1.
Decimal ToDecimal(double value) {
  if (!std::isfinite(value)) platform::Raise(platform::err::kOverflow);
  Decimal d;
  d.negative = std::signbit(value);
  if (value == 0) return d;
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
  std::string_view text(buf, res.ptr - buf);  // d.dddddddddddddde+XX
  std::size_t e = text.find('e');
  d.digits.push_back(text[0]);
  d.digits.append(text.substr(2, e - 2));
  int exponent = 0;
  std::string_view exp = text.substr(e + 1);
  // std::from_chars does not accept a leading plus sign.
  if (exp.front() == '+') exp.remove_prefix(1);
  std::from_chars(exp.data(), exp.data() + exp.size(), exponent);
  d.point = exponent + 1;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// Digits with the point after `point` of them, exactly `decimals` after it.
std::string Layout(bool negative, const std::string& digits, int point, int decimals) {
  std::string out;
  // The sign is dropped when no digit but zero is left, so -0.04 with one decimal gives 0.0.
  if (negative && digits.find_first_not_of('0') != std::string::npos) out.push_back('-');
  if (point <= 0) {
    out.push_back('0');
  } else {
    for (int i = 0; i < point; ++i) out.push_back(i < static_cast<int>(digits.size()) ? digits[i] : '0');
  }
  if (decimals > 0) {
    out.push_back('.');
    for (int i = 0; i < decimals; ++i) {
      int at = point + i;
      out.push_back(at >= 0 && at < static_cast<int>(digits.size()) ? digits[at] : '0');
    }
  }
  return out;
}

}  // namespace

std::string Whole(std::int64_t value) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

std::string Ref(std::int16_t number) { return Whole(number) + " 0 R"; }

std::string Rounded(double value) {
  if (!std::isfinite(value) || std::fabs(value) > 9.0e18) platform::Raise(platform::err::kOverflow);
  return Whole(static_cast<std::int64_t>(std::nearbyint(value)));
}

std::string General(double value) {
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
    return Whole(static_cast<std::int64_t>(value));
  Decimal d = ToDecimal(value);
  // A whole value of 1e15 or more has its point at or past the last digit and gets no decimals:
  // 1e20 is "1" with point 21, padded with zeros.
  int decimals = std::max(0, static_cast<int>(d.digits.size()) - d.point);
  return Layout(d.negative, d.digits, d.point, decimals);
}

std::string Fixed(double value, int decimals) {
  Decimal d = ToDecimal(value);
  int keep = d.point + decimals;  // digits that stay
  // Here the value is under a tenth of the last kept place and can only round to zero, as 0.004
  // does with one decimal.
  if (keep < 0) return Layout(false, "", 0, decimals);
  if (keep < static_cast<int>(d.digits.size())) {
    bool up = d.digits[keep] >= '5';
    d.digits.resize(keep);
    if (up) {
      // Carries through nines: 9.96 with one decimal is "996", point 1; rounding up the kept "99"
      // gives "100", point 2, so 10.0.
      int i = keep - 1;
      for (; i >= 0 && d.digits[i] == '9'; --i) d.digits[i] = '0';
      if (i >= 0) {
        ++d.digits[i];
      } else {
        d.digits.insert(d.digits.begin(), '1');
        ++d.point;
      }
    }
  }
  return Layout(d.negative, d.digits, d.point, decimals);
}

// Remainders keep the sign: -1 gives -1, 0 and 0, where ColorComponents works from the bytes 255,
// 0 and 0.
std::int16_t ColorComponent(std::int32_t color, std::int32_t index) {
  switch (index) {
    case 0: return static_cast<std::int16_t>(color % 256);
    case 1: return static_cast<std::int16_t>((color / 256) % 256);
    case 2: return static_cast<std::int16_t>((color / 65536) % 256);
    default: return 0;
  }
}

std::string ColorComponents(std::int32_t color) {
  // Truncating division then a mask: a negative colour still gives bytes.
  const std::int32_t parts[3] = {color & 0xFF, (color / 256) & 0xFF, (color / 65536) & 0xFF};
  std::string out;
  for (int i = 0; i < 3; ++i) {
    if (i) out.push_back(' ');
    out += Fixed(parts[i] / 255.0, 1);
  }
  return out;
}

}  // namespace pdf
