// Amounts typed by the user under a locale with "," and under one with "."
// as decimal separator: what the checks accept, what the library receives and
// what a box shows once it has lost the focus, under one grouping rule.
#include <gtest/gtest.h>

#include <QLocale>

#include "frontend/amounts.h"

namespace dorvale {
namespace {

// Runs typed amounts through the numeric check, the conversion for the library and the two-decimal
// rewrite, and holds the three to one another. Each table row gives a locale, a text and the three
// expected results, and an accepted text must still be accepted after its rewrite. A second test
// crosses seven locales with plain numbers to show that the rewrite keeps the value and settles
// after one pass. The last test covers the trimming of blanks.
struct AmountCase {
  const char* name;
  QLocale::Language language;
  QLocale::Territory territory;
  const char* typed;
  bool numeric;
  const char* sent;       // what the library receives
  const char* reshown;    // the box's text after it lost the focus
};

class Amounts : public ::testing::TestWithParam<AmountCase> {};

TEST_P(Amounts, CheckedSentAndReformatted) {
  const AmountCase& c = GetParam();
  const QLocale locale(c.language, c.territory);
  const QString typed = QString::fromUtf8(c.typed);
  EXPECT_EQ(EsNumerico(typed, locale), c.numeric);
  // The conversion does not validate: it drops the locale's grouping sign and turns its decimal
  // sign into a point, even in a text the check refuses. German "12.50" thus becomes "1250", a
  // hundred times what the user may have meant, so a caller has to run the check first.
  EXPECT_EQ(NormalizarImporte(typed, locale), QString::fromUtf8(c.sent));
  // A text the check refuses comes back unchanged, the empty one included, so the user sees what
  // was typed and can correct it.
  EXPECT_EQ(TextoConDosDecimales(typed, locale), QString::fromUtf8(c.reshown));
  // What the reformat writes, the check takes.
  if (c.numeric) {
    EXPECT_TRUE(EsNumerico(QString::fromUtf8(c.reshown), locale)) << c.reshown;
  }
}

constexpr auto kGerman = QLocale::German;  // "," decimal, "." grouping from the thousands
constexpr auto kGermany = QLocale::Germany;
constexpr auto kSpanish = QLocale::Spanish;  // "," decimal, "." grouping; Qt's own form leaves 1234 ungrouped
constexpr auto kSpain = QLocale::Spain;
constexpr auto kEnglish = QLocale::English;  // "." decimal, "," grouping
constexpr auto kUs = QLocale::UnitedStates;
constexpr auto kIndia = QLocale::India;  // Qt's own form groups by two above the thousands

// Groups must have three digits and stand before the decimal sign: "1.23,4" fails on a group of
// two, "1234.567,8" on a first group of four. Rounding goes half away from zero, "-2,345" to
// "-2,35", and may add a group, "999,999" to "1.000,00". A result of zero loses its sign, "-0,001"
// to "0,00". The twenty-digit row has more digits than a double can hold, so the rewrite cannot
// pass through one. The conversion keeps outer blanks while the rewrite drops them, as " 12,5 "
// shows.
INSTANTIATE_TEST_SUITE_P(
    Locales, Amounts,
    ::testing::Values(
        AmountCase{"comma_grouped", kGerman, kGermany, "1.234,50", true, "1234.50", "1.234,50"},
        AmountCase{"comma_decimal", kGerman, kGermany, "12,5", true, "12.5", "12,50"},
        AmountCase{"comma_reformat_grouping", kGerman, kGermany, "1234,5", true, "1234.5", "1.234,50"},
        AmountCase{"comma_foreign_form", kGerman, kGermany, "1,234.50", false, "1.23450", "1,234.50"},
        AmountCase{"comma_point_as_decimal", kGerman, kGermany, "12.50", false, "1250", "12.50"},
        AmountCase{"comma_group_out_of_place", kGerman, kGermany, "1.23,4", false, "123.4", "1.23,4"},
        AmountCase{"comma_two_groups", kGerman, kGermany, "12.345.678,9", true, "12345678.9", "12.345.678,90"},
        AmountCase{"comma_ungrouped_then_group", kGerman, kGermany, "1234.567,8", false, "1234567.8", "1234.567,8"},
        AmountCase{"comma_group_after_decimal", kGerman, kGermany, "1,234.5", false, "1.2345", "1,234.5"},
        AmountCase{"comma_blanks_kept", kGerman, kGermany, " 12,5 ", true, " 12.5 ", "12,50"},
        AmountCase{"comma_below_one", kGerman, kGermany, ",5", true, ".5", "0,50"},
        AmountCase{"comma_negative", kGerman, kGermany, "-3,25", true, "-3.25", "-3,25"},
        AmountCase{"comma_two_decimal_signs", kGerman, kGermany, "1,2,3", false, "1.2.3", "1,2,3"},
        AmountCase{"comma_letters", kGerman, kGermany, "abc", false, "abc", "abc"},
        AmountCase{"comma_empty", kGerman, kGermany, "", false, "", ""},
        AmountCase{"es_four_digits_grouped", kSpanish, kSpain, "1234,5", true, "1234.5", "1.234,50"},
        AmountCase{"es_seven_digits_grouped", kSpanish, kSpain, "1234567,5", true, "1234567.5", "1.234.567,50"},
        AmountCase{"es_million", kSpanish, kSpain, "1000000", true, "1000000", "1.000.000,00"},
        AmountCase{"es_below_one", kSpanish, kSpain, "0,5", true, "0.5", "0,50"},
        AmountCase{"es_grouped_four_digits_taken", kSpanish, kSpain, "1.234,5", true, "1234.5", "1.234,50"},
        AmountCase{"es_half_rounds_away_from_zero", kSpanish, kSpain, "-2,345", true, "-2.345", "-2,35"},
        AmountCase{"es_rounding_carries_into_a_group", kSpanish, kSpain, "999,999", true, "999.999", "1.000,00"},
        AmountCase{"es_leading_zeros_dropped", kSpanish, kSpain, "0012,5", true, "0012.5", "12,50"},
        AmountCase{"es_negative_zero_has_no_sign", kSpanish, kSpain, "-0,001", true, "-0.001", "0,00"},
        AmountCase{"es_long_number_kept_digit_for_digit", kSpanish, kSpain, "12345678901234567890,125", true,
                   "12345678901234567890.125", "12.345.678.901.234.567.890,13"},
        AmountCase{"point_decimal_kept", kEnglish, kUs, "12.50", true, "12.50", "12.50"},
        AmountCase{"point_grouped", kEnglish, kUs, "1,234.50", true, "1234.50", "1,234.50"},
        AmountCase{"point_reformat", kEnglish, kUs, "1234.5", true, "1234.5", "1,234.50"},
        AmountCase{"point_two_points", kEnglish, kUs, "1.2.3", false, "1.2.3", "1.2.3"},
        AmountCase{"point_comma_as_decimal", kEnglish, kUs, "12,50", false, "1250", "12,50"},
        AmountCase{"point_other_convention", kEnglish, kUs, "1.234,50", false, "1.23450", "1.234,50"},
        AmountCase{"point_two_groups", kEnglish, kUs, "1,234,567.5", true, "1234567.5", "1,234,567.50"},
        AmountCase{"point_short_group", kEnglish, kUs, "1,23", false, "123", "1,23"},
        AmountCase{"in_grouped_by_three", kEnglish, kIndia, "1234567.5", true, "1234567.5", "1,234,567.50"},
        AmountCase{"in_grouped_by_two_refused", kEnglish, kIndia, "12,34,567.5", false, "1234567.5", "12,34,567.5"},
        AmountCase{"point_unicode_digits", kEnglish, kUs, "\xd9\xa1\xd9\xa2", false, "\xd9\xa1\xd9\xa2",
                   "\xd9\xa1\xd9\xa2"}),
    [](const ::testing::TestParamInfo<AmountCase>& info) { return std::string(info.param.name); });

// Whatever the locale's own number formatting does, the check takes every
// text the reformat writes, as the same number.
TEST(AmountRule, EveryReformattedTextIsTakenByTheCheckAsTheSameNumber) {
  const QLocale locales[] = {QLocale(kSpanish, kSpain),           QLocale(kEnglish, kUs),
                             QLocale(kGerman, kGermany),           QLocale(kEnglish, kIndia),
                             QLocale(QLocale::French, QLocale::France),  // narrow no-break space between groups
                             QLocale(kGerman, QLocale::Switzerland),     // apostrophe between groups
                             QLocale(QLocale::Swedish, QLocale::Sweden)};  // its own minus sign
  // Written with a point and an ASCII minus, and with at most two decimals, so that rewriting to
  // two decimals never changes the value and the comparison below can be exact.
  const char* const plain[] = {"0.5",       "1",          "12.5",        "999.99",     "1000",
                               "1234.5",    "12345.67",   "123456.7",    "1000000",    "1234567.5",
                               "-1234.5",   "-0.25",      "99999999.99", "1000000000", "123456789012.34"};
  for (const QLocale& locale : locales) {
    for (const char* number : plain) {
      QString typed = QString::fromLatin1(number);
      // Only the decimal sign and the minus are put in the locale's form. The typed text therefore
      // has no grouping, and whatever groups appear later come from the rewrite: for Spanish,
      // "-1234.5" is typed as "-1234,5" and becomes "-1.234,50".
      typed.replace(u'.', locale.decimalPoint());
      typed.replace(u'-', locale.negativeSign());
      const QString reformatted = TextoConDosDecimales(typed, locale);
      const QString name = locale.name() + u' ' + typed + QStringLiteral(" -> ") + reformatted;
      EXPECT_TRUE(EsNumerico(reformatted, locale)) << name.toStdString();
      EXPECT_EQ(NormalizarImporte(reformatted, locale).toDouble(), QString::fromLatin1(number).toDouble())
          << name.toStdString();
      // A second rewrite must change nothing, since a box can lose the focus many times without
      // being edited.
      EXPECT_EQ(TextoConDosDecimales(reformatted, locale), reformatted) << name.toStdString();
    }
  }
}

// Blank means the space character alone: the inner space of "a b" stays, a text of spaces becomes
// empty, and a tab or newline at either end is kept.
TEST(QuitarBlancos, RemovesOnlyBlanksAtBothEnds) {
  EXPECT_EQ(QuitarBlancos(QStringLiteral("  a b  ")), QStringLiteral("a b"));
  EXPECT_EQ(QuitarBlancos(QStringLiteral("   ")), QString());
  EXPECT_EQ(QuitarBlancos(QStringLiteral("\ta\n")), QStringLiteral("\ta\n"));
}

}  // namespace
}  // namespace dorvale
