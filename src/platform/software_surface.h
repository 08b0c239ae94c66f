// A window surface for frames drawn on the CPU (a software driver, a video): the
// owner hands it whole frames of its fixed size and it shows them, scaled with the
// aspect kept and black bars around in full screen, like the OpenGL frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform {

class Window;

// How a frame's pixels lie in memory. Xrgb is the window's own: 32-bit words 0xXXRRGGBB
// in the machine's byte order, the top byte ignored (the software device's X8R8G8B8 and
// A8R8G8B8 alike); it is shown without any conversion. Rgba is bytes R, G, B, A.
enum class PixelLayout { Xrgb, Rgba };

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

  // Shows one frame: height rows of width pixels, stride bytes apart (0: packed).
  // False, and nothing shown, when the buffer is smaller than that. Alpha plays no part.
  bool Present(std::span<const std::uint8_t> pixels, int stride = 0, PixelLayout layout = PixelLayout::Rgba);
  // Shows the frame fill writes: Xrgb rows of width pixels, pitch bytes apart, straight
  // into the window's own surface where it has the frame's size and format (no copy),
  // else into a buffer that is then presented. holdsLastFill tells fill that the memory
  // still holds what the previous fill wrote there (nothing else was shown since), so it
  // may write only what changed. False, and nothing new shown, when fill fails.
  using Fill = std::function<bool(std::uint8_t* pixels, int pitch, bool holdsLastFill)>;
  bool PresentFilled(const Fill& fill);
  // The window's whole drawable as last presented, opaque RGBA rows, top row first.
  // Read from the window when asked: presenting keeps no copy for it.
  bool ReadBack(std::vector<std::uint8_t>* rgba, int* width, int* height) const;

  static const std::string& LastError();

 private:
  friend class Window;
  SoftwareSurface() = default;
  bool CopyToWindow(const std::uint8_t* pixels, std::size_t pitch);
  Window* window_ = nullptr;
  void* renderer_ = nullptr;              // SDL_Renderer*
  void* texture_ = nullptr;               // SDL_Texture*, Xrgb
  void* rgbaTexture_ = nullptr;           // SDL_Texture*, made when an Rgba frame first comes
  std::vector<std::uint8_t> fillBuffer_;  // PresentFilled's frame when the window has none
  // Where the last fill wrote, while that memory still shows it.
  const void* lastFillSurface_ = nullptr;
  const std::uint8_t* lastFillPixels_ = nullptr;
  int lastFillPitch_ = 0;
  int width_ = 0, height_ = 0;
  bool presented_ = false;
};

}  // namespace platform
