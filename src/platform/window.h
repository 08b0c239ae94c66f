// The one game window and its event pump (SDL2).
//
// Every module sees a 640 x 480 frame. Windowed, the client area starts as exactly that,
// centred horizontally and touching the top of the screen; the player may resize it.
// Full screen is desktop full screen. Whatever the window's size, the frame is scaled
// to fit with its aspect kept (black bars) and pointer positions map back into it.
//
// The app creates a plain window; the render driver then asks it for the surface it
// draws on: an OpenGL context (gl_context.h) or a software surface that presents a
// CPU-drawn frame (software_surface.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class SoftwareSurface;

struct WindowConfig {
  std::string title = "Quenmoor";
  int width = 640;  // the frame; 0 or less means the screen's size
  int height = 480;
  bool fullscreen = false;
};

enum class WindowSurface { Plain, OpenGl, Software };

// Where the frame lands in the window's drawable, in drawable pixels.
struct Viewport {
  int x = 0, y = 0, width = 640, height = 480;
};

class Window {
 public:
  // Created hidden; null when the video system or the window cannot be had.
  static std::unique_ptr<Window> Create(const WindowConfig& config);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Replaces the native window in place with one of a new configuration, keeping its
  // surface kind; shown again if it was shown. False leaves no native window.
  bool Recreate(const WindowConfig& config);

  void Show();  // shown, raised, keyboard focus taken
  bool visible() const { return visible_; }
  const WindowConfig& config() const { return config_; }
  // What the driver made of the window, and for OpenGL the samples it obtained.
  WindowSurface surface() const { return surface_; }
  int surfaceSamples() const { return samples_; }
  // The CPU-presentation surface living on the window now, if any: whoever else wants
  // to show frames there (the intro video) goes through it, as a window takes one.
  SoftwareSurface* softwareSurface() const { return software_; }

  Viewport FrameViewport() const;
  // A point in window coordinates mapped into the frame (not clamped).
  void WindowToFrame(float wx, float wy, float* fx, float* fy) const;
  // Hides the system pointer over the window; in full screen also confines it.
  void SetPointerCaptured(bool captured);
  // The pointer's position in window coordinates; false while it is not over the window.
  bool PointerPosition(float* x, float* y) const;
  // Switches the live window between desktop full screen and a window (the surface and
  // its context stay). False when the system refused; the window is then as it was.
  bool SetFullscreen(bool fullscreen);
  bool IsFullscreen() const { return config_.fullscreen; }
  // Sets the windowed client size as the player would by dragging a border (tests,
  // replays); the frame keeps its size.
  void SetClientSize(int width, int height);

  // The SDL_Window*, for platform code only.
  void* native() const { return native_; }

 private:
  friend class GlContext;
  friend class SoftwareSurface;
  Window() = default;
  bool CreateNative();
  void DestroyNative();
  // Replaces the native window in place with one for the surface (an OpenGL pixel
  // format cannot change on a live window); shown again if it was shown. OpenGL asks
  // for samples, fewer (16-8-4-2-0) when the window cannot have them. False leaves
  // no native window.
  bool RebuildNative(WindowSurface surface, int samples, int colorBits);

  WindowConfig config_;
  WindowSurface surface_ = WindowSurface::Plain;
  int samples_ = 0;
  int askedSamples_ = 0;
  int colorBits_ = 32;
  void* native_ = nullptr;
  bool visible_ = false;
  bool pointerCaptured_ = false;
  SoftwareSurface* software_ = nullptr;
  int frameWidth_ = 640;  // the frame every module sees
  int frameHeight_ = 480;
};

// The largest rectangle of the frame's shape centred in the drawable (black bars
// around it).
Viewport FitFrame(int drawableWidth, int drawableHeight, int frameWidth, int frameHeight);

// The message pump's half: handles one waiting event and returns true, or returns
// false when none waits (the caller then runs a frame). Input events are queued for
// the input driver; a close request is noted for TakeCloseRequest.
bool PumpOneEvent();

// True once after the window was asked to close (its close button, the desktop's
// close shortcut) since the last call; several requests before it count as one.
bool TakeCloseRequest();
// Queues a close request as the window manager would send it (replays, tests).
bool PushCloseRequest();
// True while a close request waits that the pump has not taken yet. Safe from any
// thread, also while the pumping thread is stuck (close_request.cpp).
bool CloseRequestPending();

}  // namespace platform
