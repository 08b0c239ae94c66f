// Reference pictures and frames a test keeps outside any game folder (goldens beside the
// sources, frames a child process saved), read without the game's VFS.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "render/image.h"

namespace qmtest {

inline bool LoadPngFile(const std::string& path, Image* image) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  return LoadPngFromMemory(bytes.data(), bytes.size(), image);
}

}  // namespace qmtest
