// Golden-image comparison for the GL tests. A missing golden (or QM_UPDATE_GOLDEN=1)
// writes the actual frame as the new golden; a mismatch writes <name>.actual.png into
// the working directory and names the first differing pixels.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "render/image.h"
#include "support/png_file.h"

// Compares a captured frame pixel by pixel with a PNG picture kept in the source tree.
// MatchesGolden turns the comparison into a test verdict and may write files on the way, while
// GoldenAgreement only reads and returns a share from 0 to 1. Both find the picture through
// GoldenPath, want it at 32 bits per pixel and in the frame's size, and compare the first three
// channels, so a difference in alpha goes unnoticed. The frame is tightly packed at four bytes per
// pixel; rows of the loaded picture are found by its stride.
struct Frame32 {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  // x and y must lie inside the frame. With width 4, pixel (2,1) starts at byte (1 * 4 + 2) * 4 =
  // 24.
  const std::uint8_t* At(int x, int y) const {
    return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
  }
};

// folder: the tests' folder whose golden/ holds the picture.
inline std::string GoldenPath(const std::string& name, const std::string& folder = "render") {
  return std::string(QM_SOURCE_DIR) + "/tests/" + folder + "/golden/" + name + ".png";
}

inline ::testing::AssertionResult MatchesGolden(const Frame32& actual, const std::string& name,
                                                int tolerance = 8, const std::string& folder = "render") {
  std::string path = GoldenPath(name, folder);
  const char* update = std::getenv("QM_UPDATE_GOLDEN");
  // Only the first character of the variable counts, so "1" updates and "true" does not. This
  // branch passes without comparing, so a new or misspelt name succeeds on its first run.
  if ((update && *update == '1') || !std::filesystem::exists(path)) {
    SavePngRgba(path, actual.width, actual.height, actual.rgba.data());
    return ::testing::AssertionSuccess() << "golden written: " << path;
  }
  Image golden;
  // The loops below step four bytes per golden pixel, so a palette picture must be turned away
  // here.
  if (!qmtest::LoadPngFile(path, &golden) || golden.GetBitsPerPixel() != 32) {
    return ::testing::AssertionFailure() << "cannot read golden " << path;
  }
  // The loops run over the frame's size and index the golden with it, which is valid only when
  // both sizes agree.
  if (golden.GetWidth() != actual.width || golden.GetHeight() != actual.height) {
    return ::testing::AssertionFailure()
           << "size " << actual.width << "x" << actual.height << " but golden is " << golden.GetWidth() << "x"
           << golden.GetHeight();
  }
  std::ostringstream diffs;
  int count = 0;
  for (int y = 0; y < actual.height; ++y) {
    const std::uint8_t* g = golden.GetPixels() + static_cast<std::size_t>(y) * golden.GetStride();
    for (int x = 0; x < actual.width; ++x) {
      const std::uint8_t* a = actual.At(x, y);
      bool differs = false;
      // A difference equal to the tolerance still passes: with 8, 100 against 108 matches and 100
      // against 109 does not.
      for (int c = 0; c < 3; ++c) differs = differs || std::abs(int(a[c]) - int(g[x * 4 + c])) > tolerance;
      if (!differs) continue;
      // The message lists ten pixels at most, but the count goes on to the total.
      if (count < 10) {
        diffs << " (" << x << "," << y << ") got " << int(a[0]) << "," << int(a[1]) << "," << int(a[2])
              << " want " << int(g[x * 4]) << "," << int(g[x * 4 + 1]) << "," << int(g[x * 4 + 2]) << ";";
      }
      ++count;
    }
  }
  if (count == 0) return ::testing::AssertionSuccess();
  std::string out = name + ".actual.png";
  SavePngRgba(out, actual.width, actual.height, actual.rgba.data());
  return ::testing::AssertionFailure() << count << " pixels differ from " << path << "; actual written to "
                                       << std::filesystem::absolute(out) << ":" << diffs.str();
}

// Share of pixels whose three channels all lie within tolerance of the golden (0 when
// the golden cannot be read or has another size): how closely two drivers agree.
inline double GoldenAgreement(const Frame32& actual, const std::string& name, int tolerance = 8,
                              const std::string& folder = "render") {
  Image golden;
  const std::string path = GoldenPath(name, folder);
  if (!qmtest::LoadPngFile(path, &golden) || golden.GetBitsPerPixel() != 32) return 0;
  if (golden.GetWidth() != actual.width || golden.GetHeight() != actual.height || actual.width == 0) return 0;
  long same = 0;
  for (int y = 0; y < actual.height; ++y) {
    const std::uint8_t* g = golden.GetPixels() + static_cast<std::size_t>(y) * golden.GetStride();
    for (int x = 0; x < actual.width; ++x) {
      const std::uint8_t* a = actual.At(x, y);
      bool within = true;
      for (int c = 0; c < 3; ++c) within = within && std::abs(int(a[c]) - int(g[x * 4 + c])) <= tolerance;
      same += within;
    }
  }
  // Three matching pixels in a 2 by 2 frame give 0.75. The area is multiplied as double, so it
  // cannot overflow int.
  return static_cast<double>(same) / (static_cast<double>(actual.width) * actual.height);
}
