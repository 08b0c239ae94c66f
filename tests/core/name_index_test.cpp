/*
 * Checks that a name index gives each name the position it was first added with, that a refused
 * duplicate does not count towards the size, and that clearing it forgets the names.
 */
#include "core/name_index.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NameIndex, FirstOfEqualNamesIgnoringAsciiCase) {
  NameIndex index;
  EXPECT_TRUE(index.Add("Hip", 0));
  EXPECT_TRUE(index.Add("Knee", 1));
  EXPECT_FALSE(index.Add("HIP", 2)) << "a later equal name does not replace the first";
  // The bytes 0xE9 and 0xC9 differ and neither is an ASCII letter, so these are two names.
  EXPECT_TRUE(index.Add("Caf\xe9", 3));
  EXPECT_TRUE(index.Add("CAF\xc9", 4)) << "only ASCII letters fold";
  EXPECT_TRUE(index.Add("", 5));
  struct Case {
    std::string name;
    int position;
  } cases[] = {
      {"hip", 0},    {"hIP", 0},     {"KNEE", 1},    {"Kne", -1},
      {"Knee ", -1}, {"caf\xe9", 3}, {"Caf\xc9", 4}, {"", 5},
  };
  for (const Case& c : cases) EXPECT_EQ(index.Find(c.name), c.position) << c.name;
  EXPECT_EQ(index.size(), 5u);
  index.Clear();
  EXPECT_EQ(index.Find("hip"), -1);
}

}  // namespace
