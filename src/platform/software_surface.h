// A window surface for frames drawn on the CPU (a software driver, a video): the
// owner hands it whole RGBA frames of its fixed size and it shows them, scaled with
// the aspect kept and black bars around in full screen, like the OpenGL frame.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform {

class Window;

class SoftwareSurface {
 public:
  static constexpr int kFrameWidth = 640;
  static constexpr int kFrameHeight = 480;

  // Re-creates the window for CPU presentation unless it is one already. Null when
  // the window cannot have such a surface; LastError() says why.
  static std::unique_ptr<SoftwareSurface> Create(Window& window, int width = kFrameWidth,
                                                 int height = kFrameHeight);
  ~SoftwareSurface();
  SoftwareSurface(const SoftwareSurface&) = delete;
  SoftwareSurface& operator=(const SoftwareSurface&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }

  // Shows one frame: height rows of width RGBA pixels, stride bytes apart (0: packed).
  // False, and nothing shown, when the buffer is smaller than that.
  bool Present(std::span<const std::uint8_t> rgba, int stride = 0);
  // The window's whole drawable as last presented, RGBA rows, top row first.
  bool ReadBack(std::vector<std::uint8_t>* rgba, int* width, int* height) const;

  static const std::string& LastError();

 private:
  friend class Window;
  SoftwareSurface() = default;
  Window* window_ = nullptr;
  void* renderer_ = nullptr;  // SDL_Renderer*
  void* texture_ = nullptr;   // SDL_Texture*
  int width_ = 0, height_ = 0;
  std::vector<std::uint8_t> lastDrawable_;  // what Present put on screen
  int lastWidth_ = 0, lastHeight_ = 0;
};

}  // namespace platform
