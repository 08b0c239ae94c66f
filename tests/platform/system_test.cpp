#include "platform/system.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>

namespace {

struct BlockCase {
  const char* name;
  std::size_t bytes;
  bool mapped;
};

void PrintTo(const BlockCase& c, std::ostream* os) {
  *os << c.name;
}

class LargeBlocks : public testing::TestWithParam<BlockCase> {};

// The C library raises its mapping threshold to the size of any mapped block freed, so
// without the fixed threshold a background's buffers came from the heap after the first
// camera switch and fragmented it. Blocks below the threshold (a frame's many 256 KB
// queues) stay in the heap, where they cost no system call.
TEST_P(LargeBlocks, AreMappedEvenAfterALargerOneWasFreed) {
#if defined(__SANITIZE_ADDRESS__) || !defined(__GLIBC__)
  GTEST_SKIP() << "only the C library's own allocator maps blocks";
#else
  platform::ReturnLargeBlocksOnFree();
  void* earlier = std::malloc(4 * 1024 * 1024);
  ASSERT_NE(earlier, nullptr);
  static_cast<volatile char*>(earlier)[0] = 1;
  std::free(earlier);

  const std::size_t mappedBefore = mallinfo2().hblks;
  void* block = std::malloc(GetParam().bytes);
  ASSERT_NE(block, nullptr);
  static_cast<volatile char*>(block)[0] = 1;
  EXPECT_EQ(mallinfo2().hblks, mappedBefore + (GetParam().mapped ? 1 : 0));
  std::free(block);
  EXPECT_EQ(mallinfo2().hblks, mappedBefore);
#endif
}

INSTANTIATE_TEST_SUITE_P(Sizes, LargeBlocks,
                         testing::Values(BlockCase{"FrameQueue", 256 * 1024, false},
                                         BlockCase{"JustAtTheThreshold", platform::kLargeBlockBytes, true},
                                         BlockCase{"Background640x480", 640 * 480 * 4, true},
                                         BlockCase{"PaddedTexture1024x512", 1024 * 512 * 4, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
