#pragma once

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdlib>

/** A transparent, software-rendered image to paint into. */
inline juce::Image makeCanvas (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

/** Passes when every channel of two colours differs by at most the tolerance. */
inline testing::AssertionResult coloursMatch (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    const auto close = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= tolerance; };

    if (close (actual.getAlpha(), expected.getAlpha()) && close (actual.getRed(), expected.getRed())
        && close (actual.getGreen(), expected.getGreen()) && close (actual.getBlue(), expected.getBlue()))
        return testing::AssertionSuccess();

    return testing::AssertionFailure() << "colour 0x" << actual.toDisplayString (true)
                                       << " is not 0x" << expected.toDisplayString (true)
                                       << " (tolerance " << tolerance << ")";
}

/** Passes when a pixel shows the colour (within the tolerance). */
inline testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 2)
{
    auto result = coloursMatch (image.getPixelAt (x, y), expected, tolerance);

    if (! result)
        result << " at (" << x << ", " << y << ")";

    return result;
}

/** Passes when nothing at all was painted on a pixel. */
inline testing::AssertionResult pixelIsClear (const juce::Image& image, int x, int y)
{
    const auto alpha = image.getPixelAt (x, y).getAlpha();

    if (alpha == 0)
        return testing::AssertionSuccess();

    return testing::AssertionFailure() << "pixel (" << x << ", " << y << ") was painted, alpha " << (int) alpha;
}

/** The smallest rectangle holding every painted pixel; empty when nothing was painted. */
inline juce::Rectangle<int> paintedBounds (const juce::Image& image)
{
    juce::Rectangle<int> bounds;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });

    return bounds;
}
