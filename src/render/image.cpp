/*
 * Holds one picture's pixels and turns them into a texture. Load and LoadRgba both drop the
 * earlier depth values and pixels, obtain new ones and end in Finish, which picks the format and
 * creates the texture. Allocate only records a shape; AllocatePixels then builds the buffer from
 * it, so they run in that order. The rows and any palette share one block, storage_, into which
 * pixels_ and palette_ point, so replacing it means resetting both.
 */
#include "render/image.h"

#include <cstring>

#include "core/log.h"
#include "core/text.h"
#include "core/vfs.h"
#include "render/texture.h"

Image::~Image() = default;

void Image::SetDepthValues(int width, int height, std::unique_ptr<float[]> values) {
  depthWidth_ = width;
  depthHeight_ = height;
  depthValues_ = std::move(values);
  // Passing null drops the values, and the size goes to zero with them.
  if (!depthValues_) depthWidth_ = depthHeight_ = 0;
}

// Reserves no memory. A zero size is accepted here but refused by AllocatePixels.
bool Image::Allocate(int width, int height, int bitsPerPixel) {
  if (width < 0 || height < 0) return false;
  FreePixels();
  width_ = width;
  height_ = height;
  bitsPerPixel_ = bitsPerPixel;
  pixels_ = nullptr;
  palette_ = nullptr;
  usedX_ = usedY_ = usedWidth_ = usedHeight_ = 0;
  return true;
}

void Image::FreePixels() {
  // Swapping with an empty vector gives the memory back, whereas clear() would keep the capacity.
  if (ownsPixels_) std::vector<std::uint8_t>().swap(storage_);
  pixels_ = nullptr;
  palette_ = nullptr;
  ownsPixels_ = false;
}

// Unlike FreePixels, empties storage_ whatever ownsPixels_ says.
void Image::ReleasePixels() {
  std::vector<std::uint8_t>().swap(storage_);
  pixels_ = nullptr;
  palette_ = nullptr;
  ownsPixels_ = false;
}

bool Image::AllocatePixels() {
  if (width_ <= 0 || height_ <= 0) return false;
  // The product is taken in 64 bits so that it cannot overflow before the comparison.
  if (static_cast<std::uint64_t>(width_) * static_cast<std::uint64_t>(height_) > kMaxPixels) return false;
  if (bitsPerPixel_ != 4 && bitsPerPixel_ != 8 && bitsPerPixel_ != 32) return false;
  // Bits are rounded up to bytes, then rows to a multiple of four: 5 pixels at 4 bits are 20 bits,
  // 3 bytes, stride 4.
  std::size_t rowBytes = (static_cast<std::size_t>(bitsPerPixel_) * static_cast<std::size_t>(width_) + 7) / 8;
  stride_ = static_cast<int>((rowBytes + 3) & ~static_cast<std::size_t>(3));
  std::size_t size = static_cast<std::size_t>(height_) * static_cast<std::size_t>(stride_);
  // Four bytes per entry: 64 bytes for 4-bit pixels, 1024 for 8-bit ones.
  std::size_t paletteBytes = bitsPerPixel_ <= 8 ? (4u << bitsPerPixel_) : 0;
  ReleasePixels();
  try {
    storage_.assign(size + paletteBytes, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  pixels_ = storage_.data();
  palette_ = paletteBytes ? storage_.data() + size : nullptr;
  ownsPixels_ = true;
  return true;
}

// Takes over tightly packed rows without checking their size; LoadRgba does that beforehand.
void Image::AdoptPixels(std::vector<std::uint8_t> rgba, int width, int height) {
  storage_ = std::move(rgba);
  width_ = width;
  height_ = height;
  bitsPerPixel_ = 32;
  stride_ = width * 4;
  pixels_ = storage_.data();
  palette_ = nullptr;
  ownsPixels_ = true;
}

// Drops row padding and expands palette indices. Without pixels the result is empty.
std::vector<std::uint8_t> Image::ToRgba() const {
  std::vector<std::uint8_t> out;
  if (!pixels_ || width_ <= 0 || height_ <= 0) return out;
  out.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4);
  for (int y = 0; y < height_; ++y) {
    const std::uint8_t* row = pixels_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride_);
    std::uint8_t* dst = out.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) * 4;
    if (bitsPerPixel_ == 32) {
      std::memcpy(dst, row, static_cast<std::size_t>(width_) * 4);
      continue;
    }
    for (int x = 0; x < width_; ++x) {
      // In 4-bit rows the even pixel is the high half: byte 0xA3 holds index 10, then 3.
      int index = bitsPerPixel_ == 8 ? row[x] : (x & 1 ? row[x / 2] & 0x0f : row[x / 2] >> 4);
      std::memcpy(dst + x * 4, palette_ + index * 4, 4);
    }
  }
  return out;
}

// Returns the format without storing it; with no pixels or another depth the current one is
// returned.
int Image::ComputePixelFormat() {
  if (!pixels_) return pixelFormat_;
  if (bitsPerPixel_ == 4 || bitsPerPixel_ == 8) {
    int entries = 1 << bitsPerPixel_;
    bool allOpaque = true;
    for (int i = 0; i < entries; ++i) allOpaque = allOpaque && palette_[i * 4 + 3] == 255;
    if (allOpaque) return kFormatX8R8G8B8;
    // A palette entry that is not opaque matters only if some pixel uses it, so the rows have to
    // be scanned.
    for (int y = 0; y < height_; ++y) {
      const std::uint8_t* row = pixels_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride_);
      for (int x = 0; x < width_; ++x) {
        int index = bitsPerPixel_ == 8 ? row[x] : (x & 1 ? row[x / 2] & 0x0f : row[x / 2] >> 4);
        if (palette_[index * 4 + 3] != 255) return kFormatA8R8G8B8;
      }
    }
    return kFormatX8R8G8B8;
  }
  if (bitsPerPixel_ == 32) {
    for (int y = 0; y < height_; ++y) {
      const std::uint8_t* row = pixels_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride_);
      for (int x = 0; x < width_; ++x) {
        if (row[x * 4 + 3] != 255) return kFormatA8R8G8B8;
      }
    }
    return kFormatX8R8G8B8;
  }
  return pixelFormat_;
}

bool Image::Load(const std::string& path, bool background) {
  SetDepthValues(0, 0, nullptr);
  FreePixels();
  std::string file = path;
  std::string ext = GetExtension(file);
  // Removes a leading dot so the comparison sees the bare extension.
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  if (!EqualsNoCase(ext, "PNG")) {
    file = ChangeExtension(file, ".png");
    WriteLog(L"IMAGE", L"WARNING: Format '%hs' is not supported. Trying to load: %hs", ext.c_str(),
             file.c_str());
  }
  std::string full = GetVfs() ? GetVfs()->Resolve(file) : file;
  WriteLog(L"IMAGE", L"Loading image: %hs", full.c_str());
  // The game's own name goes to the file system: the resolved one is for the log.
  if (!LoadPng(Widen(file, 4096), this)) {
    ReleasePixels();
    return false;
  }
  // The name passed on is the caller's, even when a .png was read in place of another extension.
  return Finish(path, background);
}

bool Image::LoadRgba(const std::string& name, std::vector<std::uint8_t> rgba, int width, int height,
                     bool background) {
  SetDepthValues(0, 0, nullptr);
  FreePixels();
  // The sign tests come first because a negative size would turn into a huge unsigned value in the
  // casts. The byte count has to match exactly: 2 x 3 pixels need 24.
  if (width <= 0 || height <= 0 ||
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxPixels ||
      rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    WriteLog(L"IMAGE", L"ERROR The picture %hs has no pixels of its size", name.c_str());
    return false;
  }
  AdoptPixels(std::move(rgba), width, height);
  return Finish(name, background);
}

// The format and used area are set before CreateTexture runs. If that fails the pixels are
// released, but the name and size remain.
bool Image::Finish(const std::string& path, bool background) {
  pixelFormat_ = ComputePixelFormat();
  name_ = path;
  usedX_ = usedY_ = 0;
  usedWidth_ = width_;
  usedHeight_ = height_;
  usedU_ = usedV_ = 1.0f;
  if (!CreateTexture(background)) {
    ReleasePixels();
    return false;
  }
  return true;
}
