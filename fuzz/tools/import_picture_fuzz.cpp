// The picture decoding of qmtool import: a texture embedded in a model or beside it,
// in any format stb_image reads, becomes RGBA or a reason, never a read out of bounds or
// an allocation a header's size asks for.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  std::string why;
  if (DecodePicture(std::span(data, size), &width, &height, &rgba, &why)) {
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4) std::abort();
  } else if (why.empty()) {
    std::abort();
  }
  return 0;
}
