/*
 * Decodes a picture held in memory to RGBA with stb_image, asking for its size first and for its
 * pixels only once that size is accepted. The size and pixels are handed over only on success; a
 * failure sets just the reason.
 */
#include "picture.h"

#include <stb_image.h>

#include <climits>
#include <cstring>

#include "render/image.h"

bool DecodePicture(std::span<const std::uint8_t> bytes, int* width, int* height, std::vector<std::uint8_t>* rgba,
                   std::string* why) {
  // stb_image takes the length as an int, so a longer buffer would not survive the cast below.
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    *why = "not a picture";
    return false;
  }
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int size = static_cast<int>(bytes.size());
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(data, size, &w, &h, &channels)) {
    *why = stbi_failure_reason() ? stbi_failure_reason() : "not a picture";
    return false;
  }
  // Multiplied in 64 bits, since 65536 x 65536 would wrap to 0 in 32.
  if (w <= 0 || h <= 0 || static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) > Image::kMaxPixels) {
    *why = "a picture of " + std::to_string(w) + " x " + std::to_string(h) +
           " pixels; the game's textures hold at most " + std::to_string(Image::kMaxPixels) + " pixels";
    return false;
  }
  // The final 4 asks for four channels whatever the file holds, which the copy below counts on.
  stbi_uc* pixels = stbi_load_from_memory(data, size, &w, &h, &channels, 4);
  if (!pixels) {
    *why = stbi_failure_reason() ? stbi_failure_reason() : "not a picture";
    return false;
  }
  rgba->assign(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  stbi_image_free(pixels);
  *width = w;
  *height = h;
  return true;
}
