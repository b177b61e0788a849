// The number text shared by the processor and the editor, checked against
// the standard library's own conversions (which the shipped Mac build cannot
// use at its deployment target, but the tests can) on large generated sets.
// LLVM's libc++ 14 lacks the floating-point from_chars: in the libc++ build
// the comparisons are skipped, and the GCC builds run them.

#include "common/NumberText.h"
#include "support/ScopedGermanLocale.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#if defined(__cpp_lib_to_chars)
    // The feature-test macro comes from <charconv>, so this check has to stay below that include.
    // The flag is defined as 0 or 1 either way, so plain #if tests work on it.
    #define ZENTHAR_HAS_CHARCONV_ORACLE 1
#else
    #define ZENTHAR_HAS_CHARCONV_ORACLE 0
#endif

namespace
{
#if ZENTHAR_HAS_CHARCONV_ORACLE
std::string oracleTwoDecimals (double value)
{
    // The largest double has 309 digits before the point; with a sign, the point and two decimals
    // that makes 313 characters. 400 is therefore always enough, and the error code needs no
    // check.
    char text[400];
    const auto result = std::to_chars (std::begin (text), std::end (text), value, std::chars_format::fixed, 2);
    // to_chars writes no terminating zero, so the length has to come from the end pointer it
    // returns.
    return { text, result.ptr };
}

// What the readers did before: from_chars on the trimmed text, non-finite
// numbers counting as none. A leading '+' is read as the framework reads it.
std::optional<double> oracleLeadingDouble (std::string text)
{
    // from_chars skips no white space, so leading blanks are removed first.
    text = juce::String (text).trimStart().toStdString();

    // from_chars also refuses a leading '+', so one is dropped. It stays when a '-' follows: "+-1"
    // would otherwise turn into "-1" and read as a number instead of none.
    if (! text.empty() && text[0] == '+' && (text.size() == 1 || text[1] != '-'))
        text.erase (0, 1);

    double value {};
    const auto result = std::from_chars (text.data(), text.data() + text.size(), value);

    // An out-of-range text such as "1e-400" comes back as an error, but "inf" and "nan" parse
    // successfully, so they need the separate finite check.
    if (result.ec != std::errc() || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

// Unlike the double version this drops no '+', so "+5" gives no int. A number outside the int
// range is reported as an error and also gives none.
std::optional<int> oracleLeadingInt (std::string text)
{
    text = juce::String (text).trimStart().toStdString();
    int value {};
    const auto result = std::from_chars (text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() ? std::optional<int> (value) : std::nullopt;
}

double randomDouble (std::mt19937_64& random)
{
    // Every bit pattern in turn with values of the size the tables show,
    // and with exact ties in hundredths.
    switch (random() % 3)
    {
        case 0:
        {
            // Copying 64 random bits reaches NaNs, infinities and subnormals, which arithmetic on
            // ordinary numbers would hardly produce.
            double value;
            const auto bits = random();
            std::memcpy (&value, &bits, sizeof value);
            return value;
        }
        case 1:
            // A whole number divided by a power of two is exact in a double. A draw of 1 with a
            // shift of 3 gives 0.125, exactly halfway between 0.12 and 0.13, so the tie rule gets
            // exercised.
            return std::ldexp (static_cast<double> (random() % 100000000), -static_cast<int> (random() % 20));
        default:
            return std::uniform_real_distribution<double> (-1.0e7, 1.0e7) (random);
    }
}

std::string randomNumberText (std::mt19937_64& random)
{
    static const std::string pieces[] { "0", "1", "2", "5", "9", "00", "12345678901234567890", ".", ".", "e", "E", "-", "+", " ", "x", "e-3", "e+308", "e-324", "e400", "inf", "nan", "9999999999999999999" };
    std::string text;

    // Joins one to eight pieces, many of which form no valid number: "1", "2", "e-3" gives
    // "12e-3", while "e", "." gives nothing readable.
    for (auto n = 1 + random() % 8; n-- > 0;)
        text += pieces[random() % std::size (pieces)];

    return text;
}
#endif
} // namespace

TEST (NumberText, TwoDecimalsMatchTheStandardFixedFormatForEveryKindOfDouble)
{
#if ! ZENTHAR_HAS_CHARCONV_ORACLE
    GTEST_SKIP() << "no floating-point std::to_chars and from_chars in this C++ library";
#else
    // 1.005 and 2.675 are stored slightly below their decimal spelling and so round down to 1.00
    // and 2.67. 0.125 and 0.375 are exact ties and go to the even digit, 0.12 and 0.38. -0.001
    // keeps its sign as -0.00.
    const double cases[] { 0.005,
                           1.005,
                           2.675,
                           0.125,
                           0.375,
                           -0.0,
                           -0.001,
                           0.0,
                           std::numeric_limits<double>::max(),
                           -std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::min(),
                           9007199254740991.5,
                           9007199254740992.0,
                           18446744073709551616.0,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(),
                           -std::numeric_limits<double>::quiet_NaN() };

    for (const auto value : cases)
        EXPECT_EQ (NumberText::formatTwoDecimals (value).toStdString(), oracleTwoDecimals (value)) << value;

    // The fixed seed repeats the same engine draws on each run, so a mismatch can be reproduced.
    std::mt19937_64 random (20261217);
    int mismatches = 0;

    // Stops after ten mismatches, so a broken formatter does not flood the log.
    for (int i = 0; i < 300000 && mismatches < 10; ++i)
    {
        const auto value = randomDouble (random);
        const auto text = NumberText::formatTwoDecimals (value).toStdString();

        // Comparing the texts also works for NaN, which would not equal itself as a value.
        if (text != oracleTwoDecimals (value))
        {
            ++mismatches;
            ADD_FAILURE() << value << ": " << text << " instead of " << oracleTwoDecimals (value);
        }
    }
#endif
}

TEST (NumberText, LeadingNumbersReadAsTheStandardParserReadsThem)
{
#if ! ZENTHAR_HAS_CHARCONV_ORACLE
    GTEST_SKIP() << "no floating-point std::to_chars and from_chars in this C++ library";
#else
    // Reading stops at the first character that does not fit: "1e" gives 1, "0x10" gives 0 and
    // "12,5" gives 12. The 1.79...159e308 entry lies just above the largest double and gives none.
    const char* cases[] { "120",
                          "  97.31e3004999847412109",
                          "1e-400",
                          "4.9e-324",
                          "1.7976931348623159e308",
                          "1e",
                          "1.",
                          "-.5",
                          ".",
                          "1e+",
                          "0x10",
                          "-0",
                          "120abc",
                          "12,5",
                          "inf",
                          "nan",
                          "+-1",
                          "120.00499999999999545",
                          "0.000000000000000000000000000000000000001e39" };

    for (const auto* text : cases)
        EXPECT_EQ (NumberText::readLeadingDouble (text), oracleLeadingDouble (text)) << text;

    std::mt19937_64 random (17);
    int mismatches = 0;

    // Both readers get the same text and share one limit on mismatches.
    for (int i = 0; i < 200000 && mismatches < 10; ++i)
    {
        const auto text = randomNumberText (random);

        if (NumberText::readLeadingDouble (text) != oracleLeadingDouble (text))
        {
            ++mismatches;
            ADD_FAILURE() << "double from \"" << text << "\"";
        }

        if (NumberText::readLeadingInt (text) != oracleLeadingInt (text))
        {
            ++mismatches;
            ADD_FAILURE() << "int from \"" << text << "\"";
        }
    }
#endif
}

// Needs no standard-library conversion to compare with, so it runs in the libc++ build too.
TEST (NumberText, ALeadingPlusReadsAsTheFrameworkReadsIt)
{
    EXPECT_EQ (NumberText::readLeadingDouble ("+0.0"), 0.0);
    EXPECT_EQ (NumberText::readLeadingDouble ("+140.5"), 140.5);
    EXPECT_EQ (NumberText::readLeadingDouble ("+"), std::nullopt);
    EXPECT_EQ (NumberText::readLeadingDouble ("+-1"), std::nullopt);
}

TEST (NumberText, WholeNumbersStopAtTheLimitsOfAnInt)
{
    EXPECT_EQ (NumberText::readLeadingInt ("2147483647"), 2147483647);
    EXPECT_EQ (NumberText::readLeadingInt ("-2147483648"), std::numeric_limits<int>::min());
    EXPECT_EQ (NumberText::readLeadingInt ("2147483648"), std::nullopt);
    EXPECT_EQ (NumberText::readLeadingInt ("-2147483649"), std::nullopt);
    // So many digits would wrap an unchecked accumulator many times over; the answer still has to
    // be none, not some leftover value.
    EXPECT_EQ (NumberText::readLeadingInt (juce::String::repeatedString ("9", 100000)), std::nullopt);
}

TEST (NumberText, ReadingIgnoresACommaDecimalLocale)
{
    const ScopedGermanLocale german;
    // Fatal, because without the comma locale the checks below would pass and prove nothing.
    ASSERT_TRUE (german.isActive()) << "the de_DE.UTF-8 locale is missing: run scripts/setup.sh";

    // A reader that took its decimal mark from the locale would stop at the point and return 1234.
    EXPECT_EQ (NumberText::readLeadingDouble ("1234.5"), 1234.5);
    EXPECT_EQ (NumberText::readLeadingDouble ("0.125e3"), 125.0);
    // An exact tie again, so the even digit gives .12; a locale-aware formatter would write a
    // comma.
    EXPECT_EQ (NumberText::formatTwoDecimals (1234567.125), "1234567.12");
}
