// Ends a game that cannot end itself. The game's one thread runs every frame and is the
// only one that reads the window's events, so while it is stuck (a script inside a C
// function, a driver or a loader that never returns) neither a stop signal (SIGINT,
// SIGTERM) nor the window's close request reaches the game.
//
// The watchdog watches both from threads of its own. The game leaves through its exit
// sequence as soon as it sees a stop signal, and answers a close request at its next
// frame. When it has not ended kStuckGrace after a stop signal, or a close request is
// still waiting untaken that long, the watchdog logs one ERROR line under "GAME",
// closes "Game.log" and ends the process with status 1. A second stop signal ends it
// at once the same way.
#pragma once

#include <chrono>

namespace watchdog {

inline constexpr std::chrono::milliseconds kStuckGrace{2000};

// Once, after the log exists and the stop signals are installed.
void Start();
// Before the log is released: from then on the watchdog writes nothing. (A process
// stuck later still ends, silently, with status 1.)
void Disarm();
// Ends the process now, from any thread, the way a stuck game is ended: message as the
// last line under "GAME" (unless disarmed), "Game.log" closed, status 1.
[[noreturn]] void EndNow(const wchar_t* message);

}  // namespace watchdog
