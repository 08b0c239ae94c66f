// Whether the window was asked to close, seen from any thread: the watchdog asks it
// while the game's thread, the only one that pumps the window's events, may be stuck.
//
// A request waits in one of two queues until that thread takes it: SDL's own, which
// any thread may peek at, or, on X11, the display connection's, before SDL has read
// it. There the request is looked for without taking it out, so SDL still gets every
// event in order; Xlib was made thread-safe before the display opened.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>

#include "platform/sdl_internal.h"
#include "platform/window.h"

namespace platform {

namespace {

std::atomic<Display*> gDisplay{nullptr};
std::atomic<unsigned long> gXWindow{0};
std::atomic<unsigned long> gWmProtocols{0};
std::atomic<unsigned long> gWmDeleteWindow{0};

struct CloseSearch {
  unsigned long window;
  unsigned long protocols;
  unsigned long deleteWindow;
  bool found;
};

// Called by Xlib for every queued event, under its lock: it must not call Xlib.
Bool NoteCloseRequest(Display*, XEvent* event, XPointer arg) {
  CloseSearch* search = reinterpret_cast<CloseSearch*>(arg);
  const XClientMessageEvent& message = event->xclient;
  if (event->type == ClientMessage && message.window == search->window &&
      message.message_type == search->protocols && message.format == 32 &&
      static_cast<unsigned long>(message.data.l[0]) == search->deleteWindow) {
    search->found = true;
  }
  return False;  // every event stays where it is
}

bool X11CloseRequestWaits() {
  Display* display = gDisplay.load();
  const unsigned long window = gXWindow.load();
  if (!display || !window) return false;
  CloseSearch search{window, gWmProtocols.load(), gWmDeleteWindow.load(), false};
  XEvent event;
  XCheckIfEvent(display, &event, NoteCloseRequest, reinterpret_cast<XPointer>(&search));
  return search.found;
}

}  // namespace

namespace detail {

void PrepareDisplayForThreads() {
  // Harmless when X11 is not the driver; it must come before the display opens.
  XInitThreads();
}

void WatchCloseRequests(SDL_Window* window) {
  gXWindow = 0;
  if (!window) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  gWmProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
  gWmDeleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  gDisplay = display;
  gXWindow = info.info.x11.window;
}

}  // namespace detail

bool CloseRequestPending() {
  if (SDL_WasInit(SDL_INIT_EVENTS) && SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0)
    return true;
  return X11CloseRequestWaits();
}

}  // namespace platform
