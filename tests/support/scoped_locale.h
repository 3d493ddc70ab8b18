// Runs a test under a real locale of the C library (LC_ALL), on every machine:
// when the machine lacks it, it is built with localedef into a private folder
// that LOCPATH names. A locale that cannot be had throws, so a test that needs
// one fails loudly instead of passing under "C".
//
//   testsupport::ScopedLocale comma(testsupport::kCommaDecimalLocale);
//   EXPECT_EQ(Variant(2.25).ToString(), "2.25");
#pragma once

#include <string>

namespace testsupport {

// Writes numbers with a decimal comma ("3,5").
inline constexpr const char* kCommaDecimalLocale = "de_DE.UTF-8";
// Upper-cases "i" to the dotted capital I and lower-cases "I" to the dotless i.
inline constexpr const char* kTurkishLocale = "tr_TR.UTF-8";

class ScopedLocale {
 public:
  // `name` is "<language>_<territory>.<charmap>". Throws std::runtime_error
  // naming what is missing (the locales package: scripts/setup.sh).
  explicit ScopedLocale(const std::string& name);
  // Back to the "C" locale.
  ~ScopedLocale();
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;
};

// The decimal separator of the current C locale.
std::string DecimalPoint();

}  // namespace testsupport
