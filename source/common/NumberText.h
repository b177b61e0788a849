#pragma once

// Numbers as text, both ways, the same in every locale: reading the numbers
// a restored session or the settings file holds, and writing the two-decimal
// text every table shows.

#include <juce_core/juce_core.h>

#include <optional>

namespace NumberText
{
/** The finite number at the start of the text (after white space), read as
    the C library reads a decimal number in the "C" locale: an optional sign,
    digits with an optional "." and an optional exponent. Text after the
    number is ignored. Nothing for text that does not start with a number,
    for infinity and NaN, and for a number too large or too small for a
    double (one that would round to zero). */
std::optional<double> readLeadingDouble (const juce::String& text);

/** The whole number at the start of the text (after white space): an
    optional "-" and digits, nothing when there are none or the number does
    not fit an int. Text after it is ignored. */
std::optional<int> readLeadingInt (const juce::String& text);

/** Fixed-point text with exactly two decimals, "." as the decimal point and
    no grouping, rounded to nearest, ties to even, on the exact binary value.
    Infinity and NaN read "inf", "-inf", "nan" and "-nan". */
juce::String formatTwoDecimals (double value);

/** A whole number as a session or the settings file stores it: an int, or
    text that starts with a number that fits an int (readLeadingInt);
    anything else gives the fallback. Never lets the framework convert the
    text. */
int readWholeNumber (const juce::var& value, int fallback);

/** The same, nothing where that gives the fallback. */
std::optional<int> readWholeNumber (const juce::var& value);
} // namespace NumberText
