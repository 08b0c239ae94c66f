// Whole pictures: scene backgrounds and menu pictures. An image is also a render
// object of kind 1, drawn over the whole screen in the image pass.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/render_object.h"
#include "render/shared_resource.h"
#include "render/types.h"

class Engine;

class Image : public SharedResource, public RenderObject {
 public:
  explicit Image(Engine* engine = nullptr) : engine_(engine) {}
  ~Image() override;

  // Shared load (PNG through the VFS), then the driver builds its texture. Names with
  // another extension are retried as ".png" with a warning.
  bool Load(const std::string& path, bool background);
  // The same from RGBA rows (top row first) the caller made, named name.
  bool LoadRgba(const std::string& name, std::vector<std::uint8_t> rgba, int width, int height,
                bool background);
  const std::string& GetName() const { return name_; }
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  int GetBitsPerPixel() const { return bitsPerPixel_; }
  int GetStride() const { return stride_; }
  std::uint8_t* GetPixels() { return pixels_; }
  // 4 bytes (R, G, B, A) per entry; null for 32-bit images.
  std::uint8_t* GetPalette() { return palette_; }
  virtual void DrawFullScreen() {}
  // Redraws the background over (min, max) wherever its stored depth is nearer than
  // depth (0..1). Only the OpenGL driver uses it.
  virtual void DrawDepthRect(const Point2& /*min*/, const Point2& /*max*/, float /*depth*/) {}
  // Takes ownership of width x height floats; replaces any previous values.
  void SetDepthValues(int width, int height, std::unique_ptr<float[]> values);
  bool Allocate(int width, int height, int bitsPerPixel);
  void FreePixels();
  void ReleasePixels();
  bool AllocatePixels();
  int ComputePixelFormat();

  // Render-object side: textured, not sorted, blended only when flagged.
  int GetKind() const override { return KindImage; }
  bool IsTextured() const override { return true; }

  int pixelFormat() const { return pixelFormat_; }
  int usedWidth() const { return usedWidth_; }
  int usedHeight() const { return usedHeight_; }
  float usedU() const { return usedU_; }
  float usedV() const { return usedV_; }
  int depthWidth() const { return depthWidth_; }
  int depthHeight() const { return depthHeight_; }
  const float* depthValues() const { return depthValues_.get(); }

  // The pixels as RGBA rows (palette images expanded); empty without pixels.
  std::vector<std::uint8_t> ToRgba() const;

  // Refused before allocation: no picture above this many pixels is loaded.
  static constexpr std::uint64_t kMaxPixels = 4096ull * 4096ull;

 protected:
  // Replaces the pixels with 32-bit RGBA rows of the given size (stride width x 4).
  void AdoptPixels(std::vector<std::uint8_t> rgba, int width, int height);
  // The shared end of both loads: pixel format, name, the used part, the driver's texture.
  bool Finish(const std::string& path, bool background);
  // Driver step after the shared load; false fails the load.
  virtual bool CreateTexture(bool /*background*/) { return true; }

  Engine* engine_;  // the creator's

  std::string name_;
  int width_ = 0;
  int height_ = 0;
  int bitsPerPixel_ = 0;
  std::uint8_t* pixels_ = nullptr;
  std::uint8_t* palette_ = nullptr;
  bool ownsPixels_ = false;
  int stride_ = 0;
  int pixelFormat_ = kPixelFormatUnknown;
  int usedX_ = 0;
  int usedWidth_ = 0;
  int usedY_ = 0;
  int usedHeight_ = 0;
  float usedU_ = 1.0f;
  float usedV_ = 1.0f;
  int depthWidth_ = 0;
  int depthHeight_ = 0;
  std::unique_ptr<float[]> depthValues_;

  static constexpr int kPixelFormatUnknown = -1;

 private:
  std::vector<std::uint8_t> storage_;  // pixels followed by the palette
};

// Reads a PNG file (wide path through the VFS) into the image. False on any error,
// with the image's pixels released.
bool LoadPng(const std::wstring& path, Image* image);
// The same from memory (fuzzing, tests).
bool LoadPngFromMemory(const std::uint8_t* data, std::size_t size, Image* image);
// 8-bit RGBA rows (top row first) as PNG bytes in out, with or without the alpha channel.
bool EncodePng(int width, int height, const std::uint8_t* rgba, bool alpha, std::vector<std::uint8_t>* out);
// Writes 8-bit RGBA rows (top row first) as a PNG file; used by the frame capture.
bool SavePngRgba(const std::string& path, int width, int height, const std::uint8_t* rgba);
