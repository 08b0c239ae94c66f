// Paces the message loop to the display: a game at rest should cost next to nothing,
// not as many frames as the machine can draw.
//
// Where the OpenGL context waits for the vertical retrace (swap interval 1, or adaptive
// where the driver has it), the swap itself paces and the pacer only catches swaps that
// return at once (a driver that accepts the interval and ignores it). Elsewhere frames
// are spaced one refresh period of the window's display mode apart, 60 Hz when the mode
// does not tell. The game's dt still follows the clock, so nothing moves slower.
//
// QM_FRAME_PACING=0 in the environment turns pacing off (benchmarks, fast tests): then
// frames run back to back and the swap does not wait either.
#pragma once

#include <cstdint>

namespace platform {

class Window;

inline constexpr int kDefaultRefreshRate = 60;  // Hz, when the display mode has none
// Under a waiting swap, the least spacing kept is this share of a period: enough below
// one period that a swap on time never sleeps past the next retrace.
inline constexpr double kSwapPacedShare = 0.9;

// False when QM_FRAME_PACING is "0".
bool FramePacingEnabled();

// The refresh rate of the display the window is on, in Hz; kDefaultRefreshRate when
// the mode does not say.
int DisplayRefreshRate(const Window& window);

// The schedule, apart from the clock so that it can be checked: times in nanoseconds
// of a monotonic clock.
class FrameSchedule {
 public:
  // When the next frame may start, given that the frame just presented ended at now.
  // A frame later than its slot starts the next period from now: late frames are not
  // caught up with a burst.
  std::int64_t NextStart(std::int64_t now, std::int64_t period);

 private:
  std::int64_t next_ = 0;
  bool started_ = false;
};

class FramePacer {
 public:
  explicit FramePacer(const Window& window) : window_(window), enabled_(FramePacingEnabled()) {}
  // After a present: sleeps until the next frame is due. Does nothing when pacing is off.
  void WaitForNextFrame();

 private:
  const Window& window_;
  bool enabled_;
  FrameSchedule schedule_;
};

}  // namespace platform
