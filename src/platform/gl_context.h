// An OpenGL compatibility-profile context on the game window, asked for by the
// OpenGL driver: PrepareWindow gives the window an OpenGL pixel format, Create the
// context on it.
#pragma once

#include <memory>
#include <string>

namespace platform {

class Window;

// The pixel format asked for: 24-bit depth and 8-bit stencil always.
struct GlRequest {
  int samples = 0;     // 0 for none; fewer (16-8-4-2-0) are tried when unavailable
  int colorBits = 32;  // 16 or 32
};

class GlContext {
 public:
  // Re-creates the window with an OpenGL surface of that format unless it has one
  // already; the window then tells the samples it obtained. False leaves no window.
  static bool PrepareWindow(Window& window, const GlRequest& request);
  // Null when no context can be had (the window has no OpenGL surface, or the driver
  // refuses); LastError() says why.
  static std::unique_ptr<GlContext> Create(Window& window);
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  bool MakeCurrent();
  void Swap();
  // Extension entry points; null when the name is unknown.
  void* GetProcAddress(const char* name) const;
  // Samples per pixel of the drawable (0 without multisampling).
  int samples() const { return samples_; }
  void DrawableSize(int* width, int* height) const;

  static const std::string& LastError();

 private:
  GlContext() = default;
  void* context_ = nullptr;  // SDL_GLContext
  void* window_ = nullptr;   // SDL_Window*
  int samples_ = 0;
};

}  // namespace platform
