/*
    Paints the banner picture at the top of Zenthar Calculator's window - a deep-space
    scene with the product's name - and writes it as a PNG. Everything is computed from
    fixed seeds, so every run writes the same picture.

    Usage: ZentharBannerGenerator <output.png>
*/

#include "BannerScene.h"

#include <cstdlib>
#include <iostream>

namespace
{
constexpr juce::int64 ditherSeed = 0x2be4dc;
const char* const fontFolder = "/usr/share/fonts/truetype/dejavu";

/** Points the font scanner at DejaVu unless the caller chose fonts, so the lettering
        does not change with whatever other fonts a machine has installed.
    */
void preferDejaVuFonts()
{
#if JUCE_LINUX || JUCE_BSD
    if (std::getenv ("JUCE_FONT_PATH") == nullptr && juce::File (fontFolder).isDirectory())
        setenv ("JUCE_FONT_PATH", fontFolder, 0);
#endif
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    if (! file.getParentDirectory().createDirectory() || (file.exists() && ! file.deleteFile()))
        return false;

    juce::FileOutputStream stream (file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
}
}

namespace banner
{

juce::Image renderBanner()
{
    LightBuffer buffer (layout::width, layout::height);
    paintBackdrop (buffer);
    paintStarField (buffer);
    paintAsteroids (buffer);
    paintRingedPlanet (buffer);
    applyVignette (buffer);
    paintTitleGlow (buffer);

    auto image = buffer.toImage (ditherSeed);
    juce::Graphics g (image);
    paintTitleLettering (g);
    return image;
}

} // namespace banner

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "Usage: " << argv[0] << " <output.png>" << std::endl;
        return 2;
    }

    preferDejaVuFonts();
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[1]));

    if (! writePng (banner::renderBanner(), output))
    {
        std::cerr << "Could not write " << output.getFullPathName() << std::endl;
        return 1;
    }

    std::cout << "Wrote " << output.getFullPathName() << std::endl;
    return 0;
}
