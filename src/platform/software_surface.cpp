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
  // The window's own format with no blending: showing a frame one to one is a plain copy.
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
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
  if (rgbaTexture_) SDL_DestroyTexture(static_cast<SDL_Texture*>(rgbaTexture_));
  if (renderer_) SDL_DestroyRenderer(static_cast<SDL_Renderer*>(renderer_));
}

bool SoftwareSurface::CopyToWindow(const std::uint8_t* pixels, std::size_t pitch) {
  // The software renderer draws into the window's own surface; a frame of its size and
  // format goes there with one copy instead of a texture upload and a blit.
  auto* native = static_cast<SDL_Window*>(window_->native());
  SDL_Surface* screen = native ? SDL_GetWindowSurface(native) : nullptr;
  if (!screen || screen->w != width_ || screen->h != height_ ||
      screen->format->format != SDL_PIXELFORMAT_XRGB8888 || SDL_LockSurface(screen) != 0)
    return false;
  const std::size_t row = static_cast<std::size_t>(width_) * 4;
  auto* out = static_cast<std::uint8_t*>(screen->pixels);
  if (pitch == row && static_cast<std::size_t>(screen->pitch) == row) {
    std::memcpy(out, pixels, row * static_cast<std::size_t>(height_));
  } else {
    for (int y = 0; y < height_; ++y)
      std::memcpy(out + static_cast<std::size_t>(y) * static_cast<std::size_t>(screen->pitch),
                  pixels + static_cast<std::size_t>(y) * pitch, row);
  }
  SDL_UnlockSurface(screen);
  return SDL_UpdateWindowSurface(native) == 0;
}

bool SoftwareSurface::PresentFilled(const Fill& fill) {
  auto* native = static_cast<SDL_Window*>(window_->native());
  SDL_Surface* screen = native ? SDL_GetWindowSurface(native) : nullptr;
  // A window surface made anew (resized, rebuilt) is another surface or other pixels.
  const auto holds = [&](const void* surface, const std::uint8_t* pixels, int pitch) {
    const bool same = lastFillSurface_ == surface && lastFillPixels_ == pixels && lastFillPitch_ == pitch;
    lastFillSurface_ = nullptr;
    lastFillPixels_ = nullptr;
    return same;
  };
  const auto keep = [&](const void* surface, const std::uint8_t* pixels, int pitch) {
    lastFillSurface_ = surface;
    lastFillPixels_ = pixels;
    lastFillPitch_ = pitch;
  };
  if (screen && screen->w == width_ && screen->h == height_ &&
      screen->format->format == SDL_PIXELFORMAT_XRGB8888 && SDL_LockSurface(screen) == 0) {
    auto* pixels = static_cast<std::uint8_t*>(screen->pixels);
    const bool filled = fill(pixels, screen->pitch, holds(screen, pixels, screen->pitch));
    SDL_UnlockSurface(screen);
    if (!filled) return false;
    presented_ = true;
    if (SDL_UpdateWindowSurface(native) != 0) return false;
    keep(screen, pixels, screen->pitch);
    return true;
  }
  const int row = width_ * 4;
  fillBuffer_.resize(static_cast<std::size_t>(row) * static_cast<std::size_t>(height_));
  if (!fill(fillBuffer_.data(), row, holds(&fillBuffer_, fillBuffer_.data(), row))) return false;
  if (!Present(fillBuffer_, row, PixelLayout::Xrgb)) return false;
  keep(&fillBuffer_, fillBuffer_.data(), row);
  return true;
}

bool SoftwareSurface::Present(std::span<const std::uint8_t> pixels, int stride, PixelLayout layout) {
  lastFillSurface_ = nullptr;  // whatever the last fill wrote is drawn over
  lastFillPixels_ = nullptr;
  const std::size_t row = static_cast<std::size_t>(width_) * 4;
  const std::size_t pitch = stride > 0 ? static_cast<std::size_t>(stride) : row;
  if (pitch < row || pixels.size() < pitch * static_cast<std::size_t>(height_ - 1) + row) {
    ErrorText() = "the frame buffer is smaller than the frame";
    return false;
  }
  auto* renderer = static_cast<SDL_Renderer*>(renderer_);
  if (layout == PixelLayout::Xrgb && CopyToWindow(pixels.data(), pitch)) {
    presented_ = true;
    return true;
  }
  if (layout == PixelLayout::Rgba && !rgbaTexture_) {
    SDL_Texture* t =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, width_, height_);
    if (!t) {
      ErrorText() = SDL_GetError();
      return false;
    }
    // Shown as it is, alpha ignored: blending with the black behind would darken it.
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    rgbaTexture_ = t;
  }
  auto* texture = static_cast<SDL_Texture*>(layout == PixelLayout::Rgba ? rgbaTexture_ : texture_);
  if (SDL_UpdateTexture(texture, nullptr, pixels.data(), static_cast<int>(pitch)) != 0) {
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
  if (v.x > 0 || v.y > 0 || v.width < w || v.height < h) {
    // Only the bars need clearing: the frame covers the rest.
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
  }
  SDL_RenderCopy(renderer, texture, nullptr, &target);
  SDL_RenderPresent(renderer);
  presented_ = true;
  return true;
}

bool SoftwareSurface::ReadBack(std::vector<std::uint8_t>* rgba, int* width, int* height) const {
  if (!presented_) return false;
  auto* renderer = static_cast<SDL_Renderer*>(renderer_);
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0) return false;
  rgba->resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, rgba->data(), w * 4) != 0) {
    rgba->clear();
    return false;
  }
  for (std::size_t i = 3; i < rgba->size(); i += 4) (*rgba)[i] = 255;
  *width = w;
  *height = h;
  return true;
}

}  // namespace platform
