// A piece of music decoded as it plays: FFmpeg's demuxers and decoders (OGG Vorbis and
// whatever else they read) into interleaved 16-bit stereo at the piece's own rate, a
// packet at a time, so a piece of any length costs the same little memory. Log tag
// "MUSIC".
//
// Open refuses, with one WARNING naming the file and why, bytes no demuxer takes and
// files with no sound stream that decodes. A stream that breaks while it plays ends
// the piece with one WARNING.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/media_input.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

class MusicDecoder {
 public:
  // Rates outside these are played at kFallbackRate.
  static constexpr int kMinRate = 8000;
  static constexpr int kMaxRate = 192000;
  static constexpr int kFallbackRate = 44100;

  static std::unique_ptr<MusicDecoder> Open(std::unique_ptr<media::ByteSource> source,
                                            const std::string& name);
  ~MusicDecoder();
  MusicDecoder(const MusicDecoder&) = delete;
  MusicDecoder& operator=(const MusicDecoder&) = delete;

  int rate() const { return converter_.rate(); }
  // Appends up to frames stereo frames to out; fewer only where the piece ends. 0 once
  // it has ended (or broke).
  std::size_t Read(std::size_t frames, std::vector<std::int16_t>* out);
  // Back to the first sample for the next Read; false (with one WARNING) when the file
  // cannot be wound back, and the piece then ends.
  bool Rewind();
  bool ended() const { return ended_; }
  bool broken() const { return broken_; }
  const std::string& name() const { return name_; }

 private:
  MusicDecoder(std::unique_ptr<media::Demuxer> demuxer, int rate)
      : demuxer_(std::move(demuxer)), converter_(rate) {}
  // One packet read and decoded into pending_; false at the end of the stream.
  bool Step();
  void Decode(const AVPacket* packet);
  void Break(const char* reason);

  std::unique_ptr<media::Demuxer> demuxer_;
  media::StereoConverter converter_;
  std::string name_;
  AVCodecContext* codec_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  int stream_ = -1;
  int failures_ = 0;
  bool drained_ = false;
  bool ended_ = false;
  bool broken_ = false;
  std::vector<std::int16_t> pending_;  // decoded, not yet read
  std::size_t pendingAt_ = 0;
};
