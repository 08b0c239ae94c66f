#include "app/watchdog.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "core/log.h"
#include "platform/system.h"
#include "platform/window.h"

namespace watchdog {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kTick{50};
constexpr std::chrono::milliseconds kCloseCheckInterval{100};

std::mutex gMutex;  // held from the decision to end the process until it has ended
bool gDisarmed = false;
// Since when a close request has been waiting untaken; 0 when none waits.
std::atomic<Clock::rep> gCloseWaitingSince{0};

// A check of the window may block while the game's thread holds the display, so it
// has a thread of its own and the signal watch never waits on it.
void WatchCloseRequests() {
  for (;;) {
    if (platform::CloseRequestPending()) {
      Clock::rep none = 0;
      gCloseWaitingSince.compare_exchange_strong(none, Clock::now().time_since_epoch().count());
    } else {
      gCloseWaitingSince = 0;
    }
    std::this_thread::sleep_for(kCloseCheckInterval);
  }
}

void WatchStopSignals() {
  int signalsSeen = 0;
  Clock::time_point firstSignal;
  for (;;) {
    platform::WaitForStopSignal(static_cast<int>(kTick.count()));
    const Clock::time_point now = Clock::now();
    const int signals = platform::StopSignalCount();
    if (signals > 0 && signalsSeen == 0) firstSignal = now;
    if (signals > 1) EndNow(L"ERROR A second stop signal: the game ends at once.");
    signalsSeen = signals;
    if (signals > 0 && now - firstSignal >= kStuckGrace)
      EndNow(L"ERROR The game did not stop within 2 seconds of a stop signal (stuck): it ends now.");
    const Clock::rep since = gCloseWaitingSince.load();
    if (since != 0 && now - Clock::time_point(Clock::duration(since)) >= kStuckGrace) {
      EndNow(
          L"ERROR The game did not take the window's close request within 2 seconds (stuck): it ends now.");
    }
  }
}

}  // namespace

void Start() {
  // Detached: they live until the process ends, whichever way it ends.
  std::thread(WatchStopSignals).detach();
  std::thread(WatchCloseRequests).detach();
}

void EndNow(const wchar_t* message) {
  std::lock_guard<std::mutex> lock(gMutex);
  if (!gDisarmed) WriteLastLogLine(L"GAME", message);
  platform::ExitNow(1);
}

void Disarm() {
  std::lock_guard<std::mutex> lock(gMutex);
  gDisarmed = true;
}

}  // namespace watchdog
