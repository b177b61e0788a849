/*
 * Blends a fixed table of lumpy, sunlit rocks into the light buffer. For every rock a shader turns
 * a position into a hit or a miss plus a colour, and the painter averages a grid of such samples
 * per pixel and mixes the result over what the buffer already holds. Whatever should appear behind
 * the rocks therefore has to be painted first. Rocks are drawn in table order, so a later entry
 * covers an earlier one where they overlap.
 */
#include "BannerScene.h"
#include "Noise.h"

namespace banner
{

namespace
{
    /** A rock: centre, mean radius, elongation, orientation, shape seed and overall brightness. */
    struct Asteroid
    {
        // Position and radius are in buffer pixels and the angle is in radians, with positive
        // angles turning the long axis down the screen. The radius applies across the rock and is
        // multiplied by stretch along it: 33 with a stretch of 1.35 reaches about 44.6 pixels.
        // Stretch is a divisor in the shader, so it must not be zero.
        float x, y, radius, stretch, angle;
        std::uint32_t seed;
        float brightness;
    };

    const Asteroid asteroids[] = {
        { 152.0f, 132.0f, 33.0f, 1.35f, 0.50f, 101u, 1.00f },
        { 266.0f, 318.0f, 20.0f, 1.20f, -0.40f, 202u, 0.90f },
        { 72.0f, 298.0f, 13.0f, 1.50f, 1.10f, 303u, 0.75f },
        { 320.0f, 96.0f, 7.5f, 1.30f, 0.20f, 404u, 0.70f },
        { 40.0f, 196.0f, 8.5f, 1.20f, -0.90f, 505u, 0.65f },
        { 214.0f, 228.0f, 4.5f, 1.40f, 0.70f, 606u, 0.60f },
        { 130.0f, 392.0f, 10.0f, 1.30f, 2.00f, 707u, 0.70f },
    };

    constexpr int samplesPerAxis = 4;
    // Both outline amounts are fractions of the radius, so the edge varies between 0.71 and 1.29
    // radii. Their sum has to stay below 1, because shading divides by the edge distance.
    constexpr float outlineWobble = 0.22f;
    constexpr float outlineDetail = 0.07f;
    constexpr float bumpStrength = 0.17f;
    constexpr float surfaceScale = 3.6f;
    constexpr float ambient = 0.025f;
    constexpr float sunGain = 1.35f;
    constexpr float rimGain = 0.3f;

    /** What one sample inside the rock looks like, or nothing if it misses it. */
    struct RockSample
    {
        bool hit = false;
        Light colour;
    };

    class RockShader
    {
    public:
        // Sine and cosine are computed once here because shading runs sixteen times per pixel.
        explicit RockShader (const Asteroid& a)
            : rock (a)
            , noise (a.seed)
            , cosAngle (std::cos (a.angle))
            , sinAngle (std::sin (a.angle))
        {
        }

        RockSample shade (float x, float y) const noexcept
        {
            // Local coordinates: along the long axis, squeezed back to a round shape.
            const auto dx = x - rock.x;
            const auto dy = y - rock.y;
            // Turning the offset by minus the angle lines u up with the long axis. The division
            // then makes the rock round, so one outline radius serves both directions.
            const auto u = (dx * cosAngle + dy * sinAngle) / rock.stretch;
            const auto v = dy * cosAngle - dx * sinAngle;
            const auto distance = std::sqrt (u * u + v * v);
            const auto edge = outlineRadius (std::atan2 (v, u));

            if (distance >= edge)
                return {};

            const auto q = distance / edge;
            // Treats the rock as a unit hemisphere: at 0.6 of the way to the edge, nz is 0.8. The
            // clamp keeps rounding from passing a negative number to the square root.
            const auto nx = u / edge;
            const auto ny = v / edge;
            const auto nz = std::sqrt (juce::jmax (0.0f, 1.0f - q * q));
            return { true, surfaceColour (nx, ny, nz) };
        }

        juce::Rectangle<int> bounds() const noexcept
        {
            // The longest possible half-axis in every direction, so the square fits any
            // orientation. The first rock gives 33 * 1.35 * 1.29 + 2, about 59.5 pixels. It must
            // grow with the outline constants, or lumps would be cut off.
            const auto reach = rock.radius * rock.stretch * (1.0f + outlineWobble + outlineDetail) + 2.0f;
            return juce::Rectangle<float> (rock.x - reach, rock.y - reach, 2.0f * reach, 2.0f * reach).getSmallestIntegerContainer();
        }

    private:
        float outlineRadius (float theta) const noexcept
        {
            // Noise is read along a circle instead of along theta itself, so the outline meets
            // without a step where the angle wraps from pi to -pi. The larger circle passes more
            // noise features and gives the finer chips.
            const auto cx = std::cos (theta), sy = std::sin (theta);
            const auto lumps = 2.0f * noise.sample (1.3f * cx + 5.0f, 1.3f * sy + 5.0f) - 1.0f;
            const auto chips = 2.0f * noise.sample (3.7f * cx + 9.0f, 3.7f * sy + 9.0f) - 1.0f;
            return rock.radius * (1.0f + outlineWobble * lumps + outlineDetail * chips);
        }

        Light surfaceColour (float nx, float ny, float nz) const noexcept
        {
            // Bumps from the gradient of the surface noise, then back to screen orientation.
            constexpr float step = 0.02f;
            const auto sx = nx * surfaceScale, sy = ny * surfaceScale;
            const auto gradX = noise.fractal (sx + step, sy, 4) - noise.fractal (sx - step, sy, 4);
            const auto gradY = noise.fractal (sx, sy + step, 4) - noise.fractal (sx, sy - step, 4);
            // Central differences give the slope of the noise. Subtracting it leans the normal
            // away from rising values, which makes high noise look raised.
            const auto bx = nx - bumpStrength * gradX / (2.0f * step);
            const auto by = ny - bumpStrength * gradY / (2.0f * step);

            const auto local = Vec3 { bx, by, nz }.normalised();
            // Undoes the rotation made in shade(), since the sun direction is given in screen
            // axes.
            const Vec3 normal { local.x * cosAngle - local.y * sinAngle,
                                local.x * sinAngle + local.y * cosAngle,
                                local.z };

            // Clamping comes before the power because a negative base with a fractional exponent
            // gives NaN.
            const auto diffuse = std::pow (juce::jmax (0.0f, Vec3::dot (normal, sunDirection())), 1.3f);
            const auto mottling = smoothStep (0.3f, 0.7f, noise.fractal (sx * 2.0f + 31.0f, sy * 2.0f, 5));
            const auto pits = smoothStep (0.6f, 0.72f, noise.fractal (sx * 2.6f + 71.0f, sy * 2.6f, 3));
            const auto albedo = Light::mix (Light::fromColour (palette::rockDark),
                                            Light::fromColour (palette::rockLight),
                                            0.35f + 0.4f * mottling)
                                * (1.0f - 0.2f * pits);

            // The sixth power confines the glow to the silhouette: a local.z of 0.2 gives 0.26,
            // but 0.5 gives only 0.016. The normal.x factor limits it to the right side, away from
            // the sun.
            const auto rim = std::pow (1.0f - local.z, 6.0f) * juce::jmax (0.0f, normal.x);
            const auto lit = albedo * (ambient + sunGain * diffuse) + Light::fromColour (palette::cyan) * (rimGain * rim);
            return lit * rock.brightness;
        }

        // Held by reference, so the asteroid must outlive the shader.
        const Asteroid& rock;
        ValueNoise noise;
        float cosAngle, sinAngle;
    };

    void paintAsteroid (LightBuffer& buffer, const Asteroid& asteroid)
    {
        const RockShader shader (asteroid);
        // Clipping keeps the unchecked buffer.at() in range. A rock wholly outside the canvas
        // gives an empty area and paints nothing.
        const auto area = shader.bounds().getIntersection ({ 0, 0, buffer.getWidth(), buffer.getHeight() });
        constexpr auto sampleCount = static_cast<float> (samplesPerAxis * samplesPerAxis);

        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                Light sum;
                auto hits = 0;

                for (int i = 0; i < samplesPerAxis * samplesPerAxis; ++i)
                {
                    // Samples sit at -0.375, -0.125, 0.125 and 0.375 around the integer pixel
                    // position. Index 6 is column 2, row 1, giving offsets of +0.125 and -0.125.
                    const auto sx = static_cast<float> (x) + (static_cast<float> (i % samplesPerAxis) + 0.5f) / static_cast<float> (samplesPerAxis) - 0.5f;
                    const auto sy = static_cast<float> (y) + (static_cast<float> (i / samplesPerAxis) + 0.5f) / static_cast<float> (samplesPerAxis) - 0.5f;
                    const auto sample = shader.shade (sx, sy);

                    if (sample.hit)
                    {
                        sum += sample.colour;
                        ++hits;
                    }
                }

                if (hits > 0)
                {
                    auto& pixel = buffer.at (x, y);
                    // The sum holds hits only but is divided by all sixteen samples, so it is
                    // already weighted by coverage. With 4 hits, three quarters of the old pixel
                    // remain.
                    pixel = pixel * (1.0f - static_cast<float> (hits) / sampleCount) + sum * (1.0f / sampleCount);
                }
            }
        }
    }
}

//==============================================================================
void paintAsteroids (LightBuffer& buffer)
{
    for (const auto& asteroid : asteroids)
        paintAsteroid (buffer, asteroid);
}

} // namespace banner
