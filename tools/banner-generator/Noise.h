#pragma once

#include <cmath>
#include <cstdint>

namespace banner
{

/** Deterministic 2D value noise built on an integer hash, plus fractal sums of it.
    The same seed always gives the same field, on every run.
*/
class ValueNoise
{
public:
    explicit constexpr ValueNoise (std::uint32_t seedToUse) noexcept
        : seed (seedToUse)
    {
    }

    /** Smoothly interpolated noise in the range 0..1, with features about 1 unit apart. */
    float sample (float x, float y) const noexcept
    {
        const auto cellX = std::floor (x);
        const auto cellY = std::floor (y);
        const auto fx = fade (x - cellX);
        const auto fy = fade (y - cellY);
        const auto ix = static_cast<std::int32_t> (cellX);
        const auto iy = static_cast<std::int32_t> (cellY);

        const auto top = mix (lattice (ix, iy), lattice (ix + 1, iy), fx);
        const auto bottom = mix (lattice (ix, iy + 1), lattice (ix + 1, iy + 1), fx);
        return mix (top, bottom, fy);
    }

    /** A sum of octaves, each at twice the frequency and half the weight of the previous
        one and rotated against it to hide the lattice. Range 0..1, mean about 0.5.
    */
    float fractal (float x, float y, int octaves) const noexcept
    {
        auto sum = 0.0f;
        auto weight = 0.5f;
        auto totalWeight = 0.0f;

        for (int i = 0; i < octaves; ++i)
        {
            sum += weight * sample (x, y);
            totalWeight += weight;
            weight *= 0.5f;

            const auto rotatedX = octaveCos * x - octaveSin * y + octaveShift;
            y = octaveSin * x + octaveCos * y - octaveShift;
            x = rotatedX;
        }

        return sum / totalWeight;
    }

    /** Thin bright ridges where the fractal field crosses its middle value. */
    float ridges (float x, float y, int octaves, float sharpness) const noexcept
    {
        const auto crossing = 1.0f - std::abs (2.0f * fractal (x, y, octaves) - 1.0f);
        return std::pow (crossing, sharpness);
    }

private:
    // Doubling the frequency and turning by about 37 degrees for every octave.
    static constexpr float octaveCos = 1.6f;
    static constexpr float octaveSin = 1.2f;
    static constexpr float octaveShift = 17.31f;

    static float fade (float t) noexcept { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }
    static float mix (float a, float b, float t) noexcept { return a + (b - a) * t; }

    float lattice (std::int32_t x, std::int32_t y) const noexcept
    {
        auto h = static_cast<std::uint32_t> (x) * 0x8da6b343u
                 ^ static_cast<std::uint32_t> (y) * 0xd8163841u
                 ^ seed * 0xcb1ab31fu;
        h ^= h >> 15;
        h *= 0x2c1b3c6du;
        h ^= h >> 12;
        h *= 0x297a2d39u;
        h ^= h >> 15;

        constexpr std::uint32_t mask = 0xffffffu;
        return static_cast<float> (h & mask) / static_cast<float> (mask);
    }

    std::uint32_t seed;
};

/** Hermite step between two edges, as in shading languages. */
inline float smoothStep (float edge0, float edge1, float x) noexcept
{
    const auto t = std::fmin (1.0f, std::fmax (0.0f, (x - edge0) / (edge1 - edge0)));
    return t * t * (3.0f - 2.0f * t);
}

} // namespace banner
