// The intro player on a real window (SDL offscreen) and, when asked, a real OpenAL
// context, with files written in the test by FFmpeg's libraries.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_openal.h"
#include "platform/software_surface.h"
#include "platform/window.h"
#include "support/gl_leak_check.h"
#include "support/log_support.h"
#include "video/ffmpeg_video_player.h"
#include "video/media_writer.h"

namespace qmtest {

// SDL's renderer may load Mesa for a window's surface and unload it with the surface;
// what Mesa keeps until exit would then look leaked. One surface made and dropped
// here loads it, and it stays loaded from then on.
inline void PinSurfaceDrivers(platform::Window& window) {
  platform::SoftwareSurface::Create(window).reset();
  KeepGlDriversLoaded();
}

struct PlayResult {
  bool started = false;
  bool finished = false;
  FfmpegVideoPlayer::Stats stats;
  std::optional<double> lastShown;  // the time in the file of the last frame shown
  std::chrono::duration<double> elapsed{};
};

class VideoTest : public testing::Test {
 protected:
  void SetUp() override {
    StartLogAndVfs();
    window = platform::Window::Create(platform::WindowConfig{});
    if (!window) GTEST_SKIP() << "no video";
    PinSurfaceDrivers(*window);
    ASSERT_TRUE(player.Init());
    player.SetPresentObserver([this](const FfmpegVideoPlayer::Shown& shown) {
      lastShown = shown.seconds;
      shown.surface.ReadBack(&picture, &pictureWidth, &pictureHeight);
    });
  }
  void TearDown() override {
    player.Stop();
    audio.reset();
    window.reset();
    ReleaseVfs();
    ReleaseLog();
  }

  // A context for the player's sound, as the game's audio module makes it.
  void StartSound() {
    audio = std::make_unique<AudioOpenAL>();
    ASSERT_TRUE(audio->Initialize(nullptr));
  }

  // Plays the file as the intro loop does, a heartbeat every 10 ms, to its end.
  PlayResult Play(const std::string& file) {
    PlayResult r;
    lastShown.reset();
    picture.clear();
    pictureWidth = pictureHeight = 0;
    const auto start = std::chrono::steady_clock::now();
    r.started = player.Play(file, window.get());
    if (r.started) {
      const auto giveUp = start + std::chrono::seconds(120);
      while (!(r.finished = player.IsFinished()) && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      r.stats = player.stats();
    }
    r.elapsed = std::chrono::steady_clock::now() - start;
    r.lastShown = lastShown;
    player.Stop();
    return r;
  }

  // What the window showed last at a point of the 640 x 480 frame (windowed: one to one).
  std::array<int, 3> ShownAt(int x, int y) const {
    if (x >= pictureWidth || y >= pictureHeight) return {-1, -1, -1};
    const std::uint8_t* p = &picture[(static_cast<std::size_t>(y) * pictureWidth + x) * 4];
    return {p[0], p[1], p[2]};
  }

  std::unique_ptr<platform::Window> window;
  std::unique_ptr<AudioOpenAL> audio;
  FfmpegVideoPlayer player;
  std::optional<double> lastShown;
  std::vector<std::uint8_t> picture;
  int pictureWidth = 0, pictureHeight = 0;
};

inline bool Near(const std::array<int, 3>& got, const std::array<std::uint8_t, 3>& want, int tolerance = 24) {
  for (int c = 0; c < 3; ++c) {
    if (std::abs(got[c] - static_cast<int>(want[c])) > tolerance) return false;
  }
  return true;
}

}  // namespace qmtest
