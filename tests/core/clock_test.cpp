#include "core/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

TEST(Clock, CountsMillisecondsFromConstruction) {
  Clock clock;
  EXPECT_TRUE(clock.useCounter());
  EXPECT_GT(clock.frequency(), 0);
  long double first = clock.ElapsedMs();
  EXPECT_GE(first, 0.0L);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  long double second = clock.ElapsedMs();
  EXPECT_GE(second - first, 19.0L);  // a lower bound only: the machine may be busy
  EXPECT_GE(clock.ElapsedMs(), second);
}

}  // namespace
