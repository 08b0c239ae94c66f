#include "platform/frame_pacer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "platform/window.h"

namespace {

using platform::FrameSchedule;

constexpr std::int64_t kPeriod = 1000;

struct ScheduleCase {
  const char* name;
  std::vector<std::int64_t> frameEnds;  // when each frame was presented
  std::vector<std::int64_t> starts;     // when the next may start
};

void PrintTo(const ScheduleCase& c, std::ostream* os) {
  *os << c.name;
}

class FrameScheduleTest : public testing::TestWithParam<ScheduleCase> {};

TEST_P(FrameScheduleTest, StartsOnePeriodApart) {
  const ScheduleCase& c = GetParam();
  FrameSchedule schedule;
  for (std::size_t i = 0; i < c.frameEnds.size(); ++i) {
    EXPECT_EQ(schedule.NextStart(c.frameEnds[i], kPeriod), c.starts[i]) << "frame " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Frames, FrameScheduleTest,
                         testing::Values(
                             // Quick frames keep the average rate even when each takes a different time.
                             ScheduleCase{"QuickFrames", {0, 1100, 2900, 3050}, {1000, 2000, 3000, 4000}},
                             // A late frame starts the next at once, and the one after a period later: no
                             // burst to catch up the lost time.
                             ScheduleCase{
                                 "LateFrameNoBurst", {0, 1000, 4500, 4600}, {1000, 2000, 4500, 5500}},
                             ScheduleCase{"StartsFromTheFirstFrame", {7000, 7200}, {8000, 9000}}),
                         [](const testing::TestParamInfo<ScheduleCase>& info) { return info.param.name; });

class FramePacerTest : public testing::Test {
 protected:
  void TearDown() override { setenv("QM_FRAME_PACING", "0", 1); }

  // Wall time of frames that do nothing but wait for the next.
  static double SecondsFor(int frames, const platform::Window& window) {
    platform::FramePacer pacer(window);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) pacer.WaitForNextFrame();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
};

// A window without a refresh rate (offscreen) is paced at 60 Hz; switched off, the
// frames run back to back.
TEST_F(FramePacerTest, SpacesFramesByTheDisplaysPeriodUnlessSwitchedOff) {
  std::unique_ptr<platform::Window> window = platform::Window::Create(platform::WindowConfig{});
  ASSERT_TRUE(window);
  const int rate = platform::DisplayRefreshRate(*window);
  EXPECT_GT(rate, 0);
  const int frames = rate / 2;
  setenv("QM_FRAME_PACING", "1", 1);
  // Sleeping only lengthens a frame, so a busy machine cannot fail the lower bound.
  EXPECT_GE(SecondsFor(frames, *window), 0.9 * frames / rate);
  setenv("QM_FRAME_PACING", "0", 1);
  EXPECT_LT(SecondsFor(frames, *window), 0.25 * frames / rate) << "paced although switched off";
}

}  // namespace
