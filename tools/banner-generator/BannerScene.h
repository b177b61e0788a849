#pragma once

#include "LightBuffer.h"
#include "Vec3.h"

namespace banner
{

//==============================================================================
/** The size of the picture, and the region the plug-in shows at its smallest size. */
namespace layout
{
    constexpr int width = 2048;
    constexpr int height = 430;

    /** Title and planet are kept mostly inside this rectangle. */
    inline const juce::Rectangle<float> safeArea { 250.0f, 80.0f, 1550.0f, 270.0f };
}

//==============================================================================
/** The scene's colours. */
namespace palette
{
    inline const juce::Colour spaceBlack { 0xff02070c };
    inline const juce::Colour spaceNavy { 0xff07141d };
    inline const juce::Colour spaceDeep { 0xff0a1822 };
    inline const juce::Colour hazeBlue { 0xff123b5e };
    inline const juce::Colour cyan { 0xff2be4dc };
    inline const juce::Colour brightCyan { 0xff70fff7 };
    inline const juce::Colour violet { 0xffd477ff };
    inline const juce::Colour starWhite { 0xffeaf6ff };
    inline const juce::Colour starWarm { 0xffffe6c8 };
    inline const juce::Colour paleIce { 0xffd2f4f2 };
    inline const juce::Colour rockLight { 0xff908a84 };
    inline const juce::Colour rockDark { 0xff34363e };
}

/** The direction towards the scene's sun, off the left edge: z points at the viewer. */
Vec3 sunDirection() noexcept;

//==============================================================================
/** Sky gradient and the nebula, written over the whole buffer. */
void paintBackdrop (LightBuffer& buffer);

/** How much nebula there is around a point, roughly 0..1; stars gather where it is dense. */
float nebulaDensity (float x, float y) noexcept;

/** Darkens the edges of the frame a little. */
void applyVignette (LightBuffer& buffer);

/** Stars of varied size, colour and brightness; the brightest get diffraction spikes. */
void paintStarField (LightBuffer& buffer);

/** A few lit, irregular rocks near the left edge. */
void paintAsteroids (LightBuffer& buffer);

/** The banded planet, its atmosphere glow and its tilted ring, on the right. */
void paintRingedPlanet (LightBuffer& buffer);

/** The soft cyan light around the title lettering, added before the lettering itself. */
void paintTitleGlow (LightBuffer& buffer);

/** The crisp title lettering, drawn over the finished 8-bit picture. */
void paintTitleLettering (juce::Graphics& g);

/** Paints the whole scene. */
juce::Image renderBanner();

} // namespace banner
