// Surfaces and textures: rows of 32-bit pixels, top row first. Colour pixels are
// A8R8G8B8 values (X8R8G8B8 reads its alpha as 255); depth-stencil pixels hold the
// 24-bit depth in the high bits and the 8-bit stencil in the low byte.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "render/d3d9/device/types.h"

namespace d3d9 {

constexpr int kMaxSurfaceSize = 8192;
constexpr int kMaxTextureSize = 4096;
constexpr std::uint32_t kMaxDepth = 0xFFFFFF;

// Draws queued against surfaces and not yet rasterised. A surface that takes part in
// them finishes them before anyone touches its pixels or destroys it.
class QueuedWork {
 public:
  virtual void Finish() = 0;

 protected:
  ~QueuedWork() = default;
};

class Surface {
 public:
  // Null for a size outside 1..kMaxSurfaceSize or a format without pixels.
  static std::unique_ptr<Surface> Create(int width, int height, Format format);
  ~Surface() { Settle(); }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  Format format() const { return format_; }
  bool IsDepth() const { return format_ == Format::D24S8; }
  // The pixels as every draw queued so far leaves them.
  std::span<std::uint32_t> pixels() {
    Settle();
    return pixels_;
  }
  std::span<const std::uint32_t> pixels() const {
    Settle();
    return pixels_;
  }
  std::uint32_t* Row(int y) {
    Settle();
    return RowInFlight(y);
  }
  const std::uint32_t* Row(int y) const {
    Settle();
    return RowInFlight(y);
  }
  std::uint32_t At(int x, int y) const { return Row(y)[x]; }

  // The queue that has work on this surface (null: none). Set and cleared by that queue,
  // on the thread that owns the device.
  QueuedWork* queuedWork() const { return queued_; }
  void SetQueuedWork(QueuedWork* work) const { queued_ = work; }

  // Rows as they are right now, for the rasteriser's workers while the queue runs.
  std::uint32_t* RowInFlight(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
  const std::uint32_t* RowInFlight(int y) const {
    return pixels_.data() + static_cast<std::size_t>(y) * width_;
  }

 private:
  Surface(int width, int height, Format format);
  void Settle() const {
    if (queued_) queued_->Finish();
  }
  int width_, height_;
  Format format_;
  std::vector<std::uint32_t> pixels_;
  mutable QueuedWork* queued_ = nullptr;
};

struct SamplerSettings {
  Filter mag = Filter::Point, min = Filter::Point, mip = Filter::None;
  Address u = Address::Wrap, v = Address::Wrap;
  std::uint32_t border = 0;
};

class Texture {
 public:
  // levels 0 asks for the whole chain down to 1 x 1. Null for a size outside
  // 1..kMaxTextureSize or a format that is not a colour.
  static std::unique_ptr<Texture> Create(int width, int height, int levels, Format format);

  int width() const { return levels_[0]->width(); }
  int height() const { return levels_[0]->height(); }
  int levelCount() const { return static_cast<int>(levels_.size()); }
  Format format() const { return levels_[0]->format(); }
  bool hasAlpha() const { return format() == Format::A8R8G8B8; }
  Surface& Level(int i) { return *levels_[static_cast<std::size_t>(i)]; }
  const Surface& Level(int i) const { return *levels_[static_cast<std::size_t>(i)]; }
  // Every level below 0 rebuilt from the one above by a 2 x 2 box filter.
  void GenerateMipLevels();

  // Texel colour at (u, v); the footprint (the square of the texels per pixel along
  // the pixel footprint's longer axis, at level 0) picks magnification or
  // minification and the mip level.
  Colour4 Sample(float u, float v, float footprintSquared, const SamplerSettings& s) const;
  // Whether Sample looks at the footprint at all with these settings.
  bool NeedsFootprint(const SamplerSettings& s) const;

 private:
  Texture() = default;
  std::vector<std::unique_ptr<Surface>> levels_;
};

inline Colour4 UnpackColour(std::uint32_t p) {
  constexpr float k = 1.0f / 255;
  return {static_cast<float>((p >> 16) & 0xFF) * k, static_cast<float>((p >> 8) & 0xFF) * k,
          static_cast<float>(p & 0xFF) * k, static_cast<float>(p >> 24) * k};
}

// Rounded to nearest, clamped to 0..1 (NaN becomes 0).
inline std::uint32_t PackColour(const Colour4& c) {
  auto byte = [](float f) -> std::uint32_t {
    if (!(f > 0)) return 0;
    if (f >= 1) return 255;
    return static_cast<std::uint32_t>(f * 255 + 0.5f);
  };
  return byte(c.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

}  // namespace d3d9
