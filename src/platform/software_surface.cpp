#include "platform/software_surface.h"

#include <SDL.h>

#include <cstring>

#include "platform/window.h"

namespace platform {

namespace {
std::string& ErrorText() {
  static std::string text;
  return text;
}
}  // namespace

const std::string& SoftwareSurface::LastError() {
  return ErrorText();
}

std::unique_ptr<SoftwareSurface> SoftwareSurface::Create(Window& window, int width, int height) {
  if (width <= 0 || height <= 0) {
    ErrorText() = "no frame size";
    return nullptr;
  }
  // A window with an OpenGL pixel format is rebuilt; a plain one just takes a renderer.
  if (!window.native_ || window.surface_ == WindowSurface::OpenGl) {
    if (!window.RebuildNative(WindowSurface::Software, 0, 32)) {
      ErrorText() = SDL_GetError();
      return nullptr;
    }
  }
  window.surface_ = WindowSurface::Software;
  auto* native = static_cast<SDL_Window*>(window.native());
  // Without it a video driver with no framebuffer of its own (offscreen, dummy) backs the
  // window with an OpenGL texture: the software device would present through llvmpipe.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Renderer* renderer = SDL_CreateRenderer(native, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) {
    ErrorText() = SDL_GetError();
    return nullptr;
  }
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (!texture) {
    ErrorText() = SDL_GetError();
    SDL_DestroyRenderer(renderer);
    return nullptr;
  }
  std::unique_ptr<SoftwareSurface> surface(new SoftwareSurface());
  surface->window_ = &window;
  surface->renderer_ = renderer;
  surface->texture_ = texture;
  surface->width_ = width;
  surface->height_ = height;
  window.software_ = surface.get();
  return surface;
}

SoftwareSurface::~SoftwareSurface() {
  if (window_ && window_->software_ == this) window_->software_ = nullptr;
  if (texture_) SDL_DestroyTexture(static_cast<SDL_Texture*>(texture_));
  if (renderer_) SDL_DestroyRenderer(static_cast<SDL_Renderer*>(renderer_));
}

bool SoftwareSurface::Present(std::span<const std::uint8_t> rgba, int stride) {
  const std::size_t row = static_cast<std::size_t>(width_) * 4;
  const std::size_t pitch = stride > 0 ? static_cast<std::size_t>(stride) : row;
  if (pitch < row || rgba.size() < pitch * static_cast<std::size_t>(height_ - 1) + row) {
    ErrorText() = "the frame buffer is smaller than the frame";
    return false;
  }
  auto* renderer = static_cast<SDL_Renderer*>(renderer_);
  auto* texture = static_cast<SDL_Texture*>(texture_);
  if (SDL_UpdateTexture(texture, nullptr, rgba.data(), static_cast<int>(pitch)) != 0) {
    ErrorText() = SDL_GetError();
    return false;
  }
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0) {
    ErrorText() = SDL_GetError();
    return false;
  }
  const Viewport v = FitFrame(w, h, width_, height_);
  const SDL_Rect target{v.x, v.y, v.width, v.height};
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, &target);
  lastDrawable_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  if (w == width_ && h == height_) {
    // Shown one to one, the drawable is the frame itself (opaque): a copy costs a
    // fraction of reading the window's pixels back and converting them.
    for (int y = 0; y < height_; ++y) {
      std::uint8_t* out = &lastDrawable_[static_cast<std::size_t>(y) * row];
      std::memcpy(out, rgba.data() + static_cast<std::size_t>(y) * pitch, row);
      // Opaque, a whole pixel at a time: in RGBA byte order alpha is the top byte.
      for (int x = 0; x < width_; ++x) {
        std::uint32_t pixel;
        std::memcpy(&pixel, out + 4 * x, 4);
        pixel |= 0xff000000u;
        std::memcpy(out + 4 * x, &pixel, 4);
      }
    }
    lastWidth_ = w;
    lastHeight_ = h;
  } else if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, lastDrawable_.data(), w * 4) ==
             0) {
    // The software renderer can read what it drew only before the present hands it on.
    lastWidth_ = w;
    lastHeight_ = h;
  } else {
    lastDrawable_.clear();
    lastWidth_ = lastHeight_ = 0;
  }
  SDL_RenderPresent(renderer);
  return true;
}

bool SoftwareSurface::ReadBack(std::vector<std::uint8_t>* rgba, int* width, int* height) const {
  if (lastDrawable_.empty()) return false;
  *rgba = lastDrawable_;
  *width = lastWidth_;
  *height = lastHeight_;
  return true;
}

}  // namespace platform
