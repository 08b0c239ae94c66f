// The intro player of the software Direct3D driver: FFmpeg decodes on a worker thread,
// the picture goes to the window's software surface and the sound to an OpenAL source
// of its own on the current context.
//
// The sound's clock drives the picture (without sound, the file's timestamps against
// the wall clock). IsFinished is the player's heartbeat as well as its question: each
// call shows the frame that is due, on the caller's thread (the window's), which the
// intro loop makes every 10 ms. Playback ends when both streams have ended, or at the
// latest when the file's stated length and a margin have been decoded: the cap lies on
// the file's own timeline, so a machine too slow to decode in real time plays it all.
// A file found damaged while it plays (cut short, a picture that does not decode) plays
// as far as it goes, with one WARNING naming it and what is wrong.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "render/video_player.h"
#include "video/media_file.h"

namespace platform {
class SoftwareSurface;
}

class FfmpegVideoPlayer : public VideoPlayer {
 public:
  FfmpegVideoPlayer();
  ~FfmpegVideoPlayer() override;

  bool Init() override;
  // False, and nothing kept, when the file cannot be played or the window cannot show
  // frames from the CPU (an OpenGL window).
  bool Play(const std::string& file, platform::Window* window) override;
  // Harmless when nothing plays.
  void Stop() override;
  bool IsFinished() override;

  struct Shown {
    double seconds;  // the frame's time in the file
    double clock;    // the playback clock when it was shown
    const platform::SoftwareSurface& surface;
  };
  // Called on the presenting thread after each frame shown (tests, benchmarks).
  void SetPresentObserver(std::function<void(const Shown&)> observer) { observer_ = std::move(observer); }

  struct Stats {
    int framesShown = 0;
    int framesDropped = 0;       // due at once with a later one: only the later was shown
    double maxAudioDrift = 0.0;  // seconds between a frame's time and the sound's, at worst
    bool audio = false;          // the sound was heard
    bool cutOff = false;         // ended by the length cap, not by its streams
  };
  Stats stats() const;

  // How far past its stated length, in the file's time, a file may play before it is
  // cut off.
  static double PlaybackCap(double duration);

 private:
  using SteadyClock = std::chrono::steady_clock;
  struct QueuedBuffer {
    unsigned id;
    std::int64_t frames;
  };

  void Run();
  bool OpenAudio(int rate);
  void FeedAudioLocked();
  void EndAudioLocked();
  double ClockLocked();
  double WallSeconds() const;
  void ReportDamage();

  std::unique_ptr<video::MediaFile> media_;
  std::string file_;
  std::string damage_;  // what the worker found wrong with the file, once
  bool damageReported_ = false;
  std::unique_ptr<platform::SoftwareSurface> ownSurface_;
  platform::SoftwareSurface* surface_ = nullptr;
  std::function<void(const Shown&)> observer_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::thread worker_;
  std::atomic<bool> cancel_{false};
  bool stop_ = false;
  bool playing_ = false;
  bool hasVideo_ = false;
  bool ended_ = false;  // the file is read and its decoders drained
  std::deque<video::VideoFrame> frames_;
  video::VideoFrame shown_;  // the picture on screen (the presenting thread's)

  // Sound: a source of our own with a few streaming buffers refilled as they play.
  void* context_ = nullptr;  // ALCcontext the source lives in
  unsigned source_ = 0;
  std::vector<unsigned> buffers_;
  std::vector<unsigned> freeBuffers_;
  std::deque<QueuedBuffer> queued_;
  std::deque<std::int16_t> pcm_;
  std::vector<std::int16_t> chunk_;
  int rate_ = 0;
  bool audioOn_ = false;  // the sound drives the clock
  bool audioStarted_ = false;
  bool audioStartKnown_ = false;
  double audioBase_ = 0.0;
  std::int64_t playedFrames_ = 0;

  // Without sound (or after it), the wall clock from wallBase_ at wallStart_.
  bool wallRunning_ = false;
  double wallBase_ = 0.0;
  SteadyClock::time_point wallStart_;
  double capSeconds_ = 0.0;
  std::int64_t decodedAudioFrames_ = 0;
  // Only for a decoder whose timestamps stop moving on: the cap in real time, and more.
  SteadyClock::time_point deadline_;

  Stats stats_;
};

// The engine's player for a driver: this one for the Direct3D driver, none otherwise.
std::unique_ptr<VideoPlayer> CreateVideoPlayer(int driverType);
