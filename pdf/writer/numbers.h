// The number forms of page content. Every form writes "." as decimal point and
// never an exponent, whatever the process locale.
#pragma once

#include <cstdint>
#include <string>

namespace pdf {

// The integer in decimal, "-" when negative: 842, -20.
std::string Whole(std::int64_t value);

// An indirect reference to object `number`: "12 0 R".
std::string Ref(std::int16_t number);

// Rounded to the nearest whole number, halves to the even neighbour: 700.5 -> 700.
std::string Rounded(double value);

// Whole values without a point, others with up to 15 significant digits and no
// trailing zeros: 20, 20.5, 0.333333333333333.
std::string General(double value);

// Exactly `decimals` digits after the point (the "0.0", "0.00", "0.0000"
// forms), rounded half away from zero on the 15-digit value. A result that
// rounds to zero carries no sign.
std::string Fixed(double value, int decimals);

// The three components of a colour 0x00BBGGRR as "r g b", each byte / 255 in
// the form "0.0": 128 gives 0.5.
std::string ColorComponents(std::int32_t color);

// Component 0 (red), 1 (green) or 2 (blue) of a colour by remainders (a
// negative colour gives negative parts); 0 for any other index.
std::int16_t ColorComponent(std::int32_t color, std::int32_t index);

}  // namespace pdf
