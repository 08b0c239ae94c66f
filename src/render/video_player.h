// The introductory-video player the engine hands out. The OpenGL driver has none.
#pragma once

#include <memory>
#include <string>

namespace platform {
class Window;
}

class VideoPlayer {
 public:
  virtual ~VideoPlayer() = default;
  virtual bool Init() = 0;  // false: there is no player
  virtual bool Play(const std::string& file, platform::Window* window) = 0;
  virtual void Stop() = 0;
  virtual bool IsFinished() = 0;
};

class NullVideoPlayer : public VideoPlayer {
 public:
  bool Init() override { return false; }
  bool Play(const std::string&, platform::Window*) override { return false; }
  void Stop() override {}
  bool IsFinished() override { return true; }
};

// A driver that plays video registers its player here (by driver number).
using VideoPlayerFactory = std::unique_ptr<VideoPlayer> (*)(int driverType);
void SetVideoPlayerFactory(VideoPlayerFactory factory);
VideoPlayerFactory GetVideoPlayerFactory();
