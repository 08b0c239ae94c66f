// An OpenGL compatibility-profile context on the game window. The window must have
// been created (or re-created) with WindowConfig::openGl set; its config then says
// which multisample count it obtained.
#pragma once

#include <memory>
#include <string>

namespace platform {

class Window;

class GlContext {
 public:
  // Null when no context can be had; LastError() says why.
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
