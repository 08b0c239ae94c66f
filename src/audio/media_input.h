// What FFmpeg reads game media through: a source of bytes of our own (a game file found
// through the VFS, or memory), a demuxer opened on it and chosen by the bytes alone, and
// the conversion of decoded sound into the 16-bit stereo OpenAL is given. The video's
// sound and the music share them, so every input meets the same open and decode path.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct SwrContext;
class Vfs;

namespace media {

constexpr int kStereo = 2;
constexpr int kMaxAudioRate = 384000;
// One packet may decode into this much sound at most; more is a broken stream.
constexpr int kMaxSamplesPerPacket = 1 << 20;

// What FFmpeg reads from. Read answers the bytes read, 0 at the end.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::size_t Read(std::uint8_t* buffer, std::size_t size) = 0;
  // False when the position is outside the data.
  virtual bool SeekTo(std::int64_t position) = 0;
  virtual std::int64_t Position() const = 0;
  virtual std::int64_t Size() const = 0;
};

// A game file through vfs (logged like every open; null: the process's VFS, else the
// name as given); null when it cannot be opened.
std::unique_ptr<ByteSource> OpenFileSource(const std::string& name, Vfs* vfs = nullptr);
// The bytes must outlive the source.
std::unique_ptr<ByteSource> OpenMemorySource(std::span<const std::uint8_t> bytes);

// A demuxer on a source: chosen by the bytes, never by a name pattern, refused any
// further file or address it would open (playlists, references), and no block the
// library allocates for it may exceed kMaxLibraryBlockBytes (a header's declared size is
// believed before anything is read).
class Demuxer {
 public:
  static constexpr std::size_t kMaxLibraryBlockBytes = 256u << 20;

  // Null, with why in *reason, when no demuxer takes the bytes (the one that knew the
  // format says what it found wrong: "moov atom not found"). cancel (may be null)
  // aborts a slow open or read when set.
  static std::unique_ptr<Demuxer> Open(std::unique_ptr<ByteSource> source, const std::atomic<bool>* cancel,
                                       std::string* reason);
  ~Demuxer();
  Demuxer(const Demuxer&) = delete;
  Demuxer& operator=(const Demuxer&) = delete;

  AVFormatContext* format() const { return format_; }
  AVIOContext* io() const { return io_; }

 private:
  Demuxer() = default;
  std::unique_ptr<ByteSource> source_;
  AVIOContext* io_ = nullptr;
  AVFormatContext* format_ = nullptr;
};

// What the library said went wrong while this thread opens or reads a file, while one
// lives: its own words are the reason, its error codes only a category.
class LibraryErrors {
 public:
  LibraryErrors();
  ~LibraryErrors();
  LibraryErrors(const LibraryErrors&) = delete;
  LibraryErrors& operator=(const LibraryErrors&) = delete;

  // The library's first error, else the code's text.
  std::string Reason(int code) const;

 private:
  std::string said_;
};

// An FFmpeg error code as text.
std::string ErrorText(int code);

// Decoded sound of any layout, format and rate as interleaved 16-bit stereo at one rate.
class StereoConverter {
 public:
  explicit StereoConverter(int rate) : rate_(rate) {}
  ~StereoConverter();
  StereoConverter(const StereoConverter&) = delete;
  StereoConverter& operator=(const StereoConverter&) = delete;

  // Appends the frame's sound; false (nothing appended) for a frame it cannot convert.
  bool Convert(const AVFrame* frame, std::vector<std::int16_t>* samples);
  int rate() const { return rate_; }

 private:
  int rate_;
  SwrContext* resampler_ = nullptr;
  int format_ = -1, inRate_ = 0, channels_ = 0;
};

}  // namespace media
