// The ".zbf" depth file from arbitrary bytes.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "world/depth_file.h"

// Decodes the bytes and aborts unless an accepted image has positive sides and one value per
// pixel. It must also encode back to exactly the input, so the decoder may not accept a file the
// encoder would write differently. Scaling and depth conversion then run on the result.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  DepthImage image;
  image.width = -7;
  if (DecodeDepthFile(bytes, &image) != DepthFileError::None) {
    if (image.width != -7 || !image.values.empty()) std::abort();  // refused files change nothing
    return 0;
  }
  if (image.width <= 0 || image.height <= 0 ||
      image.values.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
    std::abort();
  }
  const auto again = EncodeDepthFile(image);
  if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
  DepthImage scaled = ScaleDepthImage(image, 5, 3);
  if (scaled.values.size() != 15) std::abort();
  ConvertDepthValues(scaled.values, 100.0f, DepthProjection::FromSamples(1, 0, 100, 1));
  for (float v : scaled.values) {
    // Negated because a comparison with NaN is false, so v > 1.0f would let NaN through.
    if (!(v <= 1.0f)) std::abort();  // NaN and the far distance become 1
  }
  return 0;
}
