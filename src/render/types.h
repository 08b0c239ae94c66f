// Small value types shared by every render header.
#pragma once

#include <cstdint>

// RGBA, each component 0..1.
struct Colour {
  float r = 0, g = 0, b = 0, a = 0;

  constexpr Colour() = default;
  constexpr Colour(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
  bool operator==(const Colour& o) const = default;
};

// A screen position in pixels, y downwards.
struct Point2 {
  float x = 0, y = 0;
};

// Colour packed as A8R8G8B8, each component x 255 (truncated).
std::uint32_t PackArgb(const Colour& c);
