/*
 * Scatters stars over the light buffer in three layers: many faint dots, fewer medium ones with a
 * soft halo, and a fixed table of bright stars with spikes. The first two layers draw from one
 * generator with a fixed seed, so each run gives the same sky, and the order and number of draws
 * are part of the picture. Their positions lean towards the denser nebula.
 */
#include "BannerScene.h"

namespace banner
{

namespace
{
    constexpr juce::int64 starSeed = 0x5a3e7a11;
    // Changing this count also moves the medium stars, because they continue the same random
    // sequence.
    constexpr int faintStarCount = 2600;
    constexpr int mediumStarCount = 150;

    /** Hand-placed bright stars: position, size and brightness. */
    struct HeroStar
    {
        float x, y, size, brightness;
    };

    // These take nothing from the generator, so the table can be edited without disturbing the
    // scattered stars.
    const HeroStar heroStars[] = {
        { 332.0f, 58.0f, 1.0f, 1.00f },
        { 936.0f, 338.0f, 0.8f, 0.80f },
        { 1262.0f, 96.0f, 1.2f, 1.10f },
        { 1838.0f, 118.0f, 0.9f, 0.90f },
        { 1985.0f, 330.0f, 0.8f, 0.75f },
        { 612.0f, 372.0f, 0.7f, 0.65f },
        { 1108.0f, 392.0f, 0.6f, 0.55f },
        { 44.0f, 150.0f, 0.7f, 0.60f },
        { 1368.0f, 352.0f, 0.6f, 0.55f },
        { 808.0f, 44.0f, 0.7f, 0.60f },
    };

    /** A star colour: mostly blue-white, some cyan, a few warm or violet ones. */
    Light starColour (juce::Random& random)
    {
        // The limits below are cumulative: 62% white, 22% pale cyan, 11% warm and the remaining 5%
        // violet.
        const auto pick = random.nextFloat();

        if (pick < 0.62f)
            return Light::fromColour (palette::starWhite);
        if (pick < 0.84f)
            return Light::fromColour (palette::brightCyan.interpolatedWith (palette::starWhite, 0.55f));
        if (pick < 0.95f)
            return Light::fromColour (palette::starWarm);

        return Light::fromColour (palette::violet.interpolatedWith (palette::starWhite, 0.5f));
    }

    /** A random position, more likely where the nebula is dense. */
    juce::Point<float> starPosition (juce::Random& random)
    {
        for (;;)
        {
            const auto x = random.nextFloat() * static_cast<float> (layout::width);
            const auto y = random.nextFloat() * static_cast<float> (layout::height);

            // Rejection sampling: a candidate is kept with a chance of 0.3 where the density is 0,
            // rising to 1 where it is 1. The floor of 0.3 lets empty sky have stars too, and keeps
            // the loop from spinning for long there.
            if (random.nextFloat() < 0.3f + 0.7f * nebulaDensity (x, y))
                return { x, y };
        }
    }

    void paintFaintStars (LightBuffer& buffer, juce::Random& random)
    {
        for (int i = 0; i < faintStarCount; ++i)
        {
            const auto position = starPosition (random);
            // The power favours dim stars: a draw of 0.5 gives about 0.24, far below the middle of
            // the 0.12 to 0.87 range.
            const auto brightness = 0.12f + 0.75f * std::pow (random.nextFloat(), 2.6f);
            const auto sigma = 0.42f + 0.3f * random.nextFloat();
            buffer.addGaussian (position, sigma, starColour (random) * brightness);
        }
    }

    void paintMediumStars (LightBuffer& buffer, juce::Random& random)
    {
        for (int i = 0; i < mediumStarCount; ++i)
        {
            const auto position = starPosition (random);
            const auto brightness = 0.55f + 0.6f * random.nextFloat();
            // Drawn once so that the core and its halo share a colour.
            const auto colour = starColour (random);
            buffer.addGaussian (position, 0.75f + 0.35f * random.nextFloat(), colour * brightness);
            buffer.addGaussian (position, 2.6f + 1.8f * random.nextFloat(), colour * (0.06f * brightness));
        }
    }

    void paintHeroStar (LightBuffer& buffer, const HeroStar& star, Light colour)
    {
        const juce::Point<float> centre { star.x, star.y };
        const auto glow = colour * star.brightness;

        buffer.addGaussian (centre, 1.1f * star.size, Light::fromColour (juce::Colours::white) * (1.4f * star.brightness));
        buffer.addGaussian (centre, 3.2f * star.size, glow * 0.35f);
        buffer.addGaussian (centre, 11.0f * star.size, glow * 0.07f);
        buffer.addSpike (centre, 9.0f * star.size, 0.55f, true, glow * 0.55f);
        buffer.addSpike (centre, 7.0f * star.size, 0.55f, false, glow * 0.45f);
    }
}

//==============================================================================
void paintStarField (LightBuffer& buffer)
{
    juce::Random random (starSeed);
    paintFaintStars (buffer, random);
    paintMediumStars (buffer, random);

    const auto heroColour = Light::fromColour (palette::brightCyan.interpolatedWith (palette::starWhite, 0.6f));

    for (const auto& star : heroStars)
        paintHeroStar (buffer, star, heroColour);
}

} // namespace banner
