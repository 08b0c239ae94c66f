/*
 * Prepares a window for OpenGL and checks what the driver really gave. Both tests create the
 * window first and then call PrepareWindow, which settles its pixel format; the first also makes a
 * context, since SDL answers attribute queries from the current one, and the second accepts fewer
 * samples than it asked for.
 */
#include <gtest/gtest.h>

#include "platform/gl_context.h"
#include "platform/sdl_internal.h"
#include "platform/window.h"
#include "support/gl_leak_check.h"

namespace {

using platform::Window;
using platform::WindowConfig;

TEST(WindowGl, CarriesTheAskedPixelFormat) {
  std::unique_ptr<Window> window = Window::Create(WindowConfig{});
  ASSERT_TRUE(window) << SDL_GetError();
  ASSERT_TRUE(platform::GlContext::PrepareWindow(*window, {0, 32})) << SDL_GetError();
  EXPECT_EQ(window->surface(), platform::WindowSurface::OpenGl);
  SDL_Window* native = platform::detail::GameWindow();
  ASSERT_EQ(native, window->native());
  EXPECT_TRUE(SDL_GetWindowFlags(native) & SDL_WINDOW_OPENGL);

  SDL_GLContext context = SDL_GL_CreateContext(native);
  ASSERT_NE(context, nullptr) << SDL_GetError();
  KeepGlDriversLoaded();
  // Offscreen surfaces are single-buffered pbuffers, so double buffering is not
  // checked here.
  int depth = 0, stencil = 0, profile = 0;
  SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
  SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
  // Lower bounds, because a driver may give more bits than asked.
  EXPECT_GE(depth, 24);
  EXPECT_GE(stencil, 8);
  EXPECT_NE(profile, int(SDL_GL_CONTEXT_PROFILE_CORE)) << "fixed function needs the compatibility profile";
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(native, &dw, &dh);
  EXPECT_EQ(dw, 640);
  EXPECT_EQ(dh, 480);
  SDL_GL_DeleteContext(context);
}

TEST(WindowGl, MultisampleFallsBackWhenUnavailable) {
  std::unique_ptr<Window> window = Window::Create(WindowConfig{});
  ASSERT_TRUE(window) << SDL_GetError();
  ASSERT_TRUE(platform::GlContext::PrepareWindow(*window, {16, 32})) << SDL_GetError();
  KeepGlDriversLoaded();
  int samples = window->surfaceSamples();
  // Sixteen samples are asked for; a count halved down to as few as 2, or 0 for none, is accepted
  // as a fallback.
  EXPECT_TRUE(samples == 16 || samples == 8 || samples == 4 || samples == 2 || samples == 0) << samples;
}

}  // namespace
