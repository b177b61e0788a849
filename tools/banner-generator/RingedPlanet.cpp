/*
 * Paints a ringed planet into a light buffer in two passes: a sunward glow around the disc, then
 * the pixels near the body, averaged from sixteen shaded samples. The glow comes first because the
 * pixel pass scales what the buffer already holds by how much planet and ring let through. A
 * sample solves for the sphere and the ring plane at one screen point and puts the ring on top
 * where it is nearer. Planet and ring share one fixed frame and one sun direction, so each can
 * shade the other.
 */
#include "BannerScene.h"
#include "Noise.h"

namespace banner
{

namespace
{
    // Where the planet sits and how its ring is turned. Ring radii are in planet radii.
    constexpr float planetX = 1536.0f;
    constexpr float planetY = 218.0f;
    constexpr float planetRadius = 96.0f;
    constexpr float ringSlope = -0.2f; // angle of the ring's long axis on screen
    // Must stay above zero: the pole's z is the sine of this angle, about 0.257, and shadeSample
    // divides by it.
    constexpr float ringOpening = 0.26f; // how far the ring plane is turned towards the viewer
    constexpr float ringInner = 1.36f;
    constexpr float ringOuter = 2.22f;

    constexpr int samplesPerAxis = 4;
    constexpr float haloTightness = 9.0f;
    constexpr float haloSpread = 2.4f;

    const ValueNoise cloudBands { 907u }, bandDetail { 911u }, ringGrain { 919u };

    /** An orthonormal frame: the ring's long axis, the axis across it, and the pole. */
    struct PlanetFrame
    {
        Vec3 alongRing, acrossRing, pole;

        // The pole comes out at about (-0.19, -0.95, 0.26). With y pointing down it leans up the
        // screen and slightly towards the viewer, so the lower half of the ring is the near half.
        PlanetFrame() noexcept
            : alongRing { std::cos (ringSlope), std::sin (ringSlope), 0.0f }
            , acrossRing { -std::sin (ringSlope) * std::sin (ringOpening),
                           std::cos (ringSlope) * std::sin (ringOpening),
                           std::cos (ringOpening) }
            , pole (Vec3::cross (alongRing, acrossRing))
        {
        }
    };

    const PlanetFrame frame;

    //==============================================================================
    /** How opaque the ring is at a distance from the planet's centre (in radii). */
    float ringOpacity (float rho) noexcept
    {
        if (rho <= ringInner || rho >= ringOuter)
            return 0.0f;

        constexpr float soft = 0.012f;
        // Each edge is a ramp of 0.024 centred on the given radius, so bands that share an edge
        // cross-fade: at 1.58 both are at half strength, 0.11 + 0.46 = 0.57 before the other
        // factors.
        const auto band = [rho] (float from, float to, float opacity) {
            return opacity * smoothStep (from - soft, from + soft, rho) * (1.0f - smoothStep (to - soft, to + soft, rho));
        };

        const auto faintInner = band (ringInner, 1.58f, 0.22f);
        const auto broad = band (1.58f, 1.94f, 0.92f);
        const auto outer = band (2.01f, ringOuter - 0.01f, 0.66f);
        const auto narrowGap = 1.0f - 0.8f * std::exp (-std::pow ((rho - 2.13f) / 0.008f, 2.0f));
        const auto grooves = 0.78f + 0.22f * std::sin (rho * 157.0f) * std::sin (rho * 61.0f);
        const auto grain = 0.75f + 0.5f * ringGrain.sample (rho * 40.0f, 0.5f);

        return juce::jlimit (0.0f, 1.0f, (faintInner + broad + outer) * narrowGap * grooves * grain);
    }

    Light ringColour (float rho) noexcept
    {
        const auto ice = Light::mix (Light::fromColour (palette::paleIce), Light::fromColour (palette::brightCyan), 0.22f);
        const auto dusty = Light::mix (ice, Light::fromColour (palette::hazeBlue.brighter (0.9f)), ringGrain.sample (rho * 23.0f, 3.5f) * 0.55f);
        return Light::mix (dusty, Light::fromColour (palette::violet), 0.22f * smoothStep (1.96f, 2.16f, rho));
    }

    /** 0 where the planet hides the sun from a point of the ring, 1 in full sunlight. */
    float planetShadowOnRing (Vec3 p) noexcept
    {
        const auto sun = sunDirection();
        const auto towardsSun = Vec3::dot (p, sun);

        // The ring lies outside the sphere, so from a point on the sunward side the ray to the sun
        // can't meet the planet.
        if (towardsSun >= 0.0f)
            return 1.0f;

        // Positive where the ray to the sun, taken as a unit vector, meets the sphere. A point 160
        // from the centre with a dot product of -150 gives (22500 - 16384) / 9216 = 0.66, in full
        // shade; with -100 it gives -0.69, fully lit. Full shade still keeps a tenth of the light.
        const auto discriminant = (towardsSun * towardsSun - (Vec3::dot (p, p) - planetRadius * planetRadius)) / (planetRadius * planetRadius);
        return 1.0f - 0.9f * smoothStep (-0.03f, 0.03f, discriminant);
    }

    /** How much of the sunlight reaching a point on the planet the ring lets through. */
    float ringShadowOnPlanet (Vec3 surface) noexcept
    {
        const auto sun = sunDirection();
        // Solves for where the ray to the sun crosses the ring plane, which passes through the
        // planet's centre. Zero or less means the plane isn't between the point and the sun. The
        // sun must not lie in the ring plane, or the divisor is zero.
        const auto distance = -Vec3::dot (frame.pole, surface) / Vec3::dot (frame.pole, sun);

        if (distance <= 0.0f)
            return 1.0f;

        // The crossing looks up the same opacity that draws the ring, so gaps in the ring show as
        // lit lines in its shadow.
        const auto hit = surface + sun * distance;
        return 1.0f - 0.85f * ringOpacity (hit.length() / planetRadius);
    }

    //==============================================================================
    Light bandColour (float t) noexcept
    {
        static const juce::Colour stops[] { juce::Colour (0xff0b2e48), juce::Colour (0xff155f79), juce::Colour (0xff2b9fae), juce::Colour (0xff8fdcd8) };
        // Stopping at 2.999 keeps index + 1 within the four stops. A t of 0.5 gives 1.5, half way
        // between the second and third.
        const auto scaled = juce::jlimit (0.0f, 2.999f, t * 3.0f);
        const auto index = static_cast<int> (scaled);
        return Light::mix (Light::fromColour (stops[index]), Light::fromColour (stops[index + 1]), scaled - static_cast<float> (index));
    }

    /** The planet's cloud bands, following its equator (the ring plane). */
    Light surfaceAlbedo (Vec3 normal) noexcept
    {
        // Rounding can push the dot product just past 1, where asin returns NaN.
        const auto latitude = std::asin (juce::jlimit (-1.0f, 1.0f, Vec3::dot (normal, frame.pole)));
        const auto longitude = std::atan2 (Vec3::dot (normal, frame.acrossRing), Vec3::dot (normal, frame.alongRing));

        const auto turbulence = cloudBands.fractal (longitude * 2.0f + 3.0f, latitude * 7.0f, 4) - 0.5f;
        const auto bands = 0.5f + 0.5f * std::sin (latitude * 11.0f + turbulence * 3.0f + 0.7f * std::sin (latitude * 27.0f));
        const auto detail = bandDetail.fractal (longitude * 6.0f, latitude * 42.0f, 3);
        auto albedo = bandColour (0.18f + 0.72f * (0.62f * bands + 0.38f * detail));

        const auto violetBelt = std::exp (-std::pow ((latitude + 0.36f) / 0.07f, 2.0f));
        albedo = Light::mix (albedo, Light::fromColour (palette::violet) * 0.7f, 0.3f * violetBelt);

        const auto stormU = (longitude + 0.45f) / 0.2f;
        const auto stormV = (latitude + 0.52f) / 0.06f;
        const auto storm = std::exp (-(stormU * stormU + stormV * stormV));
        albedo = Light::mix (albedo, Light::fromColour (palette::paleIce), 0.75f * storm);

        const auto polar = smoothStep (0.95f, 1.35f, std::abs (latitude));
        return Light::mix (albedo, Light::fromColour (palette::hazeBlue), 0.6f * polar);
    }

    Light planetSurface (float dx, float dy) noexcept
    {
        const auto z = std::sqrt (juce::jmax (0.0f, planetRadius * planetRadius - dx * dx - dy * dy));
        const Vec3 surface { dx, dy, z };
        const auto normal = surface / planetRadius;
        const auto sunAngle = Vec3::dot (normal, sunDirection());

        const auto diffuse = smoothStep (-0.12f, 1.0f, sunAngle) * (0.6f + 0.4f * normal.z);
        // The ring shadow dims only the direct light; the 0.015 ambient term and the rim glows
        // below are untouched.
        const auto sunlit = diffuse * ringShadowOnPlanet (surface);
        auto colour = surfaceAlbedo (normal) * (0.015f + 1.3f * sunlit);

        const auto fresnel = std::pow (1.0f - normal.z, 3.0f);
        colour += Light::fromColour (palette::cyan) * (0.75f * fresnel * (0.12f + 0.88f * smoothStep (-0.3f, 0.6f, sunAngle)));
        colour += Light::fromColour (palette::violet) * (0.14f * fresnel * (1.0f - smoothStep (-0.3f, 0.3f, sunAngle)));
        return colour;
    }

    //==============================================================================
    /** One sample of planet and ring: light in front, and how much background shows through. */
    struct Sample
    {
        Light front;
        // A multiplier for what lies behind: 1 leaves it as it is, 0 hides it. The front light is
        // already weighted by its own coverage.
        float background = 1.0f;
    };

    Sample shadeSample (float x, float y) noexcept
    {
        const auto dx = x - planetX;
        const auto dy = y - planetY;
        const auto onPlanet = dx * dx + dy * dy < planetRadius * planetRadius;

        Sample sample;

        if (onPlanet)
            sample = { planetSurface (dx, dy), 0.0f };

        // Depth of the ring plane at this screen point, where its dot product with the pole is
        // zero. At dx 0, dy 40 it is about 147 against 87 for the sphere, so the ring, here at
        // 1.59 radii, passes in front. At dy -40 it is -147 and the planet hides it.
        const auto ringZ = -(frame.pole.x * dx + frame.pole.y * dy) / frame.pole.z;
        const Vec3 ringPoint { dx, dy, ringZ };
        const auto rho = ringPoint.length() / planetRadius;
        const auto opacity = ringOpacity (rho);
        const auto planetZ = std::sqrt (juce::jmax (0.0f, planetRadius * planetRadius - dx * dx - dy * dy));

        if (opacity > 0.0f && (! onPlanet || ringZ > planetZ))
        {
            const auto lighting = (0.3f + 0.8f * std::abs (Vec3::dot (frame.pole, sunDirection()))) * planetShadowOnRing (ringPoint);
            sample.front = sample.front * (1.0f - opacity) + ringColour (rho) * (opacity * lighting);
            sample.background *= 1.0f - opacity;
        }

        return sample;
    }

    void paintPlanetPixel (LightBuffer& buffer, int x, int y)
    {
        constexpr auto step = 1.0f / static_cast<float> (samplesPerAxis);
        constexpr auto weight = step * step;

        Light front;
        auto background = 0.0f;

        for (int i = 0; i < samplesPerAxis; ++i)
        {
            for (int j = 0; j < samplesPerAxis; ++j)
            {
                // Samples sit at -0.375, -0.125, 0.125 and 0.375 around the pixel, so integer
                // coordinates are pixel centres, as in paintHalo.
                const auto sample = shadeSample (static_cast<float> (x) + (static_cast<float> (j) + 0.5f) * step - 0.5f,
                                                 static_cast<float> (y) + (static_cast<float> (i) + 0.5f) * step - 0.5f);
                front += sample.front * weight;
                background += sample.background * weight;
            }
        }

        auto& pixel = buffer.at (x, y);
        pixel = pixel * background + front;
    }

    void paintHalo (LightBuffer& buffer)
    {
        const auto sun = sunDirection();
        const auto sunOnScreen = juce::Point<float> (sun.x, sun.y) / std::hypot (sun.x, sun.y);

        buffer.forEachPixel ([sunOnScreen] (int x, int y, Light& pixel) {
            const juce::Point<float> offset { static_cast<float> (x) - planetX, static_cast<float> (y) - planetY };
            const auto distance = offset.getDistanceFromOrigin() / planetRadius;

            // The planet covers this area later, and leaving early also avoids a division by zero
            // at its centre.
            if (distance <= 1.0f)
                return;

            const auto facing = juce::jmax (0.0f, offset.getDotProduct (sunOnScreen) / (distance * planetRadius));
            const auto rise = distance - 1.0f;
            const auto glow = 0.55f * std::exp (-rise * haloTightness) + 0.1f * std::exp (-rise * haloSpread);
            pixel += Light::fromColour (palette::cyan) * (glow * (0.25f + 0.75f * facing));
        });
    }
}

//==============================================================================
void paintRingedPlanet (LightBuffer& buffer)
{
    paintHalo (buffer);

    const auto reachX = ringOuter * planetRadius + 4.0f;
    // Half the outer radius is a generous bound for the tilted ring, whose real half height is
    // about 0.32 of it. It gives 106.56 here, more than the planet's 96.
    const auto reachY = juce::jmax (planetRadius, ringOuter * planetRadius * 0.5f) + 4.0f;
    const auto area = juce::Rectangle<float> (planetX - reachX, planetY - reachY, 2.0f * reachX, 2.0f * reachY)
                          .getSmallestIntegerContainer()
                          .getIntersection ({ 0, 0, buffer.getWidth(), buffer.getHeight() });

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            paintPlanetPixel (buffer, x, y);
}

} // namespace banner
