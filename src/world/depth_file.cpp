/*
 * Reads and writes depth images as flat float files, resizes them, and turns their distances into
 * projected depth. DecodeDepthFile checks the header and the exact byte count before it allocates,
 * and EncodeDepthFile writes the same layout back. ConvertDepthValues works in place with the a
 * and b that FromSamples solves for.
 */
#include "world/depth_file.h"

#include <bit>
#include <cmath>

#include "core/binary_reader.h"

namespace {

// A whole positive number small enough to count pixels with.
bool WholeDimension(float v, std::uint32_t* out) {
  // The limit, 4096 x 4096 = 2^24, is exact as a float, and the range test comes before the cast,
  // so the cast cannot overflow. 640.5 fails the floor test.
  if (!std::isfinite(v) || v < 1.0f || v > static_cast<float>(kMaxDepthPixels) || std::floor(v) != v) {
    return false;
  }
  *out = static_cast<std::uint32_t>(v);
  return true;
}

}  // namespace

DepthFileError DecodeDepthFile(std::span<const std::uint8_t> data, DepthImage* out) {
  BinaryReader reader(data);
  float version = reader.F32();
  if (!reader.ok()) return DepthFileError::Size;
  if (version != kDepthFileVersion) return DepthFileError::Version;
  float w = reader.F32(), h = reader.F32();
  std::uint32_t width = 0, height = 0;
  if (!reader.ok() || !WholeDimension(w, &width) || !WholeDimension(h, &height)) return DepthFileError::Size;
  // Each side may reach 2^24, so the product needs 64 bits. A 640 x 480 image has 307200 pixels
  // and must be followed by exactly 1228800 bytes.
  const std::uint64_t pixels = std::uint64_t{width} * height;
  if (pixels > kMaxDepthPixels || reader.remaining() != pixels * sizeof(float)) return DepthFileError::Size;
  DepthImage image;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.values.resize(static_cast<std::size_t>(pixels));
  if constexpr (std::endian::native == std::endian::little) {
    // The file's own byte order: one copy.
    reader.Bytes(image.values.data(), image.values.size() * sizeof(float));
  } else {
    for (float& v : image.values) v = reader.F32();
  }
  if (!reader.ok()) return DepthFileError::Size;
  *out = std::move(image);
  return DepthFileError::None;
}

std::vector<std::uint8_t> EncodeDepthFile(const DepthImage& image) {
  BinaryWriter writer;
  writer.F32(kDepthFileVersion);
  writer.F32(static_cast<float>(image.width));
  writer.F32(static_cast<float>(image.height));
  for (float v : image.values) writer.F32(v);
  return std::move(writer.bytes());
}

DepthImage ScaleDepthImage(const DepthImage& image, int width, int height) {
  DepthImage scaled;
  if (width <= 0 || height <= 0 || image.width <= 0 || image.height <= 0) return scaled;
  scaled.width = width;
  scaled.height = height;
  scaled.values.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::vector<std::size_t> columns(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x) {
    // x stays below width, so the index stays below image.width: from 320 to 640 columns, 0 and 1
    // read column 0 and 639 reads 319.
    columns[static_cast<std::size_t>(x)] = static_cast<std::size_t>(std::int64_t{x} * image.width / width);
  }
  for (int y = 0; y < height; ++y) {
    const std::size_t sy = static_cast<std::size_t>(std::int64_t{y} * image.height / height);
    const float* from = image.values.data() + sy * static_cast<std::size_t>(image.width);
    float* to = scaled.values.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    for (int x = 0; x < width; ++x) to[x] = from[columns[static_cast<std::size_t>(x)]];
  }
  return scaled;
}

DepthProjection DepthProjection::FromSamples(double d0, double z0, double d1, double z1) {
  DepthProjection p;
  // Subtracting the two samples leaves z0 - z1 = b * k. Samples (1, 0) and (100, 1) give k = 0.99,
  // b = -1.0101, a = 1.0101, so distance 2 maps to about 0.505. Equal distances make k 0, and a
  // and b stay 0.
  const double k = 1.0 / d0 - 1.0 / d1;
  if (k == 0 || !std::isfinite(k)) return p;
  p.b = (z0 - z1) / k;
  p.a = z0 - p.b / d0;
  return p;
}

void ConvertDepthValues(std::span<float> values, float farClip, const DepthProjection& projection) {
  const double a = projection.a, b = projection.b;
  for (float& v : values) {
    // Negated because a NaN fails every ordered comparison; v >= farClip would let it through to
    // the division.
    if (!(v < farClip)) {
      v = 1.0f;
    } else if (v <= 0) {
      v = 0.0f;
    } else {
      v = static_cast<float>(a + b / v);
    }
  }
}
