#pragma once

// A picture drawn once into an image and copied from it afterwards.

#include <juce_graphics/juce_graphics.h>

#include <functional>

/** A picture painted once into an image at the physical resolution of the
    context it is shown in, then copied from that image until its size, the
    display scale or its source picture changes. At a fractional display
    scale it is always painted directly. A size or scale met for the
    first time is painted directly: while a window is dragged to a new size
    every frame is new, and an image would only add work. The image is built
    by the next paint at the same size and scale. */
class PictureCache
{
public:
    /** Shows the picture, of the given size, at the context's origin.
        paintPicture paints it shape by shape; source is a picture it uses,
        whose replacement calls for a new image. */
    void draw (juce::Graphics&,
               juce::Point<int> size,
               const juce::Image& source,
               const std::function<void (juce::Graphics&)>& paintPicture);

    /** True for a display scale at which every logical pixel covers whole
        physical pixels. */
    static bool isWholeNumberScale (float scale);

private:
    friend class EditorTestAccess;

    struct Key
    {
        juce::Point<int> size;
        float scale = 0.0f;
        juce::Image source;

        // The scale is compared exactly: any change at all needs a new picture.
        bool operator== (const Key& other) const
        {
            return size == other.size && std::equal_to<float>() (scale, other.scale) && source == other.source;
        }
    };

    void build (const Key&, const std::function<void (juce::Graphics&)>& paintPicture);

    juce::Image image;
    Key imageKey, lastPaintedKey;
    // Off only in tests, which compare the cached picture with the shapes.
    bool enabled = true;
};
