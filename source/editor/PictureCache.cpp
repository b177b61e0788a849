// The picture cache: when to paint directly, when to build the image, and
// how the image is shown; a component painted from its own picture.

#include "PictureCache.h"

#include <cmath>
#include <utility>

bool PictureCache::isWholeNumberScale (float scale)
{
    constexpr float tolerance = 1.0e-4f;
    return scale >= 1.0f - tolerance && std::abs (scale - std::round (scale)) < tolerance;
}

void PictureCache::draw (juce::Graphics& g, const Subject& subject, const std::function<void (juce::Graphics&)>& paintPicture)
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

    const Key key { subject, scale };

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
    const auto left = (float) subject.leftInWindow;
    const auto part = ((g.getClipBounds().toFloat() + juce::Point<float> (left, 0.0f)) * key.scale)
                          .getSmallestIntegerContainer()
                          .getIntersection (image.getBounds().withTrimmedLeft (juce::roundToInt (left * key.scale)));

    if (part.isEmpty())
        return;

    g.setOpacity (1.0f);
    g.drawImageTransformed (image.getClippedImage (part),
                            juce::AffineTransform::translation ((float) part.getX(), (float) part.getY()).scaled (1.0f / key.scale).translated (-left, 0.0f));
}

void PictureCache::release()
{
    image = {};
    lastPaintedKey = {};
}

void PictureCache::build (const Key& key, const std::function<void (juce::Graphics&)>& paintPicture)
{
    const auto& subject = key.subject;
    const auto physicalWidth = juce::jmax (1, (int) std::ceil ((float) (subject.leftInWindow + subject.size.x) * key.scale));
    const auto physicalHeight = juce::jmax (1, (int) std::ceil ((float) subject.size.y * key.scale));

    image = juce::Image (juce::Image::ARGB, physicalWidth, physicalHeight, true);
    imageKey = key;

    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (key.scale));
        g.setOrigin (subject.leftInWindow, 0);
        g.reduceClipRegion (0, 0, subject.size.x, subject.size.y);
        paintPicture (g);
    }

    // An opaque picture is kept without its alpha channel: it is then copied
    // onto the display rather than blended, which is faster and gives the
    // same pixels. It is painted with one all the same: some renderers round
    // a blend into an image without alpha differently.
    if (subject.opaque)
        image = image.convertedToFormat (juce::Image::RGB);
}

//==============================================================================
ComponentPicture::ComponentPicture (juce::Component& c, std::function<juce::String()> describe)
    : owner (c)
    , describeContent (std::move (describe))
{
}

void ComponentPicture::paint (juce::Graphics& g)
{
    // Where a paint of the whole window puts the component's left edge.
    int leftInWindow = 0;
    for (auto* c = &owner; c->getParentComponent() != nullptr; c = c->getParentComponent())
        leftInWindow += c->getX();

    const PictureCache::Subject subject { { owner.getWidth(), owner.getHeight() },
                                          {},
                                          describeContent() + "; repaint " + juce::String (repaintsAsked),
                                          leftInWindow,
                                          owner.isOpaque() };

    picture.draw (g, subject, [this] (juce::Graphics& pictureGraphics) { owner.paintEntireComponent (pictureGraphics, false); });
}

bool ComponentPicture::invalidateAll()
{
    ++repaintsAsked;
    return true;
}

bool ComponentPicture::invalidate (const juce::Rectangle<int>&)
{
    ++repaintsAsked;
    return true;
}

void ComponentPicture::releaseResources()
{
    picture.release();
}
