#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <map>
#include <vector>

/** A graphics context that paints into its own image exactly as the software
    renderer does and, on the side, records what was drawn: every piece of
    text with the font and colour it was drawn in, and every filled shape with
    its bounds and colour. Wrap it in a juce::Graphics and hand that to the
    painter under test. */
class RecordingContext : public juce::LowLevelGraphicsContext
{
public:
    /** One run of glyphs drawn in a row, e.g. by a single drawFittedText. */
    struct TextRun
    {
        juce::String text; // the characters drawn; blanks and line breaks draw nothing and are missing
        juce::Font font; // the font of the first glyph
        juce::Colour colour; // the solid colour in effect (transparent for a gradient)
        juce::Point<float> origin; // left end of the first glyph's baseline
        std::vector<float> baselines {}; // one entry per line of text

        int numLines() const { return (int) baselines.size(); }
    };

    /** One filled shape; strokes arrive here as the filled outline of the stroke. */
    struct Fill
    {
        juce::Rectangle<float> bounds;
        juce::Colour colour; // transparent for a gradient
    };

    RecordingContext (int width, int height)
        : image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType())
        , renderer (image)
    {
    }

    juce::Image image;
    std::vector<TextRun> texts;
    std::vector<Fill> fills;

    //==============================================================================
    bool isVectorDevice() const override { return renderer.isVectorDevice(); }
    void setOrigin (juce::Point<int> o) override { renderer.setOrigin (o); }
    void addTransform (const juce::AffineTransform& t) override { renderer.addTransform (t); }
#if JUCE_MAJOR_VERSION >= 8
    float getPhysicalPixelScaleFactor() const override
    {
        return renderer.getPhysicalPixelScaleFactor();
    }
    uint64_t getFrameId() const override { return renderer.getFrameId(); }

    std::unique_ptr<juce::ImageType> getPreferredImageTypeForTemporaryImages() const override
    {
        return renderer.getPreferredImageTypeForTemporaryImages();
    }
#else
    float getPhysicalPixelScaleFactor() override
    {
        return renderer.getPhysicalPixelScaleFactor();
    }
#endif

    bool clipToRectangle (const juce::Rectangle<int>& r) override
    {
        return renderer.clipToRectangle (r);
    }
    bool clipToRectangleList (const juce::RectangleList<int>& r) override { return renderer.clipToRectangleList (r); }
    void excludeClipRectangle (const juce::Rectangle<int>& r) override { renderer.excludeClipRectangle (r); }
    void clipToPath (const juce::Path& p, const juce::AffineTransform& t) override { renderer.clipToPath (p, t); }
    void clipToImageAlpha (const juce::Image& i, const juce::AffineTransform& t) override { renderer.clipToImageAlpha (i, t); }
    bool clipRegionIntersects (const juce::Rectangle<int>& r) override { return renderer.clipRegionIntersects (r); }
    juce::Rectangle<int> getClipBounds() const override { return renderer.getClipBounds(); }
    bool isClipEmpty() const override { return renderer.isClipEmpty(); }

    void saveState() override
    {
        fillStack.push_back (currentFill);
        renderer.saveState();
    }

    void restoreState() override
    {
        if (! fillStack.empty())
        {
            currentFill = fillStack.back();
            fillStack.pop_back();
        }

        renderer.restoreState();
    }

    void beginTransparencyLayer (float opacity) override { renderer.beginTransparencyLayer (opacity); }
    void endTransparencyLayer() override { renderer.endTransparencyLayer(); }

    void setFill (const juce::FillType& f) override
    {
        endTextRun();
        currentFill = f;
        renderer.setFill (f);
    }

    void setOpacity (float o) override { renderer.setOpacity (o); }
#if JUCE_MAJOR_VERSION >= 9
    void setImageBlendMode (juce::BlendMode m) override
    {
        renderer.setImageBlendMode (m);
    }
#endif
    void setInterpolationQuality (juce::Graphics::ResamplingQuality q) override
    {
        renderer.setInterpolationQuality (q);
    }

    void fillRect (const juce::Rectangle<int>& r, bool replaceExistingContents) override
    {
        record (r.toFloat());
        renderer.fillRect (r, replaceExistingContents);
    }

    void fillRect (const juce::Rectangle<float>& r) override
    {
        record (r);
        renderer.fillRect (r);
    }

    void fillRectList (const juce::RectangleList<float>& list) override
    {
        record (list.getBounds());
        renderer.fillRectList (list);
    }

    void fillPath (const juce::Path& p, const juce::AffineTransform& t) override
    {
        record (p.getBoundsTransformed (t));
        renderer.fillPath (p, t);
    }

    void drawImage (const juce::Image& i, const juce::AffineTransform& t) override
    {
        endTextRun();
        renderer.drawImage (i, t);
    }

    void drawLine (const juce::Line<float>& l) override
    {
        record ({ l.getStart(), l.getEnd() });
        renderer.drawLine (l);
    }

    void setFont (const juce::Font& f) override { renderer.setFont (f); }
    const juce::Font& getFont() override { return renderer.getFont(); }

#if JUCE_MAJOR_VERSION >= 8
    void drawGlyphs (juce::Span<const uint16_t> glyphs,
                     juce::Span<const juce::Point<float>> positions,
                     const juce::AffineTransform& t) override
    {
        // Blanks and line breaks arrive here too; like JUCE 7, which never
        // hands them over, the recording leaves them out.
        for (size_t i = 0; i < glyphs.size(); ++i)
            if (! isBlank (glyphs[i]))
                recordGlyph (glyphs[i], positions[i].transformedBy (t));

        renderer.drawGlyphs (glyphs, positions, t);
    }
#else
    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
    {
        recordGlyph (glyphNumber, { t.getTranslationX(), t.getTranslationY() });
        renderer.drawGlyph (glyphNumber, t);
    }
#endif

private:
    juce::Colour solidColour() const
    {
        return currentFill.isColour() ? currentFill.colour : juce::Colours::transparentBlack;
    }

    void record (juce::Rectangle<float> bounds)
    {
        endTextRun();
        fills.push_back ({ bounds, solidColour() });
    }

    void endTextRun() { inTextRun = false; }

    void recordGlyph (int glyphNumber, juce::Point<float> position)
    {
        const auto& font = renderer.getFont();

        if (! inTextRun)
        {
            texts.push_back ({ {}, font, solidColour(), position });
            inTextRun = true;
        }

        auto& run = texts.back();
        run.text += juce::String::charToString (characterOf (font, glyphNumber));

        if (std::find (run.baselines.begin(), run.baselines.end(), position.y) == run.baselines.end())
            run.baselines.push_back (position.y);
    }

#if JUCE_MAJOR_VERSION >= 8
    // A glyph with no extent draws nothing; the framework's text layout
    // tells blanks apart the same way.
    bool isBlank (int glyphNumber)
    {
        const auto& font = renderer.getFont();
    #if JUCE_MAJOR_VERSION >= 9
        return font.getTypefacePtr()->getGlyphBounds (glyphNumber).isEmpty();
    #else
        return font.getTypefacePtr()->getGlyphBounds (font.getMetricsKind(), glyphNumber).isEmpty();
    #endif
    }
#endif

    // Glyph numbers back to the printable ASCII characters they draw.
    juce::juce_wchar characterOf (const juce::Font& font, int glyphNumber)
    {
        auto& glyphMap = characters[font.getTypefaceName() + "/" + font.getTypefaceStyle()];

        if (glyphMap.empty())
        {
            for (juce::juce_wchar c = 33; c < 127; ++c)
            {
#if JUCE_MAJOR_VERSION >= 8
                if (const auto glyph = font.getTypefacePtr()->getNominalGlyphForCodepoint (c))
                    glyphMap.emplace (static_cast<int> (*glyph), c);
#else
                juce::Array<int> glyphs;
                juce::Array<float> offsets;
                font.getGlyphPositions (juce::String::charToString (c), glyphs, offsets);

                if (glyphs.size() == 1)
                    glyphMap.emplace (glyphs.getFirst(), c);
#endif
            }
        }

        const auto found = glyphMap.find (glyphNumber);
        return found != glyphMap.end() ? found->second : juce::juce_wchar ('?');
    }

    juce::LowLevelGraphicsSoftwareRenderer renderer;
    juce::FillType currentFill;
    std::vector<juce::FillType> fillStack;
    bool inTextRun = false;
    std::map<juce::String, std::map<int, juce::juce_wchar>> characters;
};

/** What a painter drew: the picture, its text and its filled shapes. */
struct Recording
{
    juce::Image image;
    std::vector<RecordingContext::TextRun> texts;
    std::vector<RecordingContext::Fill> fills;
};

/** Runs a painter on a recording canvas of the given size. */
template <typename Painter>
Recording recordPainting (int width, int height, Painter&& painter)
{
    RecordingContext context (width, height);
    {
        juce::Graphics g (context);
        painter (g);
    }
    return { context.image, std::move (context.texts), std::move (context.fills) };
}
