/*
 * Allocates zeroed pixel surfaces, builds mip chains from them and samples texture colours in
 * floating point. A sample first picks a mip level from the footprint. It then turns u and v into
 * texel positions on that level, brings each index back into range by its address mode, and blends
 * one, four or eight texels. Sampling reads rows without settling queued draws, while mip
 * generation goes through the settling accessors.
 */
#include "render/d3d9/device/surface.h"

#include <algorithm>
#include <cmath>

namespace d3d9 {

namespace {

// Float to int without undefined behaviour for NaN, infinities and huge values.
int SafeFloor(float f) {
  if (!(f > -1e9f)) return f < 0 ? -1000000000 : 0;  // NaN and very negative
  if (!(f < 1e9f)) return 1000000000;
  // Truncation and a step down for negatives: floor without a library call.
  const int i = static_cast<int>(f);
  return static_cast<float>(i) > f ? i - 1 : i;
}

// Brings a texel index into 0..size-1. The unsigned compare rejects negatives and overruns in one
// test, so the modes below see only indices outside the texture. Border also clamps, but the
// caller drops that index once the flag is set.
int AddressCoord(int i, int size, Address mode, bool* border) {
  if (static_cast<unsigned>(i) < static_cast<unsigned>(size)) return i;
  switch (mode) {
    case Address::Wrap: {
      const int r = i % size;
      return r < 0 ? r + size : r;
    }
    case Address::Mirror: {
      // One period is the row forwards, then backwards, with the edge texel repeated. With size 4,
      // index 5 gives 7 - 5 = 2, and index -1 becomes 7 and gives 0.
      const int period = 2 * size;
      int r = i % period;
      if (r < 0) r += period;
      return r < size ? r : period - 1 - r;
    }
    case Address::Clamp:
      return std::clamp(i, 0, size - 1);
    case Address::Border:
      if (i < 0 || i >= size) *border = true;
      return std::clamp(i, 0, size - 1);
  }
  return 0;
}

std::uint32_t Texel(const Surface& level, int x, int y, const SamplerSettings& s) {
  bool border = false;
  const int tx = AddressCoord(x, level.width(), s.u, &border);
  const int ty = AddressCoord(y, level.height(), s.v, &border);
  if (border) return s.border;
  // Row would call Finish on a queue that still has work here; RowInFlight reads the pixels as
  // they stand. The border colour has already returned above, so it keeps its own alpha even for
  // X8R8G8B8.
  const std::uint32_t p = level.RowInFlight(ty)[tx];
  return level.format() == Format::X8R8G8B8 ? (p | 0xFF000000u) : p;
}

Colour4 SampleLevel(const Surface& level, float u, float v, Filter filter, const SamplerSettings& s) {
  const float x = u * level.width(), y = v * level.height();
  if (filter != Filter::Linear) return UnpackColour(Texel(level, SafeFloor(x), SafeFloor(y), s));
  // Texel centres lie at half coordinates here. With width 4 and u = 0.5, x is 2 and fx 1.5, so
  // texels 1 and 2 weigh half each.
  const float fx = x - 0.5f, fy = y - 0.5f;
  const int x0 = SafeFloor(fx), y0 = SafeFloor(fy);
  float ax = fx - static_cast<float>(x0), ay = fy - static_cast<float>(y0);
  // Where SafeFloor saturated or met a NaN, the difference is no fraction; weight 0 falls back to
  // the first texel.
  if (!(ax >= 0 && ax <= 1)) ax = 0;
  if (!(ay >= 0 && ay <= 1)) ay = 0;
  const Colour4 c00 = UnpackColour(Texel(level, x0, y0, s)), c10 = UnpackColour(Texel(level, x0 + 1, y0, s));
  const Colour4 c01 = UnpackColour(Texel(level, x0, y0 + 1, s)),
                c11 = UnpackColour(Texel(level, x0 + 1, y0 + 1, s));
  auto lerp2 = [&](float a, float b, float c, float d) {
    return (a * (1 - ax) + b * ax) * (1 - ay) + (c * (1 - ax) + d * ax) * ay;
  };
  return {lerp2(c00.r, c10.r, c01.r, c11.r), lerp2(c00.g, c10.g, c01.g, c11.g),
          lerp2(c00.b, c10.b, c01.b, c11.b), lerp2(c00.a, c10.a, c01.a, c11.a)};
}

}  // namespace

bool Texture::NeedsFootprint(const SamplerSettings& s) const {
  const bool sameFilter = (s.min == Filter::Linear) == (s.mag == Filter::Linear);
  // False only when both filters agree on linear or not and no mip level can be chosen. Sample
  // then relies on mag standing in for min.
  return !(sameFilter && (s.mip == Filter::None || levels_.size() == 1));
}

Surface::Surface(int width, int height, Format format)
    : width_(width),
      height_(height),
      format_(format),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0) {}

std::unique_ptr<Surface> Surface::Create(int width, int height, Format format) {
  if (width < 1 || height < 1 || width > kMaxSurfaceSize || height > kMaxSurfaceSize) return nullptr;
  if (format == Format::Unknown) return nullptr;
  return std::unique_ptr<Surface>(new Surface(width, height, format));
}

std::unique_ptr<Texture> Texture::Create(int width, int height, int levels, Format format) {
  if (width < 1 || height < 1 || width > kMaxTextureSize || height > kMaxTextureSize) return nullptr;
  if (format != Format::A8R8G8B8 && format != Format::X8R8G8B8) return nullptr;
  // Counts the levels down to 1 x 1: 8 x 2 gives 8 x 2, 4 x 1, 2 x 1 and 1 x 1, so 4.
  int full = 1;
  for (int w = width, h = height; w > 1 || h > 1; w = std::max(1, w / 2), h = std::max(1, h / 2)) ++full;
  const int count = levels <= 0 ? full : std::min(levels, full);
  std::unique_ptr<Texture> t(new Texture);
  for (int i = 0, w = width, h = height; i < count; ++i, w = std::max(1, w / 2), h = std::max(1, h / 2))
    t->levels_.push_back(Surface::Create(w, h, format));
  return t;
}

void Texture::GenerateMipLevels() {
  // Ascending order matters, as each level is averaged from the one just rebuilt.
  for (std::size_t i = 1; i < levels_.size(); ++i) {
    const Surface& src = *levels_[i - 1];
    Surface& dst = *levels_[i];
    for (int y = 0; y < dst.height(); ++y)
      for (int x = 0; x < dst.width(); ++x) {
        // A source one texel wide or high has no second column or row, so the clamp counts the
        // first twice.
        const int x0 = std::min(2 * x, src.width() - 1), x1 = std::min(2 * x + 1, src.width() - 1);
        const int y0 = std::min(2 * y, src.height() - 1), y1 = std::min(2 * y + 1, src.height() - 1);
        const std::uint32_t p[4] = {src.At(x0, y0), src.At(x1, y0), src.At(x0, y1), src.At(x1, y1)};
        std::uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
          // Starting at 2 rounds the quarter to nearest: 1, 2, 2, 2 sum to 9 and give 2. Four 255s
          // give 1022 / 4 = 255, so no channel spills into the next.
          std::uint32_t sum = 2;
          for (std::uint32_t q : p) sum += (q >> shift) & 0xFF;
          out |= (sum / 4) << shift;
        }
        dst.Row(y)[x] = out;
      }
  }
}

Colour4 Texture::Sample(float u, float v, float footprintSquared, const SamplerSettings& s) const {
  if (!NeedsFootprint(s)) return SampleLevel(*levels_[0], u, v, s.mag, s);
  // Half the log of the squared length is the log of the length: 16 means 4 texels a pixel, level
  // 2. Zero, infinite and NaN footprints count as magnification.
  float lod =
      footprintSquared > 0 && std::isfinite(footprintSquared) ? 0.5f * std::log2(footprintSquared) : 0;
  if (!(lod > 0) || s.mip == Filter::None || levels_.size() == 1) {
    return SampleLevel(*levels_[0], u, v, lod > 0 ? s.min : s.mag, s);
  }
  const float maxLod = static_cast<float>(levels_.size() - 1);
  lod = std::min(lod, maxLod);
  if (s.mip == Filter::Point) {
    // The clamp to maxLod keeps the rounded index within the chain.
    return SampleLevel(*levels_[static_cast<std::size_t>(lod + 0.5f)], u, v, s.min, s);
  }
  const auto i = static_cast<std::size_t>(lod);
  const std::size_t j = std::min(i + 1, levels_.size() - 1);
  // A lod of 2.25 takes three quarters of level 2 and one quarter of level 3. At the last level
  // both indices meet and t is 0.
  const float t = lod - static_cast<float>(i);
  const Colour4 a = SampleLevel(*levels_[i], u, v, s.min, s), b = SampleLevel(*levels_[j], u, v, s.min, s);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace d3d9
