#pragma once

#include <juce_graphics/juce_graphics.h>

/** The design's colours, written down once for the tests that compare
    pixels and text colours. This is the tests' own copy, not the editor's
    constants, so a colour changed by mistake in the editor fails a test. A
    colour drawn at a particular opacity is written where it is checked, as
    the same hue with its alpha byte in front (0x852be4dc is cyan at 0x85). */
namespace palette
{
// Accents and text.
inline const juce::Colour cyan { 0xff2be4dc };
inline const juce::Colour cyanBright { 0xff70fff7 };
inline const juce::Colour gold { 0xffffc54d };
inline const juce::Colour purple { 0xffd477ff };
inline const juce::Colour snow { 0xffeef7fa };

// The window's background gradient (top left to bottom right), the cards'
// gradient and the banner's backing.
inline const juce::Colour backgroundTopLeft { 0xff07141d };
inline const juce::Colour ink { 0xff02070c };
inline const juce::Colour navy { 0xff10232f };
inline const juce::Colour navyDeep { 0xff0a1822 };
inline const juce::Colour bannerBacking { 0xff031018 };

// Table rows.
inline const juce::Colour evenStripe { 0xff091722 };
inline const juce::Colour oddStripe { 0xff0d1e2b };
inline const juce::Colour selectionWash { 0x0e2be4dc };
inline const juce::Colour selectionBar { 0x612be4dc };
inline const juce::Colour bottomLine { 0xad213643 };
inline const juce::Colour sharpTint { 0x05d477ff };
inline const juce::Colour columnSeparator { 0xb8213643 };
} // namespace palette
