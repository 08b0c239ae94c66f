/*
 * Owns the game's native SDL window and turns SDL's event queue into pending input and a close
 * flag. Create starts video and makes a hidden window; RebuildNative destroys and remakes it for a
 * new surface kind, sample count or configuration while the Window object itself stays. The frame
 * size is fixed when the native window is made, and FrameViewport and WindowToFrame work out the
 * scaling from the current window size on each call. PumpOneEvent fills the shared queue and flag,
 * and TakeCloseRequest resets the flag.
 */
#include "platform/window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>

#include "platform/sdl_internal.h"
#include "platform/software_surface.h"
#include "platform/system.h"

namespace platform {

namespace detail {

namespace {
// Not an owner: CreateNative sets it and DestroyNative clears it before the window goes.
SDL_Window* gGameWindow = nullptr;
}  // namespace

// The static inside the function is built on first use, so callers do not depend on the
// initialisation order of globals in other files.
std::deque<SDL_Event>& PendingInputEvents() {
  static std::deque<SDL_Event> events;
  return events;
}

SDL_Window* GameWindow() {
  return gGameWindow;
}

}  // namespace detail

namespace {

// Nobody takes input events until the input driver exists; past this many the oldest
// go, so a long run without one cannot grow the queue without bound.
constexpr std::size_t kMaxPendingInputEvents = 4096;

// Set by the pump, taken by the game's loop.
bool gCloseRequested = false;

// A window made smaller than the frame divided by this shows nothing readable.
constexpr int kMinimumShrink = 4;

// Tried in turn when a window with the asked sample count cannot be had.
constexpr int kMultisampleFallback[] = {16, 8, 4, 2, 0};

// SDL_GetError holds only the latest message, so this must run before another SDL call can replace
// it.
void ReportSdlError(const char* what) {
  DebugOutput(std::string("SDL: ") + what + ": " + SDL_GetError() + "\n");
}

bool InitVideo() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  // SIGINT and SIGTERM are the runtime's own (InstallStopSignals), not quit events.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  detail::PrepareDisplayForThreads();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    ReportSdlError("video");
    return false;
  }
  // The game owns the screen while it runs: no screen saver, no monitor power saving.
  SDL_DisableScreenSaver();
  return true;
}

// Uses display 0 without a window or when SDL cannot tell which one the window is on. A failed
// query gives an all-zero rectangle, which CreateNative answers with 640 x 480 if it needed the
// screen's size.
SDL_Rect DisplayBounds(SDL_Window* window) {
  int display = window ? SDL_GetWindowDisplayIndex(window) : 0;
  if (display < 0) display = 0;
  SDL_Rect bounds{0, 0, 0, 0};
  if (SDL_GetDisplayBounds(display, &bounds) != 0) bounds = SDL_Rect{0, 0, 0, 0};
  return bounds;
}

// SDL reads these attributes when it creates an OpenGL window, so they must be set before each
// attempt; the reset drops what an earlier attempt left. Any depth other than 16 gets 8 bits per
// channel.
void SetGlAttributes(int colorBits, int samples) {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  if (colorBits == 16) {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 6);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  } else {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  }
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 0 ? samples : 0);
}

// Device arrival and removal count as input too, so they keep their place in the queue among the
// events of the devices.
bool IsInputEvent(Uint32 type) {
  switch (type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_JOYAXISMOTION:
    case SDL_JOYBALLMOTION:
    case SDL_JOYHATMOTION:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERDEVICEREMAPPED:
      return true;
    default:
      return false;
  }
}

}  // namespace

// For a 1920 x 1080 drawable and a 640 x 480 frame, 1920 * 480 = 921600 exceeds 1080 * 640 =
// 691200, so the height is the limit: the width becomes 1440 and x 240. A size of zero or less on
// either side gives the frame unscaled at the origin.
Viewport FitFrame(int drawableWidth, int drawableHeight, int frameWidth, int frameHeight) {
  if (drawableWidth <= 0 || drawableHeight <= 0 || frameWidth <= 0 || frameHeight <= 0) {
    return Viewport{0, 0, std::max(frameWidth, 0), std::max(frameHeight, 0)};
  }
  // Integer cross-multiplication keeps the exact cases (same ratio) free of rounding.
  Viewport v;
  // The products are taken in 64 bits because two large int sizes could overflow 32.
  if (std::int64_t(drawableWidth) * frameHeight <= std::int64_t(drawableHeight) * frameWidth) {
    v.width = drawableWidth;
    v.height = int(std::int64_t(drawableWidth) * frameHeight / frameWidth);
  } else {
    v.height = drawableHeight;
    v.width = int(std::int64_t(drawableHeight) * frameWidth / frameHeight);
  }
  v.x = (drawableWidth - v.width) / 2;
  v.y = (drawableHeight - v.height) / 2;
  return v;
}

// When CreateNative fails, the unique_ptr destroys the half-made Window; DestroyNative then finds
// native_ null and does nothing.
std::unique_ptr<Window> Window::Create(const WindowConfig& config) {
  if (!InitVideo()) return nullptr;
  std::unique_ptr<Window> window(new Window());
  window->config_ = config;
  if (!window->CreateNative()) return nullptr;
  return window;
}

// The software surface points back at this window, so that pointer is cleared before the object
// goes.
Window::~Window() {
  if (software_) software_->window_ = nullptr;
  DestroyNative();
}

// Reads config_, surface_, samples_ and colorBits_, which must be set before the call. native_ and
// the shared game window pointer are assigned only on success.
bool Window::CreateNative() {
  SDL_Rect screen = DisplayBounds(nullptr);
  int width = config_.width > 0 ? config_.width : screen.w;
  int height = config_.height > 0 ? config_.height : screen.h;
  // One unusable dimension replaces both, so a configured width is not paired with a made-up
  // height.
  if (width <= 0 || height <= 0) {
    width = 640;
    height = 480;
  }
  Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
  if (surface_ == WindowSurface::OpenGl) flags |= SDL_WINDOW_OPENGL;
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  // Resizable in both modes, so that leaving full screen gives a window the player can
  // size.
  flags |= SDL_WINDOW_RESIZABLE;
  if (config_.fullscreen) {
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  } else {
    // Centred horizontally, touching the top; the frame's borders are added once the
    // window manager tells them (Show).
    x = screen.x + (screen.w - width) / 2;
    y = screen.y;
  }

  SDL_Window* native = nullptr;
  if (surface_ == WindowSurface::OpenGl) {
    // An asked count of 6 tries 4, 2 and then 0; anything above 16 starts at 16. samples_ ends as
    // the count that worked, while askedSamples_ keeps the wish.
    const int asked = std::max(samples_, 0);
    for (int samples : kMultisampleFallback) {
      if (samples > asked) continue;
      SetGlAttributes(colorBits_, samples);
      native = SDL_CreateWindow(config_.title.c_str(), x, y, width, height, flags);
      if (native) {
        samples_ = samples;
        break;
      }
    }
  } else {
    samples_ = 0;
    native = SDL_CreateWindow(config_.title.c_str(), x, y, width, height, flags);
  }
  if (!native) {
    ReportSdlError("window");
    return false;
  }
  frameWidth_ = width;
  frameHeight_ = height;
  // A 640 x 480 frame gives a minimum of 160 x 120. The lower bound of 1 covers frames under 4
  // pixels, where the division gives 0.
  SDL_SetWindowMinimumSize(native, std::max(width / kMinimumShrink, 1), std::max(height / kMinimumShrink, 1));
  native_ = native;
  detail::gGameWindow = native;
  detail::WatchCloseRequests(native);
  return true;
}

void Window::DestroyNative() {
  if (!native_) return;
  SDL_Window* native = static_cast<SDL_Window*>(native_);
  // The shared pointer and the close watch are dropped before the window is destroyed, so neither
  // is left with a dead window.
  if (detail::gGameWindow == native) {
    detail::gGameWindow = nullptr;
    detail::WatchCloseRequests(nullptr);
  }
  SDL_DestroyWindow(native);
  native_ = nullptr;
  visible_ = false;
}

// Passes askedSamples_, not samples_: after 8 asked and 4 obtained, the new window tries 8 first
// again.
bool Window::Recreate(const WindowConfig& config) {
  config_ = config;
  return RebuildNative(surface_, askedSamples_, colorBits_);
}

bool Window::RebuildNative(WindowSurface surface, int samples, int colorBits) {
  // DestroyNative clears visible_, so it has to be read first.
  bool wasVisible = visible_;
  DestroyNative();
  surface_ = surface;
  samples_ = askedSamples_ = samples;
  colorBits_ = colorBits == 16 ? 16 : 32;
  if (!CreateNative()) return false;
  if (wasVisible) Show();
  return true;
}

void Window::Show() {
  if (!native_) return;
  SDL_Window* native = static_cast<SDL_Window*>(native_);
  SDL_ShowWindow(native);
  if (!config_.fullscreen) {
    int top = 0, left = 0, bottom = 0, right = 0;
    // SDL positions the client area, not the outer frame, hence the added borders: with 4-pixel
    // sides on a 1920-wide screen, (1920 - 648) / 2 + 4 = 640. If the border sizes cannot be had,
    // the window stays where it was created.
    if (SDL_GetWindowBordersSize(native, &top, &left, &bottom, &right) == 0) {
      SDL_Rect screen = DisplayBounds(native);
      int outerWidth = frameWidth_ + left + right;
      SDL_SetWindowPosition(native, screen.x + (screen.w - outerWidth) / 2 + left, screen.y + top);
    }
  }
  SDL_RaiseWindow(native);
  visible_ = true;
}

Viewport Window::FrameViewport() const {
  if (!native_) return Viewport{0, 0, frameWidth_, frameHeight_};
  SDL_Window* native = static_cast<SDL_Window*>(native_);
  int w = 0, h = 0;
  if (surface_ == WindowSurface::OpenGl) {
    SDL_GL_GetDrawableSize(native, &w, &h);
  } else {
    SDL_GetWindowSizeInPixels(native, &w, &h);
  }
  return FitFrame(w, h, frameWidth_, frameHeight_);
}

// A 1280 x 720 window with a 2560 x 1440 drawable has its viewport at x 320, 1920 wide. The point
// (640, 360) becomes pixel (1280, 720) and then frame position (320, 240). Points on the left
// black bar come out negative.
void Window::WindowToFrame(float wx, float wy, float* fx, float* fy) const {
  float px = wx, py = wy;
  if (native_) {
    // Window coordinates are in points; the viewport is in drawable pixels.
    SDL_Window* native = static_cast<SDL_Window*>(native_);
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(native, &ww, &wh);
    if (surface_ == WindowSurface::OpenGl) {
      SDL_GL_GetDrawableSize(native, &dw, &dh);
    } else {
      SDL_GetWindowSizeInPixels(native, &dw, &dh);
    }
    if (ww > 0 && wh > 0 && dw > 0 && dh > 0) {
      px = wx * float(dw) / float(ww);
      py = wy * float(dh) / float(wh);
    }
  }
  Viewport v = FrameViewport();
  if (v.width <= 0 || v.height <= 0) {
    *fx = wx;
    *fy = wy;
    return;
  }
  *fx = (px - float(v.x)) * float(frameWidth_) / float(v.width);
  *fy = (py - float(v.y)) * float(frameHeight_) / float(v.height);
}

// The wish is kept in pointerCaptured_ in windowed mode too, so that SetFullscreen can apply the
// grab later.
void Window::SetPointerCaptured(bool captured) {
  pointerCaptured_ = captured;
  SDL_ShowCursor(captured ? SDL_DISABLE : SDL_ENABLE);
  if (native_ && config_.fullscreen) {
    SDL_SetWindowGrab(static_cast<SDL_Window*>(native_), captured ? SDL_TRUE : SDL_FALSE);
  }
}

bool Window::PointerPosition(float* x, float* y) const {
  // SDL_GetMouseState is relative to the window with mouse focus, so its numbers fit this window
  // only while it has that focus. On false, *x and *y are left untouched.
  if (!native_ || SDL_GetMouseFocus() != static_cast<SDL_Window*>(native_)) return false;
  int wx = 0, wy = 0;
  SDL_GetMouseState(&wx, &wy);
  *x = static_cast<float>(wx);
  *y = static_cast<float>(wy);
  return true;
}

// config_.fullscreen changes only after SDL has agreed, so it keeps matching the live window.
// Without a native window the wish is just stored for the next CreateNative.
bool Window::SetFullscreen(bool fullscreen) {
  if (fullscreen == config_.fullscreen) return true;
  if (!native_) {
    config_.fullscreen = fullscreen;
    return true;
  }
  SDL_Window* native = static_cast<SDL_Window*>(native_);
  if (SDL_SetWindowFullscreen(native, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    ReportSdlError("full screen");
    return false;
  }
  config_.fullscreen = fullscreen;
  // The pointer is confined in full screen only.
  SDL_SetWindowGrab(native, fullscreen && pointerCaptured_ ? SDL_TRUE : SDL_FALSE);
  // The client area goes back to the frame's size; a size the player had dragged before is not
  // restored.
  if (!fullscreen) SDL_SetWindowSize(native, frameWidth_, frameHeight_);
  return true;
}

void Window::SetClientSize(int width, int height) {
  // frameWidth_ and frameHeight_ stay as they are, so only the viewport changes.
  if (native_ && width > 0 && height > 0) SDL_SetWindowSize(static_cast<SDL_Window*>(native_), width, height);
}

// True means an event was taken, even one that is neither input nor a close request, so a caller
// can loop until false.
bool PumpOneEvent() {
  if (!SDL_WasInit(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) return false;
  SDL_Event event;
  if (!SDL_PollEvent(&event)) return false;
  if (IsInputEvent(event.type)) {
    auto& pending = detail::PendingInputEvents();
    if (pending.size() >= kMaxPendingInputEvents) pending.pop_front();
    pending.push_back(event);
  }
  // Closing the only window sends both of these; the game decides what it means.
  if (event.type == SDL_QUIT ||
      (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
    gCloseRequested = true;
  }
  return true;
}

// The flag is a plain bool without a lock, so this belongs on the thread that runs PumpOneEvent.
bool TakeCloseRequest() {
  bool requested = gCloseRequested;
  gCloseRequested = false;
  return requested;
}

// SDL_PushEvent returns 1 only when the event was queued; a filter that drops it gives 0. The quit
// event is not pushed if the close event failed.
bool PushCloseRequest() {
  if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
  SDL_Event close;
  std::memset(&close, 0, sizeof close);
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  close.window.windowID = detail::GameWindow() ? SDL_GetWindowID(detail::GameWindow()) : 0;
  SDL_Event quit;
  std::memset(&quit, 0, sizeof quit);
  quit.type = SDL_QUIT;
  return SDL_PushEvent(&close) == 1 && SDL_PushEvent(&quit) == 1;
}

}  // namespace platform
