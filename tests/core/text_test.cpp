/*
 * Checks that a float is written in as few digits as still read back to the same bits, first for
 * chosen values with known texts, then for runs of 2000 neighbouring floats.
 */
#include "core/text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Compares bits because == takes -0 and 0 as equal and would miss a lost sign.
std::uint32_t Bits(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

TEST(ShortestText, ReadsBackToTheSameBitsInAsFewDigitsAsPossible) {
  struct Case {
    float value;
    const char* text;
  };
  // 16777217 has no float of its own and is already 16777216 when ShortestText gets it.
  for (Case c : {Case{0.3f, "0.3"},
                 {0.1f, "0.1"},
                 {1.0f, "1"},
                 {-0.0f, "-0"},
                 {0.85f, "0.85"},
                 {std::nextafter(0.3f, 1.0f), "0.30000004"},
                 {16777217.0f, "16777216"},
                 {1e-7f, "1e-07"},
                 {FLT_MAX, "3.4028235e+38"},
                 {FLT_TRUE_MIN, "1e-45"}}) {
    const std::string text = ShortestText(c.value);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(Bits(std::strtof(text.c_str(), nullptr)), Bits(c.value)) << text << " reads back differently";
  }
  // Every float of a few ranges reads back to its own bits.
  for (float start : {0.0f, 0.3f, 1.0f, 12345.678f, 1e30f}) {
    float f = start;
    for (int i = 0; i < 2000; ++i, f = std::nextafter(f, FLT_MAX)) {
      ASSERT_EQ(Bits(std::strtof(ShortestText(f).c_str(), nullptr)), Bits(f)) << ShortestText(f);
    }
  }
}

}  // namespace
