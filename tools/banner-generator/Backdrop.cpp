/*
 * Computes the sky, the nebula and the vignette as pure functions of pixel position, and supplies
 * the sun direction and nebula density. Painting the backdrop overwrites each pixel, so it has to
 * come before the layers that add to it. The vignette scales what is already there, so it darkens
 * only layers painted earlier. The painted nebula and the density read the same cloud table, which
 * means that editing a cloud changes both.
 */
#include "BannerScene.h"
#include "Noise.h"

namespace banner
{

namespace
{
    /** One layer of the nebula: an elliptical radial falloff tinted with one colour.
        Texture 0 keeps it a smooth haze; 1 lets the cloud noise carve it completely.
    */
    struct Cloud
    {
        // Radii are in pixels and act as divisors, so they must not be zero. They mark where the
        // falloff drops to about 11 percent, not where the cloud ends.
        float x, y, radiusX, radiusY, angle;
        juce::Colour colour;
        float intensity, texture, filaments;
    };

    const Cloud clouds[] = {
        // A broad blue haze under everything, brightest a little below the centre line.
        { 1030.0f, 270.0f, 1250.0f, 250.0f, 0.00f, palette::hazeBlue, 0.55f, 0.35f, 0.0f },
        // The teal body of the nebula, flowing from behind the title up towards the planet.
        { 760.0f, 250.0f, 600.0f, 150.0f, -0.10f, palette::cyan, 0.30f, 0.90f, 0.8f },
        { 1230.0f, 190.0f, 430.0f, 125.0f, -0.26f, palette::cyan, 0.34f, 0.90f, 1.0f },
        // Its bright core, between the title and the planet.
        { 1170.0f, 205.0f, 210.0f, 70.0f, -0.22f, palette::brightCyan, 0.26f, 0.70f, 0.6f },
        // Violet veils above the core and under the planet.
        { 1080.0f, 120.0f, 330.0f, 90.0f, -0.30f, palette::violet, 0.19f, 0.90f, 0.5f },
        { 1760.0f, 335.0f, 300.0f, 95.0f, 0.18f, palette::violet, 0.15f, 0.80f, 0.4f },
        // Teal light behind the planet, and a faint wisp behind the asteroids.
        { 1536.0f, 215.0f, 420.0f, 200.0f, 0.00f, palette::cyan, 0.10f, 0.60f, 0.4f },
        { 210.0f, 320.0f, 330.0f, 110.0f, 0.28f, palette::cyan, 0.12f, 0.90f, 0.6f },
    };

    // Separate seeds keep the fields independent, so dust lanes do not simply follow the clouds.
    const ValueNoise warpNoiseX { 11u }, warpNoiseY { 23u }, cloudNoise { 37u },
        dustNoise { 41u }, filamentNoise { 53u };

    // Scales convert pixels to noise units: here one noise feature spans about 280 pixels.
    constexpr float warpScale = 1.0f / 280.0f;
    constexpr float warpDistance = 150.0f;
    constexpr float cloudScale = 1.0f / 150.0f;
    constexpr float dustScale = 1.0f / 115.0f;
    constexpr float filamentScale = 1.0f / 230.0f;
    constexpr float filamentSharpness = 7.0f;
    constexpr float dustDarkening = 0.7f;
    constexpr float falloffSteepness = 2.2f;

    float cloudFalloff (const Cloud& cloud, juce::Point<float> p) noexcept
    {
        const auto dx = p.x - cloud.x;
        const auto dy = p.y - cloud.y;
        const auto c = std::cos (cloud.angle);
        const auto s = std::sin (cloud.angle);
        const auto u = (dx * c + dy * s) / cloud.radiusX;
        const auto v = (dy * c - dx * s) / cloud.radiusY;
        // One radius out along an axis gives exp(-2.2), about 0.11, and two radii give about
        // 0.00015. There is no hard cut-off that could show as an edge.
        return std::exp (-falloffSteepness * (u * u + v * v));
    }

    Light skyColour (float x, float y) noexcept
    {
        const auto vertical = y / static_cast<float> (layout::height);
        // The blend reaches navy at 55 percent of the height and stays there.
        const auto upper = Light::mix (Light::fromColour (palette::spaceBlack),
                                       Light::fromColour (palette::spaceNavy),
                                       smoothStep (0.0f, 0.55f, vertical));
        const auto lower = Light::fromColour (palette::spaceDeep);
        const auto centreDistance = std::abs (x / static_cast<float> (layout::width) - 0.5f) * 2.0f;
        // The lift is full in the middle and zero at the left edge; halfway between them the first
        // factor is 0.75. It also fades in downwards, so the lighter colour gathers at the bottom
        // centre.
        const auto lift = (1.0f - centreDistance * centreDistance) * smoothStep (0.3f, 1.0f, vertical);
        return Light::mix (upper, lower, lift);
    }

    juce::Point<float> warped (float x, float y) noexcept
    {
        const auto wx = warpNoiseX.fractal (x * warpScale, y * warpScale, 4) - 0.5f;
        const auto wy = warpNoiseY.fractal (x * warpScale, y * warpScale, 4) - 0.5f;
        // Centred noise lies within -0.5 to 0.5, so doubling it moves a point by at most
        // warpDistance on each axis.
        return { x + 2.0f * warpDistance * wx, y + 2.0f * warpDistance * wy };
    }

    Light nebulaLight (float x, float y) noexcept
    {
        const auto p = warped (x, y);
        const auto billows = smoothStep (0.28f, 0.78f, cloudNoise.fractal (p.x * cloudScale, p.y * cloudScale, 6));
        const auto filaments = filamentNoise.ridges (p.x * filamentScale, p.y * filamentScale, 5, filamentSharpness);
        // Dust is read at the unwarped position, unlike the billows and filaments, so its lanes
        // keep their own shape.
        const auto dust = smoothStep (0.52f, 0.74f, dustNoise.fractal (x * dustScale, y * dustScale, 5));

        Light light;

        for (const auto& cloud : clouds)
        {
            const auto carved = 0.25f + 1.2f * billows + cloud.filaments * 1.4f * filaments;
            // Texture blends between an even 1 and the carved value. With texture 0.9 and no
            // billows or filaments, carved is 0.25 and shape is 0.325. Filaments are scaled by
            // texture too, so they have no effect on a cloud whose texture is 0.
            const auto shape = 1.0f + cloud.texture * (carved - 1.0f);
            light += Light::fromColour (cloud.colour) * (cloud.intensity * shape * cloudFalloff (cloud, p));
        }

        // Dust removes up to 70 percent of the nebula's light but leaves the sky gradient
        // untouched.
        return light * (1.0f - dustDarkening * dust);
    }
}

//==============================================================================
Vec3 sunDirection() noexcept
{
    // Negative x and y point left and up on the screen. Unit length lets a dot product with a unit
    // normal serve directly as the cosine of the light angle.
    return Vec3 { -0.72f, -0.38f, 0.58f }.normalised();
}

float nebulaDensity (float x, float y) noexcept
{
    auto density = 0.0f;

    for (const auto& cloud : clouds)
        density += cloud.intensity * cloudFalloff (cloud, { x, y });

    return juce::jlimit (0.0f, 1.0f, density * 1.6f);
}

void paintBackdrop (LightBuffer& buffer)
{
    buffer.forEachPixel ([] (int x, int y, Light& pixel) {
        const auto fx = static_cast<float> (x);
        const auto fy = static_cast<float> (y);
        pixel = skyColour (fx, fy) + nebulaLight (fx, fy);
    });
}

void applyVignette (LightBuffer& buffer)
{
    constexpr float sideDarkening = 0.45f;
    constexpr float edgeDarkening = 0.3f;

    buffer.forEachPixel ([] (int x, int y, Light& pixel) {
        const auto u = std::abs (2.0f * static_cast<float> (x) / static_cast<float> (layout::width) - 1.0f);
        const auto v = std::abs (2.0f * static_cast<float> (y) / static_cast<float> (layout::height) - 1.0f);
        // High powers leave the middle nearly flat: halfway to a side the loss is under 3 percent.
        // In the top left corner the two factors multiply to 0.55 * 0.7, or 0.385.
        const auto gain = (1.0f - sideDarkening * std::pow (u, 4.0f)) * (1.0f - edgeDarkening * std::pow (v, 5.0f));
        pixel = pixel * gain;
    });
}

} // namespace banner
