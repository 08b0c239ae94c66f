// Shared between the platform's own SDL files; nothing outside src/platform/ sees it.
#pragma once

#include <SDL.h>

#include <deque>

namespace platform::detail {

// Input events read by the pump, in arrival order, until the input driver takes them.
std::deque<SDL_Event>& PendingInputEvents();

// The game window, for the GL context and the input mapping (null before it exists).
SDL_Window* GameWindow();

// Before the video system starts: the display may be used from several threads.
void PrepareDisplayForThreads();
// The window whose close requests CloseRequestPending looks for (null: none).
void WatchCloseRequests(SDL_Window* window);

}  // namespace platform::detail
