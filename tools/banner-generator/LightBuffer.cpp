/*
 * Stores the picture as rows of unbounded float colours, and compresses them to the displayable
 * range only when the image is made. Direct pixel access is unchecked, while adding light drops
 * positions outside the canvas; spots and streaks go through the latter, so they may hang over the
 * edges. The coverage half takes an image's alpha, blurs it along rows and then columns, and hands
 * the values out by pixel.
 */
#include "LightBuffer.h"

#include <cmath>

namespace banner
{

namespace
{
    // Channel values above the knee are compressed smoothly towards 1 instead of clipping.
    constexpr float highlightKnee = 0.62f;

    // Splats are evaluated out to this many standard deviations.
    constexpr float gaussianReach = 3.5f;

    // The curve leaves the knee with a slope of 1, so no crease shows there, and it levels off at
    // 1. An input of 1.0 becomes about 0.86 and 2.0 about 0.99. Negative light becomes zero.
    float rollOff (float value) noexcept
    {
        if (value <= highlightKnee)
            return std::fmax (0.0f, value);

        const auto headroom = 1.0f - highlightKnee;
        return highlightKnee + headroom * (1.0f - std::exp (-(value - highlightKnee) / headroom));
    }

    juce::uint8 toByte (float value, float dither) noexcept
    {
        // Dither is in units of one code value, so it is added after scaling and before rounding.
        // The clamp is needed because dither can push black below 0, which would wrap to a bright
        // byte in the cast.
        const auto scaled = rollOff (value) * 255.0f + dither;
        return static_cast<juce::uint8> (juce::jlimit (0, 255, juce::roundToInt (scaled)));
    }
}

//==============================================================================
Light Light::fromColour (juce::Colour colour) noexcept
{
    return { colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue() };
}

Light Light::mix (Light a, Light b, float amount) noexcept
{
    // The amount is not clamped: 0 gives a, 1 gives b, and values outside that range extrapolate.
    return a * (1.0f - amount) + b * amount;
}

Light Light::operator+ (Light other) const noexcept
{
    return { red + other.red, green + other.green, blue + other.blue };
}

Light Light::operator* (float gain) const noexcept
{
    return { red * gain, green * gain, blue * gain };
}

Light Light::operator* (Light filter) const noexcept
{
    return { red * filter.red, green * filter.green, blue * filter.blue };
}

Light& Light::operator+= (Light other) noexcept
{
    red += other.red;
    green += other.green;
    blue += other.blue;
    return *this;
}

//==============================================================================
LightBuffer::LightBuffer (int widthToUse, int heightToUse)
    : width (widthToUse)
    , height (heightToUse)
    , pixels (static_cast<size_t> (widthToUse * heightToUse))
{
}

bool LightBuffer::contains (int x, int y) const noexcept
{
    return x >= 0 && y >= 0 && x < width && y < height;
}

Light& LightBuffer::at (int x, int y) noexcept
{
    // Row-major index with no range check: in a buffer 2048 wide, (3, 2) is element 4099. Callers
    // must clip first or use add().
    return pixels[static_cast<size_t> (y * width + x)];
}

Light LightBuffer::at (int x, int y) const noexcept
{
    return pixels[static_cast<size_t> (y * width + x)];
}

void LightBuffer::add (int x, int y, Light light) noexcept
{
    if (contains (x, y))
        at (x, y) += light;
}

void LightBuffer::addGaussian (juce::Point<float> centre, float sigma, Light colour) noexcept
{
    // At 3.5 sigma the weight is about 0.002, so the square cut-off hardly shows. A sigma of 2
    // gives a reach of 7 and a block of 15 by 15 pixels. Sigma must be above zero because the
    // falloff divides by its square.
    const auto reach = static_cast<int> (std::ceil (sigma * gaussianReach));
    const auto cx = juce::roundToInt (centre.x);
    const auto cy = juce::roundToInt (centre.y);
    const auto falloff = 1.0f / (2.0f * sigma * sigma);

    for (int y = cy - reach; y <= cy + reach; ++y)
    {
        for (int x = cx - reach; x <= cx + reach; ++x)
        {
            // Distances use the exact centre, and the rounded one only places the loop. A spot
            // between two pixels therefore keeps its sub-pixel position.
            const auto dx = static_cast<float> (x) - centre.x;
            const auto dy = static_cast<float> (y) - centre.y;
            add (x, y, colour * std::exp (-(dx * dx + dy * dy) * falloff));
        }
    }
}

void LightBuffer::addSpike (juce::Point<float> centre, float length, float thickness, bool horizontal, Light colour) noexcept
{
    // The streak fades exponentially along its length, which is slower than a gaussian, so it runs
    // to four lengths, where about 2 percent remains. Length and thickness are both divisors and
    // must be above zero.
    const auto along = static_cast<int> (std::ceil (length * 4.0f));
    const auto across = static_cast<int> (std::ceil (thickness * gaussianReach));
    const auto cx = juce::roundToInt (centre.x);
    const auto cy = juce::roundToInt (centre.y);

    for (int a = -along; a <= along; ++a)
    {
        for (int c = -across; c <= across; ++c)
        {
            // The loops count along and across the streak, and this maps them to x and y so that
            // one body serves both directions.
            const auto x = horizontal ? cx + a : cx + c;
            const auto y = horizontal ? cy + c : cy + a;
            const auto alongDistance = horizontal ? static_cast<float> (x) - centre.x : static_cast<float> (y) - centre.y;
            const auto acrossDistance = horizontal ? static_cast<float> (y) - centre.y : static_cast<float> (x) - centre.x;

            const auto fade = std::exp (-std::abs (alongDistance) / length);
            const auto profile = std::exp (-(acrossDistance * acrossDistance) / (2.0f * thickness * thickness));
            add (x, y, colour * (fade * profile));
        }
    }
}

juce::Image LightBuffer::toImage (juce::int64 ditherSeed) const
{
    // The image is created without being cleared, which is fine because the loops below write
    // every pixel.
    juce::Image image (juce::Image::ARGB, width, height, false);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    // A generator local to the call makes the dither depend on the seed and not on earlier random
    // draws.
    juce::Random random (ditherSeed);

    // Triangular dither of about one code value hides banding in the slow gradients.
    const auto nextDither = [&random] { return (random.nextFloat() - random.nextFloat()) * 0.75f; };

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const auto light = at (x, y);
            // Each channel draws its own dither value. The three-byte colour constructor sets full
            // alpha, so the result is opaque although the format has an alpha channel.
            data.setPixelColour (x, y, juce::Colour (toByte (light.red, nextDither()), toByte (light.green, nextDither()), toByte (light.blue, nextDither())));
        }
    }

    return image;
}

//==============================================================================
Coverage::Coverage (int widthToUse, int heightToUse)
    : width (widthToUse)
    , height (heightToUse)
    , values (static_cast<size_t> (widthToUse * heightToUse))
{
}

Coverage Coverage::fromAlpha (const juce::Image& image)
{
    Coverage coverage (image.getWidth(), image.getHeight());
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

    // Colour is ignored and alpha arrives as 0 to 1, so only how opaque the drawing is matters.
    for (int y = 0; y < coverage.height; ++y)
        for (int x = 0; x < coverage.width; ++x)
            coverage.values[static_cast<size_t> (y * coverage.width + x)] = data.getPixelColour (x, y).getFloatAlpha();

    return coverage;
}

float Coverage::at (int x, int y) const noexcept
{
    return values[static_cast<size_t> (y * width + x)];
}

Coverage Coverage::blurred (float sigma) const
{
    // The kernel is symmetric with its centre at index radius: a sigma of 2 gives a radius of 7
    // and 15 weights. Sigma must be above zero, as the weights divide by its square.
    const auto radius = static_cast<int> (std::ceil (sigma * gaussianReach));
    std::vector<float> kernel (static_cast<size_t> (2 * radius + 1));
    auto kernelSum = 0.0f;

    for (int i = -radius; i <= radius; ++i)
    {
        const auto weight = std::exp (-static_cast<float> (i * i) / (2.0f * sigma * sigma));
        kernel[static_cast<size_t> (i + radius)] = weight;
        kernelSum += weight;
    }

    // Scaling the weights to a sum of 1 keeps evenly covered areas at their level, away from the
    // borders.
    for (auto& weight : kernel)
        weight /= kernelSum;

    // A gaussian splits into a row pass and a column pass. With 15 weights that takes at most 30
    // reads per pixel instead of 225. The second pass must read the first one's output, not the
    // original values.
    Coverage horizontal (width, height), result (width, height);

    for (int y = 0; y < height; ++y)
        blurLine (values.data() + y * width, horizontal.values.data() + y * width, width, 1, kernel);

    // A column is a line whose neighbours lie one row width apart, hence the stride of width and
    // the length of height.
    for (int x = 0; x < width; ++x)
        blurLine (horizontal.values.data() + x, result.values.data() + x, height, width, kernel);

    return result;
}

// Source and destination must be separate, because later positions still read source values that
// an in-place write would have replaced.
void Coverage::blurLine (const float* source, float* destination, int length, int stride, const std::vector<float>& kernel) noexcept
{
    const auto radius = static_cast<int> (kernel.size() / 2);

    for (int i = 0; i < length; ++i)
    {
        auto sum = 0.0f;
        // The window is cut at the ends of the line without rescaling the weights, so the outside
        // counts as empty. A fully covered line therefore drops to a little over half at its first
        // pixel.
        const auto first = juce::jmax (0, i - radius);
        const auto last = juce::jmin (length - 1, i + radius);

        for (int j = first; j <= last; ++j)
            sum += source[j * stride] * kernel[static_cast<size_t> (j - i + radius)];

        destination[i * stride] = sum;
    }
}

} // namespace banner
