/*
 * Spaces frames by sleeping on the monotonic clock. Each wait reads the refresh rate and swap
 * interval anew, turns them into a period and moves the schedule on by it; the thread sleeps when
 * the resulting start is still ahead.
 */
#include "platform/frame_pacer.h"

#include <SDL.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/window.h"

namespace platform {

namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

std::int64_t NowNanos() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * kNanosPerSecond + t.tv_nsec;
}

// The deadline is absolute, so a sleep broken by a signal (EINTR) is entered again without growing
// longer.
void SleepUntil(std::int64_t when) {
  timespec t{};
  t.tv_sec = static_cast<time_t>(when / kNanosPerSecond);
  t.tv_nsec = static_cast<long>(when % kNanosPerSecond);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
  }
}

// The current context's swap waits for the retrace (as far as the driver says).
bool SwapWaits(const Window& window) {
  return window.surface() == WindowSurface::OpenGl && SDL_GL_GetCurrentContext() &&
         SDL_GL_GetSwapInterval() != 0;
}

}  // namespace

bool FramePacingEnabled() {
  const char* value = std::getenv("QM_FRAME_PACING");
  return !(value && std::strcmp(value, "0") == 0);
}

int DisplayRefreshRate(const Window& window) {
  auto* native = static_cast<SDL_Window*>(window.native());
  SDL_DisplayMode mode{};
  if (native && SDL_GetWindowDisplayMode(native, &mode) == 0 && mode.refresh_rate > 0)
    return mode.refresh_rate;
  const int display = native ? SDL_GetWindowDisplayIndex(native) : 0;
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
    return mode.refresh_rate;
  }
  return kDefaultRefreshRate;
}

// With a period of 16, a first call at 100 gives 116 and one at 120 gives 132. A call at 170 finds
// 148 already past and gives 170, from which the next slot counts.
std::int64_t FrameSchedule::NextStart(std::int64_t now, std::int64_t period) {
  if (!started_) {
    next_ = now;
    started_ = true;
  }
  next_ += period;
  if (next_ < now) next_ = now;
  return next_;
}

void FramePacer::WaitForNextFrame() {
  if (!enabled_) return;
  double period = static_cast<double>(kNanosPerSecond) / DisplayRefreshRate(window_);
  // At 60 Hz the period is about 16.7 ms, or 15 ms under a waiting swap.
  if (SwapWaits(window_)) period *= kSwapPacedShare;
  const std::int64_t now = NowNanos();
  const std::int64_t start = schedule_.NextStart(now, static_cast<std::int64_t>(period));
  if (start > now) SleepUntil(start);
}

}  // namespace platform
