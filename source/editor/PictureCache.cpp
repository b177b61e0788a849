// The picture cache: when to paint directly, when to build the image, and
// how the image is shown.

#include "PictureCache.h"

#include <cmath>

bool PictureCache::isWholeNumberScale (float scale)
{
    constexpr float tolerance = 1.0e-4f;
    return scale >= 1.0f - tolerance && std::abs (scale - std::round (scale)) < tolerance;
}

void PictureCache::draw (juce::Graphics& g,
                         juce::Point<int> size,
                         const juce::Image& source,
                         const std::function<void (juce::Graphics&)>& paintPicture)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    // At a fractional scale a whole logical pixel can start part-way into a
    // physical one, where an image could not match the shapes pixel for pixel.
    if (! enabled || ! isWholeNumberScale (scale))
    {
        image = {};
        paintPicture (g);
        return;
    }

    const Key key { size, scale, source };

    if (image.isNull() || ! (imageKey == key))
    {
        if (! (lastPaintedKey == key))
        {
            image = {};
            lastPaintedKey = key;
            paintPicture (g);
            return;
        }

        build (key, paintPicture);
    }

    // The image has one pixel per physical pixel, so it lands on the display
    // unscaled, as sharp as the shapes painted directly. Only the part under
    // the clip is handed over: the renderer builds an outline of the whole
    // image it is given before clipping it.
    const auto part = (g.getClipBounds().toFloat() * key.scale).getSmallestIntegerContainer().getIntersection (image.getBounds());

    g.setOpacity (1.0f);
    g.drawImageTransformed (image.getClippedImage (part),
                            juce::AffineTransform::translation ((float) part.getX(), (float) part.getY()).scaled (1.0f / key.scale));
}

void PictureCache::build (const Key& key, const std::function<void (juce::Graphics&)>& paintPicture)
{
    const auto physicalWidth = juce::jmax (1, (int) std::ceil ((float) key.size.x * key.scale));
    const auto physicalHeight = juce::jmax (1, (int) std::ceil ((float) key.size.y * key.scale));

    image = juce::Image (juce::Image::ARGB, physicalWidth, physicalHeight, true);
    imageKey = key;

    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (key.scale));
    paintPicture (g);
}
