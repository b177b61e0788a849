#pragma once

// A picture drawn once into an image and copied from it afterwards; and a
// component painted that way from a picture of itself.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A picture painted once into an image at the physical resolution of the
    context it is shown in, then copied from that image until its size, the
    display scale, its source picture or what it shows changes. At a
    fractional display scale it is always painted directly. A picture met
    for the first time is painted directly: while a window is dragged to a
    new size, or a table's texts change, every frame is new, and an image
    would only add work. The image is built by the next paint of the same
    picture. */
class PictureCache
{
public:
    /** What a picture shows, beyond the display scale it is shown at. */
    struct Subject
    {
        juce::Point<int> size;
        // A picture it uses, whose replacement calls for a new image.
        juce::Image source = {};
        // What else it shows, in words: a different content calls for a new image.
        juce::String content = {};
        // How far it sits from its window's left edge; the image holds the
        // picture this far in. The renderer rounds a glyph onto its sub-pixel
        // grid after adding, in floats, how far the glyph lies from the edge
        // of what is painted, so a glyph lands as in a paint of the whole
        // window only as far from the image's edge as from the window's.
        int leftInWindow = 0;
        // Whether it covers every pixel of its area with full cover, so that
        // its image needs no alpha channel.
        bool opaque = false;
    };

    /** Shows the picture at the context's origin. paintPicture paints it
        shape by shape. */
    void draw (juce::Graphics&, const Subject&, const std::function<void (juce::Graphics&)>& paintPicture);

    /** Lets go of the image; the next paint paints directly. */
    void release();

    /** True for a display scale at which every logical pixel covers whole
        physical pixels. */
    static bool isWholeNumberScale (float scale);

private:
    friend class EditorTestAccess;

    struct Key
    {
        Subject subject;
        float scale = 0.0f;

        // The scale is compared exactly: any change at all needs a new picture.
        bool operator== (const Key& other) const
        {
            return subject.size == other.subject.size && std::equal_to<float>() (scale, other.scale)
                   && subject.source == other.subject.source && subject.content == other.subject.content
                   && subject.leftInWindow == other.subject.leftInWindow && subject.opaque == other.subject.opaque;
        }
    };

    void build (const Key&, const std::function<void (juce::Graphics&)>& paintPicture);

    juce::Image image;
    Key imageKey, lastPaintedKey;
    // Off only in tests, which compare the cached picture with the shapes.
    bool enabled = true;
};

/** Paints a component, with its children, from a picture of itself, kept in
    a PictureCache: made anew when the component's size, the display scale
    or what describeContent says it shows changes, and whenever the
    component asks to be repainted. Install it with
    juce::Component::setCachedComponentImage; the component owns it.

    Only a component that paints every pixel of its bounds opaquely shows the
    same pixels from its picture as painted directly over what lies below. */
class ComponentPicture : public juce::CachedComponentImage
{
public:
    ComponentPicture (juce::Component& owner, std::function<juce::String()> describeContent);

    void paint (juce::Graphics&) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>&) override;
    void releaseResources() override;

private:
    friend class EditorTestAccess;

    juce::Component& owner;
    std::function<juce::String()> describeContent;
    PictureCache picture;
    // Counts the component's repaints, so that each one asks for a new picture.
    juce::uint32 repaintsAsked = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComponentPicture)
};
