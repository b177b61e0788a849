/*
 * Lays out a block of text once and paints it in two ways: as blurred light in the buffer, and as
 * sharp letters on a graphics context. Both read the same cached layout, so glow and letters line
 * up. The ink width of the first line sets the spread of the second, and the centre of the
 * strapline and the outer ends of its rules. The glow also darkens what the buffer already holds,
 * so it has to follow the scenery it should dim.
 */
#include "BannerScene.h"

namespace banner
{

namespace
{
    // The lockup: the name in two lines, a strapline under them, all left of centre.
    constexpr float lockupLeft = 430.0f;
    constexpr float titleHeight = 134.0f;
    constexpr float titleBaseline = 210.0f;
    constexpr float titleTracking = 10.0f;
    constexpr float secondLineHeight = 46.0f;
    constexpr float secondLineBaseline = 264.0f;
    constexpr float straplineHeight = 20.0f;
    constexpr float straplineBaseline = 303.0f;
    constexpr float straplineTracking = 5.0f;
    constexpr float straplineWordGap = 46.0f;
    constexpr float straplineDotRadius = 2.6f;
    constexpr float ruleGap = 18.0f;

    constexpr float wideGlowSigma = 22.0f;
    constexpr float wideGlowGain = 0.5f;
    constexpr float tightGlowSigma = 5.0f;
    constexpr float tightGlowGain = 0.34f;
    constexpr float backingSigma = 9.0f;
    constexpr float backingDarkening = 0.35f;

    const juce::String straplineWords[] { "TEMPO", "TIME", "FREQUENCY" };

    juce::Font makeFont (float height, int style)
    {
#if JUCE_MAJOR_VERSION >= 8
        return juce::Font (juce::FontOptions (height, style));
#else
        return juce::Font (height, style);
#endif
    }

    /** A line of text with extra space after every letter, starting at `left` on `baseline`. */
    juce::GlyphArrangement trackedLine (const juce::Font& font, const juce::String& text, float tracking, float left, float baseline)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, left, baseline);

        // Each glyph moves once, by its own total: with a tracking of 10, the glyph at index 3
        // shifts by 30. The first stays at `left`, and no space is added after the last.
        for (int i = 1; i < glyphs.getNumGlyphs(); ++i)
            glyphs.moveRangeOfGlyphs (i, 1, tracking * static_cast<float> (i), 0.0f);

        return glyphs;
    }

    /** The distance from the first glyph's origin to the last glyph's advance. */
    float advanceWidth (const juce::GlyphArrangement& glyphs)
    {
        // Stepping back from end() would be invalid on an empty arrangement.
        if (glyphs.getNumGlyphs() == 0)
            return 0.0f;

        return (glyphs.end() - 1)->getRight() - glyphs.begin()->getLeft();
    }

    /** Everything in the title lockup, positioned. */
    struct Lockup
    {
        juce::GlyphArrangement name, secondLine, strapline;
        juce::Array<juce::Point<float>> dots;
        juce::Line<float> leftRule, rightRule;
        juce::Rectangle<float> nameInk;
    };

    /** The area the letter shapes actually cover, without side bearings. */
    juce::Rectangle<float> inkBounds (const juce::GlyphArrangement& glyphs)
    {
        juce::Path outlines;
        glyphs.createPath (outlines);
        return outlines.getBounds();
    }

    /** Spreads a line so that its letters cover exactly the horizontal span of `ink`. */
    juce::GlyphArrangement justifiedLine (const juce::Font& font, const juce::String& text, juce::Rectangle<float> ink, float baseline)
    {
        // The width without tracking shows how much is left to share among the n - 1 gaps. With
        // ten letters, an ink width of 600 and a natural width of 330, each gap grows by 270 / 9 =
        // 30. The jmax keeps a single letter from dividing by zero.
        const auto natural = inkBounds (trackedLine (font, text, 0.0f, 0.0f, 0.0f)).getWidth();
        const auto tracking = (ink.getWidth() - natural) / static_cast<float> (juce::jmax (1, text.length() - 1));
        auto line = trackedLine (font, text, tracking, 0.0f, baseline);
        // The first letter's side bearing offsets the ink from 0; this shift brings the ink itself
        // to the left edge.
        line.moveRangeOfGlyphs (0, -1, ink.getX() - inkBounds (line).getX(), 0.0f);
        return line;
    }

    // Needs nameInk to be set. The words are measured in one pass and placed in a second, as the
    // centred start depends on their total width.
    void layOutStrapline (Lockup& lockup)
    {
        const auto font = makeFont (straplineHeight, juce::Font::plain);
        float wordsWidth = 0.0f;

        for (const auto& word : straplineWords)
            wordsWidth += advanceWidth (trackedLine (font, word, straplineTracking, 0.0f, 0.0f));

        const auto gaps = static_cast<float> (std::size (straplineWords) - 1);
        const auto totalWidth = wordsWidth + gaps * straplineWordGap;
        const auto start = lockup.nameInk.getCentreX() - 0.5f * totalWidth;
        const auto dotY = straplineBaseline - 0.36f * straplineHeight;
        auto x = start;

        for (const auto& word : straplineWords)
        {
            // x already stands one gap past the previous word, so half a gap back is the middle.
            // The first word gets no dot.
            if (lockup.strapline.getNumGlyphs() > 0)
                lockup.dots.add ({ x - 0.5f * straplineWordGap, dotY });

            const auto line = trackedLine (font, word, straplineTracking, x, straplineBaseline);
            lockup.strapline.addGlyphArrangement (line);
            x += advanceWidth (line) + straplineWordGap;
        }

        // Not taken from x, which the loop leaves one word gap too far to the right.
        const auto end = start + totalWidth;
        lockup.leftRule = { lockup.nameInk.getX(), dotY, start - ruleGap, dotY };
        lockup.rightRule = { end + ruleGap, dotY, lockup.nameInk.getRight(), dotY };
    }

    Lockup layOutLockup()
    {
        Lockup lockup;
        lockup.name = trackedLine (makeFont (titleHeight, juce::Font::bold), "ZENTHAR", titleTracking, lockupLeft, titleBaseline);
        // Both steps below read this, so it has to be set first.
        lockup.nameInk = inkBounds (lockup.name);
        lockup.secondLine = justifiedLine (makeFont (secondLineHeight, juce::Font::bold), "CALCULATOR", lockup.nameInk, secondLineBaseline);
        layOutStrapline (lockup);
        return lockup;
    }

    const Lockup& getLockup()
    {
        // Built on the first call and kept until the program ends, so the returned reference stays
        // valid.
        static const Lockup lockup = layOutLockup();
        return lockup;
    }

    /** White-on-transparent coverage of the name, and optionally of the strapline. */
    Coverage letterCoverage (bool includeStrapline)
    {
        juce::Image mask (juce::Image::ARGB, layout::width, layout::height, true);

        {
            // The inner scope ends this drawing context before the mask is read.
            juce::Graphics g (mask);
            g.setColour (juce::Colours::white);
            getLockup().name.draw (g);
            getLockup().secondLine.draw (g);

            if (includeStrapline)
                getLockup().strapline.draw (g);
        }

        return Coverage::fromAlpha (mask);
    }

    juce::ColourGradient verticalGradient (const juce::GlyphArrangement& glyphs, juce::Colour top, juce::Colour bottom)
    {
        // Spans the full glyph boxes, from ascent to descent, rather than the ink.
        const auto bounds = glyphs.getBoundingBox (0, -1, true);
        return juce::ColourGradient::vertical (top, bounds.getY(), bottom, bounds.getBottom());
    }

    void drawRule (juce::Graphics& g, juce::Line<float> rule, bool fadeTowardsStart)
    {
        const auto solid = palette::brightCyan.withAlpha (0.55f);
        const auto clear = solid.withAlpha (0.0f);
        g.setGradientFill (juce::ColourGradient (fadeTowardsStart ? clear : solid, rule.getStart(), fadeTowardsStart ? solid : clear, rule.getEnd(), false));
        // Only fits horizontal rules that run left to right, as it uses just the start point and
        // the length.
        g.fillRect (juce::Rectangle<float> (rule.getStartX(), rule.getStartY() - 0.6f, rule.getLength(), 1.2f));
    }
}

//==============================================================================
void paintTitleGlow (LightBuffer& buffer)
{
    const auto name = letterCoverage (false);
    const auto wide = name.blurred (wideGlowSigma);
    const auto tight = name.blurred (tightGlowSigma);
    const auto backing = letterCoverage (true).blurred (backingSigma);
    const auto cyan = Light::fromColour (palette::cyan);
    const auto brightCyan = Light::fromColour (palette::brightCyan);

    buffer.forEachPixel ([&] (int x, int y, Light& pixel) {
        // Doubling and capping the blurred coverage makes the shade level off at 0.65 once
        // coverage reaches 0.5; a coverage of 0.2 gives 0.86. The coverages are layout-sized but
        // read with the buffer's coordinates, so the buffer must not be larger.
        const auto shade = 1.0f - backingDarkening * juce::jmin (1.0f, 2.0f * backing.at (x, y));
        pixel = pixel * shade + cyan * (wideGlowGain * wide.at (x, y)) + brightCyan * (tightGlowGain * tight.at (x, y));
    });
}

void paintTitleLettering (juce::Graphics& g)
{
    const auto& lockup = getLockup();

    auto nameFill = verticalGradient (lockup.name, juce::Colours::white, palette::brightCyan);
    nameFill.addColour (0.45, juce::Colour (0xffeafffd));
    g.setGradientFill (nameFill);
    lockup.name.draw (g);

    g.setGradientFill (verticalGradient (lockup.secondLine, palette::brightCyan.interpolatedWith (juce::Colours::white, 0.35f), palette::cyan));
    lockup.secondLine.draw (g);

    g.setColour (juce::Colour (0xffc4ecee));
    lockup.strapline.draw (g);

    // Applies to the dots only; drawRule sets its own gradient fill.
    g.setColour (palette::brightCyan);

    for (const auto& dot : lockup.dots)
        g.fillEllipse (juce::Rectangle<float> (2.0f * straplineDotRadius, 2.0f * straplineDotRadius).withCentre (dot));

    drawRule (g, lockup.leftRule, true);
    drawRule (g, lockup.rightRule, false);
}

} // namespace banner
