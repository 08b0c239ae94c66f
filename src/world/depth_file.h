// The stored depth image of a camera (".zbf"): little-endian f32 version (1.0), width
// and height (whole numbers kept as floats), then width x height distances along the
// camera's viewing axis in scene units, top row first, each row left to right.
//
// The scene manager turns the distances into the projected depth the driver compares
// against (0 at the near plane, 1 at the far plane) once per camera switch.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct DepthImage {
  int width = 0;
  int height = 0;
  std::vector<float> values;  // width x height, top row first
};

enum class DepthFileError { None, Version, Size };

inline constexpr float kDepthFileVersion = 1.0f;
// Larger pictures than the engine loads make no sense as depth either.
inline constexpr std::uint64_t kMaxDepthPixels = 4096ull * 4096ull;

// Refuses a version other than 1.0 (Version) and a width or height that is not a whole
// positive number, or whose product does not match the bytes that follow (Size). Never
// allocates more than the data holds; out is untouched on failure.
DepthFileError DecodeDepthFile(std::span<const std::uint8_t> data, DepthImage* out);
std::vector<std::uint8_t> EncodeDepthFile(const DepthImage& image);

// Nearest-sample resize, so art made at another resolution still lines up with its
// background.
DepthImage ScaleDepthImage(const DepthImage& image, int width, int height);

// Under a perspective projection the depth of a point at distance d along the viewing
// axis is a + b / d; the scene manager fixes a and b from two projections of its camera.
struct DepthProjection {
  double a = 0;
  double b = 0;
  // Two samples of the projected depth, at distances d0 and d1 (distinct, positive).
  static DepthProjection FromSamples(double d0, double z0, double d1, double z1);
};

// In place: a distance at or beyond farClip becomes 1.0 (nothing painted there hides
// anything), as does a NaN; any other distance becomes its projected depth, a distance
// of 0 or less the nearest depth, 0.
void ConvertDepthValues(std::span<float> values, float farClip, const DepthProjection& projection);
