/*
 * Puts an OpenGL context on the game window through SDL. PrepareWindow has to come first, because
 * Create refuses a native window made without the OpenGL flag. Failures leave their reason in one
 * string shared by all contexts; a later success does not clear it, so LastError is meaningful
 * right after a failure.
 */
#include "platform/gl_context.h"

#include <SDL.h>

#include "platform/frame_pacer.h"
#include "platform/sdl_internal.h"
#include "platform/window.h"

namespace platform {

namespace {
std::string& ErrorText() {
  static std::string text;
  return text;
}
}  // namespace

const std::string& GlContext::LastError() {
  return ErrorText();
}

bool GlContext::PrepareWindow(Window& window, const GlRequest& request) {
  // A depth other than 16 counts as 32, so a request for 24 still matches a window made with 32.
  const int bits = request.colorBits == 16 ? 16 : 32;
  // A window that fell back to fewer samples keeps them: asking again would only
  // fall back again.
  if (window.native_ && window.surface_ == WindowSurface::OpenGl && window.colorBits_ == bits &&
      window.askedSamples_ == request.samples) {
    return true;
  }
  if (!window.RebuildNative(WindowSurface::OpenGl, request.samples, bits)) {
    ErrorText() = SDL_GetError();
    return false;
  }
  return true;
}

std::unique_ptr<GlContext> GlContext::Create(Window& window) {
  auto* native = static_cast<SDL_Window*>(window.native());
  if (!native || !(SDL_GetWindowFlags(native) & SDL_WINDOW_OPENGL)) {
    ErrorText() = "the window has no OpenGL surface";
    return nullptr;
  }
  SDL_GLContext context = SDL_GL_CreateContext(native);
  if (!context) {
    ErrorText() = SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<GlContext> result(new GlContext());
  result->context_ = context;
  result->window_ = native;
  int buffers = 0, samples = 0;
  SDL_GL_GetAttribute(SDL_GL_MULTISAMPLEBUFFERS, &buffers);
  SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples);
  // The sample count matters only where a multisample buffer was granted.
  result->samples_ = buffers > 0 ? samples : 0;
  // The swap waits for the retrace, late frames torn rather than halved where the
  // driver can (adaptive); without pacing the frames run back to back.
  if (!FramePacingEnabled() || SDL_GL_SetSwapInterval(-1) != 0) {
    // Reached with pacing off, where the interval is 0, or when the driver refused the adaptive
    // -1, where it becomes 1.
    SDL_GL_SetSwapInterval(FramePacingEnabled() ? 1 : 0);
  }
  return result;
}

// The context is released before it is deleted. The window pointer is borrowed and stays as it is.
GlContext::~GlContext() {
  if (!context_) return;
  SDL_GL_MakeCurrent(nullptr, nullptr);
  SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
}

bool GlContext::MakeCurrent() {
  if (SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), static_cast<SDL_GLContext>(context_)) != 0) {
    ErrorText() = SDL_GetError();
    return false;
  }
  return true;
}

void GlContext::Swap() {
  SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
}

void* GlContext::GetProcAddress(const char* name) const {
  return SDL_GL_GetProcAddress(name);
}

void GlContext::DrawableSize(int* width, int* height) const {
  SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), width, height);
}

}  // namespace platform
