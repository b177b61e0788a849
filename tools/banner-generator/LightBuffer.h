#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace banner
{

/** An RGB colour with unbounded float channels, so that layers of light can be summed. */
struct Light
{
    float red = 0.0f, green = 0.0f, blue = 0.0f;

    static Light fromColour (juce::Colour colour) noexcept;
    static Light mix (Light a, Light b, float amount) noexcept;

    Light operator+ (Light other) const noexcept;
    Light operator* (float gain) const noexcept;
    Light operator* (Light filter) const noexcept;
    Light& operator+= (Light other) noexcept;
};

/** A floating-point canvas. The scene's layers add or blend light into it, and it is
    turned into an opaque 8-bit image at the end, with a soft highlight roll-off and a
    little deterministic dither against banding in the dark gradients.
*/
class LightBuffer
{
public:
    LightBuffer (int widthToUse, int heightToUse);

    int getWidth() const noexcept { return width; }
    int getHeight() const noexcept { return height; }

    bool contains (int x, int y) const noexcept;

    Light& at (int x, int y) noexcept;
    Light at (int x, int y) const noexcept;

    /** Adds light at a pixel, ignoring positions outside the canvas. */
    void add (int x, int y, Light light) noexcept;

    /** Adds a round gaussian spot of light: its centre gets the full colour. */
    void addGaussian (juce::Point<float> centre, float sigma, Light colour) noexcept;

    /** Adds a thin horizontal or vertical streak of light that fades with distance. */
    void addSpike (juce::Point<float> centre, float length, float thickness, bool horizontal, Light colour) noexcept;

    /** Calls fn (x, y, Light&) for every pixel. */
    template <typename Function>
    void forEachPixel (Function&& fn)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                fn (x, y, at (x, y));
    }

    juce::Image toImage (juce::int64 ditherSeed) const;

private:
    int width, height;
    std::vector<Light> pixels;
};

/** A single-channel float image, used for masks that get blurred into glows. */
class Coverage
{
public:
    Coverage (int widthToUse, int heightToUse);

    /** Takes the alpha channel of an image as coverage. */
    static Coverage fromAlpha (const juce::Image& image);

    float at (int x, int y) const noexcept;

    /** A gaussian-blurred copy; sigma is in pixels. */
    Coverage blurred (float sigma) const;

private:
    static void blurLine (const float* source, float* destination, int length, int stride, const std::vector<float>& kernel) noexcept;

    int width, height;
    std::vector<float> values;
};

} // namespace banner
