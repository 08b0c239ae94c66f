// PNG bytes through the image loader and the pixel-format scan.
#include <cstddef>
#include <cstdint>

#include "render/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Image image;
  if (LoadPngFromMemory(data, size, &image)) {
    image.ComputePixelFormat();
    (void)image.ToRgba();
  }
  return 0;
}
