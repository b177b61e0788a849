#include "processor/PluginProcessor.h"
#include "support/ScopedGermanLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>

namespace
{
using Row = ZentharCalculatorAudioProcessor::DisplayRow;

std::vector<Row> rowsAt (double bpm)
{
    ZentharCalculatorAudioProcessor processor;
    return processor.buildRows (bpm);
}

void expectRow (const Row& actual, const Row& expected)
{
    EXPECT_EQ (actual.label, expected.label);
    EXPECT_EQ (actual.normal, expected.normal) << expected.label;
    EXPECT_EQ (actual.dotted, expected.dotted) << expected.label;
    EXPECT_EQ (actual.triplet, expected.triplet) << expected.label;
}

const std::vector<Row> rowsAt120 {
    { "1/1\n(1 Bar)", "2000.00 ms / 0.50 Hz", "3000.00 ms / 0.33 Hz", "1333.33 ms / 0.75 Hz" },
    { "1/2\n(2 Beats)", "1000.00 ms / 1.00 Hz", "1500.00 ms / 0.67 Hz", "666.67 ms / 1.50 Hz" },
    { "1/4\n(1 Beat)", "500.00 ms / 2.00 Hz", "750.00 ms / 1.33 Hz", "333.33 ms / 3.00 Hz" },
    { "1/8", "250.00 ms / 4.00 Hz", "375.00 ms / 2.67 Hz", "166.67 ms / 6.00 Hz" },
    { "1/16", "125.00 ms / 8.00 Hz", "187.50 ms / 5.33 Hz", "83.33 ms / 12.00 Hz" },
    { "1/32", "62.50 ms / 16.00 Hz", "93.75 ms / 10.67 Hz", "41.67 ms / 24.00 Hz" },
    { "1/64", "31.25 ms / 32.00 Hz", "46.88 ms / 21.33 Hz", "20.83 ms / 48.00 Hz" },
    { "1/128", "15.62 ms / 64.00 Hz", "23.44 ms / 42.67 Hz", "10.42 ms / 96.00 Hz" },
    { "1/256", "7.81 ms / 128.00 Hz", "11.72 ms / 85.33 Hz", "5.21 ms / 192.00 Hz" },
    { "1/512", "3.91 ms / 256.00 Hz", "5.86 ms / 170.67 Hz", "2.60 ms / 384.00 Hz" },
};

const Row firstRowAt1 { "1/1\n(1 Bar)", "240000.00 ms / 0.00 Hz", "360000.00 ms / 0.00 Hz", "160000.00 ms / 0.01 Hz" };
const Row lastRowAt1 { "1/512", "468.75 ms / 2.13 Hz", "703.12 ms / 1.42 Hz", "312.50 ms / 3.20 Hz" };
}

TEST (TimingRows, TheWholeTableAt120Bpm)
{
    const auto rows = rowsAt (120.0);
    ASSERT_EQ (rows.size(), rowsAt120.size());

    for (size_t i = 0; i < rows.size(); ++i)
        expectRow (rows[i], rowsAt120[i]);
}

TEST (TimingRows, FastestManualTempo)
{
    const auto rows = rowsAt (300.0);
    ASSERT_EQ (rows.size(), 10u);
    expectRow (rows.front(), { "1/1\n(1 Bar)", "800.00 ms / 1.25 Hz", "1200.00 ms / 0.83 Hz", "533.33 ms / 1.88 Hz" });
    expectRow (rows.back(), { "1/512", "1.56 ms / 640.00 Hz", "2.34 ms / 426.67 Hz", "1.04 ms / 960.00 Hz" });
}

TEST (TimingRows, TemposBelowOneBpmGiveTheOneBpmRows)
{
    for (const auto bpm : { 1.0, 0.5, 0.0, -42.0, std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity() })
    {
        SCOPED_TRACE (bpm);
        const auto rows = rowsAt (bpm);
        ASSERT_EQ (rows.size(), 10u);
        expectRow (rows.front(), firstRowAt1);
        expectRow (rows.back(), lastRowAt1);
    }
}

TEST (TimingRows, HostTemposAboveTheManualRangeAreUsedUnchanged)
{
    const auto rows = rowsAt (600.0);
    EXPECT_EQ (rows.front().normal, "400.00 ms / 2.50 Hz");
}

TEST (TimingRows, OnlyTheFirstThreeLabelsHaveASecondLine)
{
    const auto rows = rowsAt (97.3);

    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ (rows[i].label.containsChar ('\n'), i < 3) << rows[i].label;
}

TEST (NumberText, TwoDecimalsRoundHalfToEven)
{
    struct Case
    {
        double value;
        const char* text;
    };

    const Case cases[] {
        { 15.625, "15.62" },
        { 46.875, "46.88" },
        { 0.0, "0.00" },
        { 0.005, "0.01" }, // the double just above 0.005
        { 2000.0, "2000.00" },
        { 1234567.891, "1234567.89" },
        { 1.0e20, "100000000000000000000.00" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ZentharCalculatorAudioProcessor::formatTwoDecimals (c.value), juce::String (c.text)) << c.value;
}

TEST (NumberText, CellsIgnoreACommaDecimalGroupingLocale)
{
    std::vector<Row> rows;
    juce::String cell;
    {
        const ScopedGermanLocale german;
        ASSERT_TRUE (german.isActive()) << "the de_DE.UTF-8 locale is missing: run scripts/setup.sh";

        // Prove the locale really groups and uses a comma before trusting the test.
        std::ostringstream probe;
        probe << std::fixed << std::setprecision (2) << 2000.0;
        EXPECT_EQ (probe.str(), "2.000,00");

        rows = rowsAt (120.0);
        cell = ZentharCalculatorAudioProcessor::formatCell (123456.789, 0.5);
    }

    expectRow (rows.front(), rowsAt120.front());
    EXPECT_EQ (cell, "123456.79 ms / 0.50 Hz");
}
