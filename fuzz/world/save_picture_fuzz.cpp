// A saved game's picture from arbitrary bytes, unchecked and checked against its own bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "world/save_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  for (const std::string& check : {std::string(), ThumbnailCheck(bytes)}) {
    SaveThumbnail picture;
    picture.width = -1;
    std::string error;
    if (!DecodeThumbnail(bytes, check, &picture, &error)) {
      if (picture.width != -1 || !picture.rgba.empty() || error.empty()) std::abort();  // refusals change nothing
      continue;
    }
    if (picture.width <= 0 || picture.height <= 0 || picture.width > kMaxThumbnailSide ||
        picture.height > kMaxThumbnailSide ||
        picture.rgba.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4)
      std::abort();
  }
  return 0;
}
