#pragma once

#include <cmath>

namespace banner
{

/** A small 3D vector for shading: x to the right, y down, z towards the viewer. */
struct Vec3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;

    Vec3 operator+ (Vec3 other) const noexcept { return { x + other.x, y + other.y, z + other.z }; }
    Vec3 operator- (Vec3 other) const noexcept { return { x - other.x, y - other.y, z - other.z }; }
    Vec3 operator* (float scale) const noexcept { return { x * scale, y * scale, z * scale }; }
    Vec3 operator/ (float scale) const noexcept { return { x / scale, y / scale, z / scale }; }

    float length() const noexcept { return std::sqrt (dot (*this, *this)); }
    Vec3 normalised() const noexcept { return *this / length(); }

    static float dot (Vec3 a, Vec3 b) noexcept { return a.x * b.x + a.y * b.y + a.z * b.z; }

    static Vec3 cross (Vec3 a, Vec3 b) noexcept
    {
        return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
    }
};

} // namespace banner
