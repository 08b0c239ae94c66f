// A video file opened with FFmpeg: its picture decoded into 32-bit RGBA frames of a
// fixed size (aspect kept, black bars) and its sound into 16-bit stereo samples. The
// bytes come through the media input the music shares (audio/media_input.h).
//
// Open refuses, with one log line and nothing kept, bytes no demuxer takes, files
// without a stream it can decode and pictures larger than kMaxVideoSide on a side
// (before any picture memory is taken). A sound stream that does not decode is dropped
// and the picture plays alone. One thread uses a MediaFile at a time.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "audio/media_input.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace video {

constexpr int kMaxVideoSide = 4096;
constexpr int kAudioChannels = media::kStereo;

using media::ByteSource;
using media::OpenFileSource;
using media::OpenMemorySource;

struct PictureRelease {
  void operator()(AVFrame* picture) const;
};

// A decoded picture, the decoder's own frame: kept as it came until it is shown, and
// converted then, straight into where it is shown (a dropped picture costs no
// conversion).
struct VideoFrame {
  double seconds = 0.0;  // from the start of the file
  std::unique_ptr<AVFrame, PictureRelease> picture;
};

class MediaFile {
 public:
  // frameWidth x frameHeight is the size every picture is scaled into. cancel (may be
  // null) aborts a slow open or read when set.
  static std::unique_ptr<MediaFile> Open(std::unique_ptr<ByteSource> source, const std::string& name,
                                         int frameWidth, int frameHeight,
                                         const std::atomic<bool>* cancel = nullptr);
  ~MediaFile();
  MediaFile(const MediaFile&) = delete;
  MediaFile& operator=(const MediaFile&) = delete;

  bool hasVideo() const { return video_ != nullptr; }
  bool hasAudio() const { return audio_ != nullptr; }
  int audioRate() const { return audioRate_; }
  // What the container says, seconds; 0 when it does not say.
  double duration() const { return duration_; }
  int frameWidth() const { return frameWidth_; }
  int frameHeight() const { return frameHeight_; }

  // Reads one packet and decodes it: pictures are appended to frames, sound to samples
  // (interleaved stereo). False once the file has ended and the decoders are drained.
  // keep false lets the pictures go once decoded (frames stays empty).
  bool Step(std::vector<VideoFrame>* frames, std::vector<std::int16_t>* samples, bool keep = true);
  // The picture scaled into frameWidth x frameHeight with its aspect kept, black bars
  // around it, as rows of the window's own 32-bit words (platform::PixelLayout::Xrgb),
  // top first, pitch bytes apart. shown, when given, is the picture these pixels hold,
  // converted into them by this file: rows the two pictures share are left as they are.
  // One thread at a time (the one that shows them); it may be another than the one
  // decoding.
  bool ConvertInto(const VideoFrame& frame, std::uint8_t* pixels, int pitch,
                   const VideoFrame* shown = nullptr);
  // The first thing found wrong with the file while reading it (cut short, a picture or
  // the sound that does not decode); empty while nothing is. Reading goes on past it.
  const std::string& damage() const { return damage_; }
  // Seconds from the start of the file of the first sound sample decoded; 0 before.
  double audioStart() const { return audioStart_; }
  // The sound stream is given up (the output failed, say); the picture goes on.
  void DropAudio();

 private:
  MediaFile() = default;
  bool OpenStreams(std::unique_ptr<ByteSource> source, const std::string& name,
                   const std::atomic<bool>* cancel);
  void DecodeVideo(const AVPacket* packet, std::vector<VideoFrame>* frames, bool keep);
  void DecodeAudio(const AVPacket* packet, std::vector<std::int16_t>* samples);
  double Seconds(std::int64_t pts, int streamIndex) const;
  void Damaged(std::string reason);
  void GiveUpSound();

  std::unique_ptr<media::Demuxer> input_;
  AVFormatContext* format_ = nullptr;  // input_'s
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  int videoStream_ = -1, audioStream_ = -1;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  SwsContext* scaler_ = nullptr;
  struct AvFree {
    void operator()(std::uint8_t* p) const;
  };
  std::unique_ptr<std::uint8_t, AvFree> scaled_;  // the scaler's destination, padded
  std::size_t scaledBytes_ = 0;
  std::unique_ptr<media::StereoConverter> converter_;
  int sinceWhole_ = 0;  // pictures converted row by row since the last whole one
  int frameWidth_ = 0, frameHeight_ = 0;
  int audioRate_ = 0;
  int audioFailures_ = 0;
  bool audioDecoded_ = false;
  double audioStart_ = 0.0;
  double duration_ = 0.0;
  double startTime_ = 0.0;
  double nextVideoSeconds_ = 0.0;
  bool drained_ = false;
  std::string damage_;
};

}  // namespace video
