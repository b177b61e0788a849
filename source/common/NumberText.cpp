// Numbers as text: the leading-number readers, the two-decimal writer, then
// the whole-number reader for stored sizes. None of them consults the
// process locale, which a host may have set to one with a decimal comma, nor
// the framework's number conversion, which overflows on long digit runs.

#include "NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace NumberText
{
namespace
{
    bool isDigit (char c) { return c >= '0' && c <= '9'; }

    const char* skipDigits (const char* p, const char* end)
    {
        while (p != end && isDigit (*p))
            ++p;

        return p;
    }

    /** A decimal number taken apart: its sign, all its significant digits run
    together, and the power of ten to multiply them by. */
    struct DecimalParts
    {
        bool negative = false;
        std::string digits;
        std::int64_t exponent = 0;
    };

    // Exponents beyond this give infinity or zero for any number of digits a
    // text can hold; stopping here keeps the arithmetic from overflowing.
    constexpr std::int64_t exponentLimit = 1000000000;

    std::int64_t readExponentDigits (const char* p, const char* end)
    {
        std::int64_t exponent = 0;

        for (; p != end && isDigit (*p); ++p)
            exponent = std::min (exponentLimit, exponent * 10 + (*p - '0'));

        return exponent;
    }

    /** Splits the longest prefix of [p, end) that forms a decimal number, as
    strtod's decimal form in the "C" locale; nothing when there is none. */
    std::optional<DecimalParts> splitLeadingDecimal (const char* p, const char* end)
    {
        DecimalParts parts;

        if (p != end && (*p == '-' || *p == '+'))
            parts.negative = (*p++ == '-');

        const auto* integerEnd = skipDigits (p, end);
        parts.digits.assign (p, integerEnd);
        p = integerEnd;

        if (p != end && *p == '.')
        {
            const auto* fractionEnd = skipDigits (p + 1, end);
            parts.digits.append (p + 1, fractionEnd);
            parts.exponent = -static_cast<std::int64_t> (fractionEnd - (p + 1));
            p = fractionEnd;
        }

        if (parts.digits.empty())
            return std::nullopt;

        // An exponent counts only when digits follow the 'e' and its sign.
        if (p != end && (*p == 'e' || *p == 'E'))
        {
            auto* q = p + 1;
            const auto negativeExponent = q != end && *q == '-';

            if (q != end && (*q == '-' || *q == '+'))
                ++q;

            if (q != end && isDigit (*q))
            {
                const auto exponent = readExponentDigits (q, end);
                parts.exponent += negativeExponent ? -exponent : exponent;
            }
        }

        return parts;
    }
} // namespace

std::optional<double> readLeadingDouble (const juce::String& text)
{
    const auto trimmed = text.trimStart().toStdString();
    const auto parts = splitLeadingDecimal (trimmed.data(), trimmed.data() + trimmed.size());

    if (! parts.has_value())
        return std::nullopt;

    // Digits and an exponent with no decimal point read the same in every
    // locale, so strtod rounds them correctly whatever the host has set.
    const auto plain = parts->digits + "e" + std::to_string (parts->exponent);
    const auto magnitude = std::strtod (plain.c_str(), nullptr);
    const auto hasNonZeroDigit = parts->digits.find_first_not_of ('0') != std::string::npos;

    if (std::isinf (magnitude) || (std::fpclassify (magnitude) == FP_ZERO && hasNonZeroDigit))
        return std::nullopt;

    return parts->negative ? -magnitude : magnitude;
}

std::optional<int> readLeadingInt (const juce::String& text)
{
    const auto trimmed = text.trimStart().toStdString();
    const auto* p = trimmed.data();
    const auto* end = p + trimmed.size();
    const auto negative = p != end && *p == '-';

    if (negative)
        ++p;

    if (p == end || ! isDigit (*p))
        return std::nullopt;

    // One past the largest magnitude an int holds, for the negative side.
    constexpr std::int64_t limit = static_cast<std::int64_t> (std::numeric_limits<int>::max()) + 1;
    std::int64_t magnitude = 0;

    for (; p != end && isDigit (*p); ++p)
    {
        magnitude = magnitude * 10 + (*p - '0');

        if (magnitude > limit)
            return std::nullopt;
    }

    if (! negative && magnitude == limit)
        return std::nullopt;

    return static_cast<int> (negative ? -magnitude : magnitude);
}

//==============================================================================
namespace
{
    /** The decimal digits of mantissa * 2^shift, exactly, for any double's
    mantissa and exponent. */
    std::string wholeNumberDigits (std::uint64_t mantissa, int shift)
    {
        // Little-endian limbs of nine decimal digits each.
        constexpr std::uint64_t limbBase = 1000000000;
        std::vector<std::uint64_t> limbs;

        for (; mantissa > 0; mantissa /= limbBase)
            limbs.push_back (mantissa % limbBase);

        // Doubled up to 29 times per pass: a limb times 2^29 still fits 64 bits.
        for (constexpr int maxStep = 29; shift > 0; shift -= maxStep)
        {
            const auto step = std::min (shift, maxStep);
            std::uint64_t carry = 0;

            for (auto& limb : limbs)
            {
                const auto product = (limb << step) + carry;
                limb = product % limbBase;
                carry = product / limbBase;
            }

            for (; carry > 0; carry /= limbBase)
                limbs.push_back (carry % limbBase);
        }

        if (limbs.empty())
            return "0";

        auto digits = std::to_string (limbs.back());

        for (auto i = limbs.size() - 1; i-- > 0;)
        {
            const auto limb = std::to_string (limbs[i]);
            digits.append (9 - limb.size(), '0').append (limb);
        }

        return digits;
    }

    /** mantissa * 2^-bits in hundredths, rounded to nearest, ties to even. */
    std::uint64_t roundedHundredths (std::uint64_t mantissa, int bits)
    {
        // mantissa < 2^53, so 100 * mantissa < 2^60 and is exact; from 61 bits
        // on it is below half of 2^bits and rounds to zero.
        const auto scaled = mantissa * 100;

        if (bits >= 61)
            return 0;

        const auto quotient = scaled >> bits;
        const auto remainder = scaled & ((std::uint64_t { 1 } << bits) - 1);
        const auto half = std::uint64_t { 1 } << (bits - 1);
        const auto roundsUp = remainder > half || (remainder == half && (quotient & 1) != 0);
        return quotient + (roundsUp ? 1 : 0);
    }
} // namespace

juce::String formatTwoDecimals (double value)
{
    const std::string sign = std::signbit (value) ? "-" : "";

    if (std::isnan (value))
        return sign + "nan";

    if (std::isinf (value))
        return sign + "inf";

    // |value| = mantissa * 2^shift with a whole-number mantissa of 53 bits.
    int exponent = 0;
    const auto fraction = std::frexp (std::fabs (value), &exponent);
    constexpr int mantissaBits = std::numeric_limits<double>::digits;
    const auto mantissa = static_cast<std::uint64_t> (std::ldexp (fraction, mantissaBits));
    const auto shift = exponent - mantissaBits;

    if (shift >= 0)
        return sign + wholeNumberDigits (mantissa, shift) + ".00";

    const auto hundredths = roundedHundredths (mantissa, -shift);
    const auto cents = hundredths % 100;
    return sign + std::to_string (hundredths / 100) + (cents < 10 ? ".0" : ".") + std::to_string (cents);
}

std::optional<int> readWholeNumber (const juce::var& value)
{
    if (value.isInt())
        return static_cast<int> (value);

    if (! value.isString())
        return std::nullopt;

    return readLeadingInt (value.toString());
}

int readWholeNumber (const juce::var& value, int fallback) { return readWholeNumber (value).value_or (fallback); }
} // namespace NumberText
