#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "support/EditorTestAccess.h"
#include "support/Palette.h"
#include "support/PixelChecks.h"
#include "support/RecordingContext.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

namespace
{
using Editor = ZentharCalculatorAudioProcessorEditor;
using Rect = juce::Rectangle<int>;

constexpr int referenceWidth = 1180, referenceHeight = 860;

using namespace palette;

constexpr float shadeAlpha = 0x47 / 255.0f;

/** The window's background gradient alone, painted at a window size. */
juce::Image paintBackgroundGradient (int width, int height)
{
    auto image = makeCanvas (width, height);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (backgroundTopLeft, 0.0f, 0.0f, ink, (float) width, (float) height, false));
    g.fillAll();
    return image;
}

/** Passes when a pixel shows a line colour, at the given coverage, over
        whatever the reference pixel next to the line shows. */
testing::AssertionResult showsLineOver (const juce::Image& image,
                                        juce::Point<int> onLine,
                                        juce::Point<int> beside,
                                        juce::Colour line,
                                        float coverage = 1.0f)
{
    const auto under = image.getPixelAt (beside.x, beside.y);
    return pixelIs (image, onLine.x, onLine.y, under.overlaidWith (line.withMultipliedAlpha (coverage)), 3);
}

/** A 1-pixel outline on the outermost pixels of an area: on its left and
        right edges in the given row, on its top and bottom edges in the middle
        column, and not one pixel further out. */
void expectOutlined (const juce::Image& image, Rect area, juce::Colour line, int row)
{
    constexpr int inset = 5;
    const auto left = area.getX(), right = area.getRight() - 1;
    const auto top = area.getY(), bottom = area.getBottom() - 1;
    const auto middle = area.getCentreX();

    EXPECT_TRUE (showsLineOver (image, { left, row }, { left + inset, row }, line)) << "left edge";
    EXPECT_TRUE (showsLineOver (image, { right, row }, { right - inset, row }, line)) << "right edge";
    EXPECT_TRUE (showsLineOver (image, { middle, top }, { middle, top + inset }, line)) << "top edge";
    EXPECT_TRUE (showsLineOver (image, { middle, bottom }, { middle, bottom - inset }, line)) << "bottom edge";
    EXPECT_FALSE (showsLineOver (image, { left - 1, row }, { left + inset, row }, line)) << "left of the area";
    EXPECT_FALSE (showsLineOver (image, { middle, bottom + 1 }, { middle, bottom - inset }, line)) << "below the area";
}

/** Mean colour of the pixels of an area. */
juce::Colour meanColour (const juce::Image& image, Rect area)
{
    double red = 0.0, green = 0.0, blue = 0.0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            red += pixel.getRed();
            green += pixel.getGreen();
            blue += pixel.getBlue();
        }
    }

    const auto count = (double) area.getWidth() * area.getHeight();
    const auto channel = [count] (double sum) { return (juce::uint8) juce::roundToInt (sum / count); };
    return juce::Colour::fromRGB (channel (red), channel (green), channel (blue));
}

/** A processor with its editor, painted without the children on top. */
class EditorPaint : public testing::Test
{
protected:
    EditorPaint() { editor.setSize (referenceWidth, referenceHeight); }

    juce::Image paintBehindChildren (int width = referenceWidth, int height = referenceHeight)
    {
        editor.setSize (width, height);
        auto image = makeCanvas (width, height);
        juce::Graphics g (image);
        editor.paint (g);
        return image;
    }

    ZentharCalculatorAudioProcessor processor;
    Editor editor { processor };
    EditorTestAccess access { editor };
};
}

//==============================================================================
// A star is a faint ellipse over the background gradient, a few 8-bit levels
// at most, so each visible one is compared with the gradient painted alone
// with that star, as designed, drawn on it: every pixel around the star must
// match exactly, and the place a star left at another size is plain gradient.
TEST_F (EditorPaint, StarsBlendFaintlyOverTheGradientAndMoveWithTheWindowSize)
{
    struct VisibleStar
    {
        int width, height, index;
        juce::Point<int> corner;
        juce::Colour colour;
        float diameter;
        std::optional<juce::Point<int>> vacated; // where it sat at another size
    };

    const VisibleStar cases[] {
        { 1180, 860, 35, { 532, 344 }, juce::Colour (0x11d477ff), 1.4f, {} },
        { 1300, 980, 35, { 52, 964 }, juce::Colour (0x11d477ff), 1.4f, juce::Point<int> { 532, 344 } },
        { 1180, 860, 4, { 633, 351 }, juce::Colour (0x092be4dc), 1.05f, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("star " + juce::String (c.index) + " at " + juce::String (c.width) + " x " + juce::String (c.height));

        const auto image = paintBehindChildren (c.width, c.height);
        const auto plain = paintBackgroundGradient (c.width, c.height);
        auto expected = paintBackgroundGradient (c.width, c.height);
        {
            juce::Graphics g (expected);
            g.setColour (c.colour);
            g.fillEllipse ((float) c.corner.x, (float) c.corner.y, c.diameter, c.diameter);
        }

        const auto around = [] (juce::Point<int> corner) { return Rect (corner.x - 1, corner.y - 1, 4, 4); };
        const auto matchesAround = [&image] (const juce::Image& reference, Rect block) {
            for (int y = block.getY(); y < block.getBottom(); ++y)
                for (int x = block.getX(); x < block.getRight(); ++x)
                    if (auto result = pixelIs (image, x, y, reference.getPixelAt (x, y), 0); ! result)
                        return result;

            return testing::AssertionSuccess();
        };

        ASSERT_FALSE (matchesAround (plain, around (c.corner))) << "the star shows at all";
        EXPECT_TRUE (matchesAround (expected, around (c.corner)));

        if (c.vacated.has_value())
        {
            EXPECT_TRUE (matchesAround (plain, around (*c.vacated))) << "the star left its place at the other size";
        }
    }
}

// Star 0 sits at (37, 19) at every allowed size, under the opaque banner, so
// the pattern itself is checked on what paint asks to be filled: 46 small
// ellipses whose corners wrap with the window size (star 0 a 0.7 ellipse in
// 0x09d477ff), purple every seventh star, and four alpha steps from 0x09.
TEST_F (EditorPaint, StarPatternIsFixedAndWrapsWithTheWindowSize)
{
    constexpr int numStars = 46;
    constexpr juce::uint8 alphas[] { 0x09, 0x0b, 0x0e, 0x11 };
    constexpr float tolerance = 1.0e-3f;

    for (const auto& size : { juce::Point<int> { referenceWidth, referenceHeight }, juce::Point<int> { 1040, 620 } })
    {
        SCOPED_TRACE (juce::String (size.x) + " x " + juce::String (size.y));
        editor.setSize (size.x, size.y);

        const auto recording = recordPainting (size.x, size.y, [this] (juce::Graphics& g) { editor.paint (g); });

        std::vector<RecordingContext::Fill> stars;
        for (const auto& fill : recording.fills)
            if (fill.bounds.getWidth() < 2.0f && fill.bounds.getHeight() < 2.0f)
                stars.push_back (fill);

        ASSERT_EQ ((int) stars.size(), numStars);

        for (int i = 0; i < numStars; ++i)
        {
            const auto& star = stars[(size_t) i];
            const auto diameter = 0.7f + 0.35f * (float) (i % 3);
            const auto rgb = i % 7 == 0 ? 0xd477ffu : 0x2be4dcu;

            EXPECT_NEAR (star.bounds.getX(), (float) ((37 + 149 * i) % size.x), tolerance) << "star " << i;
            EXPECT_NEAR (star.bounds.getY(), (float) ((19 + 83 * i) % size.y), tolerance) << "star " << i;
            EXPECT_NEAR (star.bounds.getWidth(), diameter, tolerance) << "star " << i;
            EXPECT_NEAR (star.bounds.getHeight(), diameter, tolerance) << "star " << i;
            EXPECT_EQ (star.colour.getARGB(), ((juce::uint32) alphas[i % 4] << 24) | rgb) << "star " << i;
        }
    }
}

//==============================================================================
TEST (EditorPaintBannerCrop, ShowsAFixedScaleAroundTheMiddleAndNeverLetterboxes)
{
    struct CropCase
    {
        const char* name;
        juce::Point<float> image, inner;
        juce::Rectangle<float> expected;
    };

    const CropCase cases[] {
        { "reference inner width", { 2048, 430 }, { 1140, 174 }, { 124.0f, 77.63f, 1800.0f, 274.74f } },
        { "narrower area", { 2048, 430 }, { 1000, 174 }, { 234.53f, 77.63f, 1578.95f, 274.74f } },
        { "wider than the artwork allows", { 2048, 430 }, { 1560, 174 }, { 0.0f, 100.78f, 2048.0f, 228.43f } },
        { "half-size artwork, same framing", { 1024, 215 }, { 1000, 174 }, { 117.26f, 38.82f, 789.47f, 137.37f } },
        { "tall area: full height, stretched", { 2048, 430 }, { 1140, 400 }, { 124.0f, 0.0f, 1800.0f, 430.0f } },
        { "artwork twice as wide", { 4096, 430 }, { 1000, 174 }, { 469.05f, 0.0f, 3157.89f, 430.0f } },
        { "one-pixel image", { 1, 1 }, { 1140, 174 }, { 0.0f, 0.0f, 1.0f, 1.0f } },
    };

    for (const auto& c : cases)
    {
        const auto crop = Editor::bannerCrop (c.image, c.inner);
        EXPECT_NEAR (crop.getX(), c.expected.getX(), 0.01f) << c.name;
        EXPECT_NEAR (crop.getY(), c.expected.getY(), 0.01f) << c.name;
        EXPECT_NEAR (crop.getWidth(), c.expected.getWidth(), 0.01f) << c.name;
        EXPECT_NEAR (crop.getHeight(), c.expected.getHeight(), 0.01f) << c.name;
    }
}

TEST_F (EditorPaint, BannerWithoutAPictureKeepsBackingShadeAndOutlines)
{
    access.bannerImage() = juce::Image();
    const auto image = paintBehindChildren();

    const auto banner = access.bannerArea();
    const auto upperRow = banner.getY() + 40;
    const auto middle = banner.getCentreX();

    int pictureStart = -1;
    for (int x = banner.getX() + 6; x < banner.getRight() - 6 && pictureStart < 0; ++x)
        if (! coloursMatch (image.getPixelAt (x, upperRow), bannerBacking, 1))
            pictureStart = x;

    EXPECT_EQ (pictureStart, -1) << "row " << upperRow << " is plain backing from end to end";

    const auto shadeRow = banner.getBottom() - 5;
    const auto shadeDepth = ((float) shadeRow + 0.5f - (float) banner.getCentreY()) / ((float) banner.getHeight() / 2.0f);
    EXPECT_TRUE (pixelIs (image, middle, shadeRow, bannerBacking.interpolatedWith (ink, shadeDepth * shadeAlpha), 1))
        << "the shade darkens the lower half towards ink";

    expectOutlined (image, banner, juce::Colour (0x572be4dc), upperRow);

    // The glow line is centred on a pixel boundary 3 pixels in, half covering two pixels.
    const auto glow = juce::Colour (0x1c70fff7);
    EXPECT_TRUE (showsLineOver (image, { banner.getX() + 3, upperRow }, { banner.getX() + 6, upperRow }, glow, 0.5f));
    EXPECT_TRUE (showsLineOver (image, { middle, banner.getY() + 3 }, { middle, banner.getY() + 6 }, glow, 0.5f));
}

// At 1180 x 860 the inner banner area (20, 20, 1140, 174) shows the middle
// 1800 x 275 pixels of the artwork from (124, 78). Blocks across the
// unshaded upper half keep the mean colour of their part of the artwork.
TEST_F (EditorPaint, BannerShowsTheMiddleOfTheArtworkInItsInnerArea)
{
    const auto image = paintBehindChildren();
    const auto artwork = access.bannerImage();
    ASSERT_TRUE (artwork.isValid());
    ASSERT_EQ (artwork.getBounds(), Rect (0, 0, 2048, 430));

    const auto inner = access.bannerArea().reduced (2);
    const Rect shownPart { 124, 78, 1800, 275 };
    const auto scaleX = (float) shownPart.getWidth() / (float) inner.getWidth();
    const auto scaleY = (float) shownPart.getHeight() / (float) inner.getHeight();

    constexpr int numBlocks = 5, blockWidth = 200, blockHeight = 60;

    for (int i = 0; i < numBlocks; ++i)
    {
        const Rect drawn { inner.getX() + 20 + i * (blockWidth + 20), inner.getY() + 10, blockWidth, blockHeight };
        const auto source = juce::Rectangle<float> ((float) shownPart.getX() + (float) (drawn.getX() - inner.getX()) * scaleX,
                                                    (float) shownPart.getY() + (float) (drawn.getY() - inner.getY()) * scaleY,
                                                    (float) drawn.getWidth() * scaleX,
                                                    (float) drawn.getHeight() * scaleY)
                                .toNearestInt();

        const auto shown = meanColour (image, drawn);
        EXPECT_TRUE (coloursMatch (shown, meanColour (artwork, source), 4)) << "block " << i << " " << drawn.toString();
        EXPECT_FALSE (coloursMatch (shown, bannerBacking, 4)) << "block " << i << " shows the picture, not the backing";
    }
}

//==============================================================================
TEST_F (EditorPaint, CardsPanelAndFooterLineSitWhereTheLayoutPutThem)
{
    const auto image = paintBehindChildren();
    const auto gradient = paintBackgroundGradient (referenceWidth, referenceHeight);

    const auto frameLine = juce::Colour (0x2b2be4dc), cardLine = juce::Colour (0x212be4dc), panelLine = juce::Colour (0x332be4dc);

    struct Outlined
    {
        const char* name;
        Rect area;
        juce::Colour line;
        bool isCard;
    };

    const Outlined outlined[] {
        { "window frame", editor.getLocalBounds().reduced (4), frameLine, false },
        { "control strip", access.controlStripArea(), cardLine, false },
        { "logo card", access.logoCardArea(), cardLine, true },
        { "tempo card", access.tempoCardArea(), cardLine, true },
        { "source card", access.sourceCardArea(), cardLine, true },
        { "manual card", access.manualCardArea(), cardLine, true },
        { "copy card", access.copyCardArea(), cardLine, true },
        { "table panel", access.tableCardArea(), panelLine, false },
    };

    for (const auto& o : outlined)
    {
        SCOPED_TRACE (o.name);
        expectOutlined (image, o.area, o.line, o.area.getCentreY());

        if (o.isCard)
        {
            EXPECT_TRUE (pixelIs (image, o.area.getCentreX(), o.area.getCentreY(), navy.interpolatedWith (navyDeep, 0.5f), 1))
                << "a card's own gradient runs corner to corner";
        }
    }

    const auto panelCentre = access.tableCardArea().getCentre();
    EXPECT_TRUE (pixelIs (image, panelCentre.x, panelCentre.y, gradient.getPixelAt (panelCentre.x, panelCentre.y).overlaidWith (juce::Colour (0xd10a1822)), 1))
        << "the table panel lets the background through";

    // The footer line is centred on the footer's top edge, half covering the
    // pixel rows above and below it, and ends with the footer.
    const auto footer = access.footerArea();
    const auto lineX = footer.getX() + 300, lineY = footer.getY();
    for (const auto row : { lineY - 1, lineY })
        EXPECT_TRUE (showsLineOver (image, { lineX, row }, { lineX, lineY + 3 }, cardLine, 0.5f)) << "row " << row;

    EXPECT_TRUE (pixelIs (image, footer.getRight() + 2, lineY, gradient.getPixelAt (footer.getRight() + 2, lineY), 1))
        << "nothing past the footer's end";
}
