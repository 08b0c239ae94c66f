#include "video/media_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}
#include <libyuv/convert_argb.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/log.h"
#include "core/text.h"
#include "core/vfs.h"

namespace video {

namespace {

constexpr const wchar_t* kTag = L"VIDEO";
constexpr std::size_t kTextCapacity = 1024;
constexpr int kIoBufferBytes = 32 * 1024;
// Consecutive sound packets that fail before the sound is given up and the picture
// plays alone.
constexpr int kAudioFailureLimit = 8;
constexpr int kMaxAudioRate = 384000;
constexpr double kDefaultFrameSeconds = 1.0 / 25.0;
// One packet may decode into this much sound at most; more is a broken stream.
constexpr int kMaxSamplesPerPacket = 1 << 20;
// libswscale's vector converters write whole blocks of pixels: every destination row
// starts on this boundary, and spare bytes follow the last one, or a small picture is
// written past its end.
constexpr int kScaleAlignment = 64;
constexpr std::size_t kScalePadding = 64;
// A picture converted row by row is put right by a whole one this often, whatever became
// of the target meanwhile.
constexpr int kWholeEvery = 25;

class FileSource : public ByteSource {
 public:
  FileSource(std::FILE* file, std::int64_t size) : file_(file), size_(size) {}
  ~FileSource() override {
    if (Vfs* vfs = GetVfs()) {
      vfs->Close(file_);
    } else {
      std::fclose(file_);
    }
  }
  std::size_t Read(std::uint8_t* buffer, std::size_t size) override {
    const std::size_t got = std::fread(buffer, 1, size, file_);
    position_ += static_cast<std::int64_t>(got);
    return got;
  }
  bool SeekTo(std::int64_t position) override {
    if (position < 0 || position > size_ || std::fseek(file_, static_cast<long>(position), SEEK_SET) != 0)
      return false;
    position_ = position;
    return true;
  }
  std::int64_t Position() const override { return position_; }
  std::int64_t Size() const override { return size_; }

 private:
  std::FILE* file_;
  std::int64_t size_;
  std::int64_t position_ = 0;
};

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::size_t Read(std::uint8_t* buffer, std::size_t size) override {
    const std::size_t n = std::min(size, bytes_.size() - position_);
    if (n > 0) std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
  }
  bool SeekTo(std::int64_t position) override {
    if (position < 0 || static_cast<std::uint64_t>(position) > bytes_.size()) return false;
    position_ = static_cast<std::size_t>(position);
    return true;
  }
  std::int64_t Position() const override { return static_cast<std::int64_t>(position_); }
  std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

int ReadPacket(void* opaque, std::uint8_t* buffer, int size) {
  auto* source = static_cast<ByteSource*>(opaque);
  if (size <= 0) return 0;
  const std::size_t got = source->Read(buffer, static_cast<std::size_t>(size));
  return got == 0 ? AVERROR_EOF : static_cast<int>(got);
}

std::int64_t SeekSource(void* opaque, std::int64_t offset, int whence) {
  auto* source = static_cast<ByteSource*>(opaque);
  if (whence & AVSEEK_SIZE) return source->Size();
  whence &= ~AVSEEK_FORCE;
  std::int64_t base = 0;
  if (whence == SEEK_CUR) {
    base = source->Position();
  } else if (whence == SEEK_END) {
    base = source->Size();
  } else if (whence != SEEK_SET) {
    return AVERROR(EINVAL);
  }
  if (offset > 0 && base > INT64_MAX - offset) return AVERROR(EINVAL);
  const std::int64_t target = base + offset;
  return source->SeekTo(target) ? target : AVERROR(EINVAL);
}

int Interrupted(void* opaque) {
  const auto* cancel = static_cast<const std::atomic<bool>*>(opaque);
  return cancel && cancel->load(std::memory_order_relaxed) ? 1 : 0;
}

// A demuxer that would open further files or addresses (playlists, references) is
// refused them: the intro is the one file it was given.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
  return AVERROR(EPERM);
}

// A demuxer believes the sizes a header declares and allocates them before reading: a
// 6 KB WAVE file whose tag list claims 2 GB took 1.6 GB. No block the library needs for
// pictures up to kMaxVideoSide comes near this bound.
constexpr std::size_t kMaxLibraryBlockBytes = 256u << 20;

bool TooLarge(int width, int height) {
  return width > kMaxVideoSide || height > kMaxVideoSide;
}

void Refuse(const std::string& name, const std::string& reason) {
  WriteLog(kTag, L"WARNING cannot play %ls: %ls", Widen(name, kTextCapacity).c_str(),
           Widen(reason, kTextCapacity).c_str());
}

// What the library said went wrong while this thread opens a file: its own words are the
// reason ("moov atom not found"), its error codes only a category.
thread_local std::string* tLibraryError = nullptr;

void KeepLibraryError(void* context, int level, const char* format, va_list args) {
  if (tLibraryError && tLibraryError->empty() && level <= AV_LOG_ERROR) {
    va_list copy;
    va_copy(copy, args);
    char text[256];
    std::vsnprintf(text, sizeof text, format, copy);
    va_end(copy);
    std::string said(text);
    while (!said.empty() && (said.back() == '\n' || said.back() == ' ' || said.back() == '.'))
      said.pop_back();
    *tLibraryError = said;
  }
  av_log_default_callback(context, level, format, args);
}

// Collects the library's first error while it lives.
class LibraryErrors {
 public:
  LibraryErrors() {
    static std::once_flag installed;
    std::call_once(installed, [] { av_log_set_callback(&KeepLibraryError); });
    tLibraryError = &said_;
  }
  ~LibraryErrors() { tLibraryError = nullptr; }
  LibraryErrors(const LibraryErrors&) = delete;
  LibraryErrors& operator=(const LibraryErrors&) = delete;

  // The library's words, else the code's.
  std::string Reason(int code) const {
    if (!said_.empty()) return said_;
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
  }

 private:
  std::string said_;
};

std::string ErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

bool Sane(double seconds) {
  return std::isfinite(seconds) && seconds > 0.0 && seconds < 1e7;
}

}  // namespace

std::unique_ptr<ByteSource> OpenFileSource(const std::string& name) {
  Vfs* vfs = GetVfs();
  std::FILE* file = vfs ? vfs->Open(name, "rb") : std::fopen(name.c_str(), "rb");
  if (!file) return nullptr;
  std::int64_t size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
    if (vfs) {
      vfs->Close(file);
    } else {
      std::fclose(file);
    }
    return nullptr;
  }
  return std::make_unique<FileSource>(file, size);
}

std::unique_ptr<ByteSource> OpenMemorySource(std::span<const std::uint8_t> bytes) {
  return std::make_unique<MemorySource>(bytes);
}

std::unique_ptr<MediaFile> MediaFile::Open(std::unique_ptr<ByteSource> source, const std::string& name,
                                           int frameWidth, int frameHeight, const std::atomic<bool>* cancel) {
  if (!source) {
    Refuse(name, "the file cannot be opened");
    return nullptr;
  }
  if (frameWidth <= 0 || frameHeight <= 0 || TooLarge(frameWidth, frameHeight)) {
    Refuse(name, "no frame size");
    return nullptr;
  }
  if (source->Size() == 0) {
    Refuse(name, "the file is empty");
    return nullptr;
  }
  av_max_alloc(kMaxLibraryBlockBytes);
  std::unique_ptr<MediaFile> file(new MediaFile());
  file->source_ = std::move(source);
  file->cancel_ = cancel;
  file->frameWidth_ = frameWidth;
  file->frameHeight_ = frameHeight;
  if (!file->OpenStreams(name)) return nullptr;
  return file;
}

bool MediaFile::OpenStreams(const std::string& name) {
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferBytes));
  if (!buffer) return false;
  io_ = avio_alloc_context(buffer, kIoBufferBytes, 0, source_.get(), &ReadPacket, nullptr, &SeekSource);
  if (!io_) {
    av_free(buffer);
    Refuse(name, "out of memory");
    return false;
  }
  format_ = avformat_alloc_context();
  if (!format_) {
    Refuse(name, "out of memory");
    return false;
  }
  format_->pb = io_;
  format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  format_->interrupt_callback.callback = &Interrupted;
  format_->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(cancel_);
  format_->io_open = &RefuseNestedOpen;
  LibraryErrors errors;
  // No file name: the demuxer is chosen by the bytes, never by a name pattern.
  const AVInputFormat* demuxer = nullptr;
  if (av_probe_input_buffer2(io_, &demuxer, "", nullptr, 0, 0) < 0 || !demuxer) {
    Refuse(name, "no demuxer reads it");
    avformat_free_context(format_);
    format_ = nullptr;
    return false;
  }
  if (const int opened = avformat_open_input(&format_, "", demuxer, nullptr); opened < 0) {
    Refuse(name, std::string(demuxer->long_name ? demuxer->long_name : demuxer->name) + ": " +
                     errors.Reason(opened));
    return false;  // format_ was freed and nulled
  }
  for (unsigned i = 0; i < format_->nb_streams; ++i) {
    const AVCodecParameters* p = format_->streams[i]->codecpar;
    if (p->codec_type == AVMEDIA_TYPE_VIDEO && TooLarge(p->width, p->height)) {
      Refuse(name, "the picture is larger than 4096 x 4096");
      return false;
    }
  }
  // The probe decodes a few frames: it must meet the same size limit.
  const unsigned probed = format_->nb_streams;
  std::vector<AVDictionary*> options(probed, nullptr);
  for (AVDictionary*& o : options)
    av_dict_set_int(&o, "max_pixels", static_cast<std::int64_t>(kMaxVideoSide) * kMaxVideoSide, 0);
  const int found = avformat_find_stream_info(format_, probed ? options.data() : nullptr);
  for (AVDictionary*& o : options) av_dict_free(&o);
  if (found < 0 && format_->nb_streams == 0) {
    Refuse(name, "no stream found: " + errors.Reason(found));
    return false;
  }

  videoStream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  audioStream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (videoStream_ >= 0) {
    const AVCodecParameters* p = format_->streams[videoStream_]->codecpar;
    if (TooLarge(p->width, p->height)) {
      Refuse(name, "the picture is larger than 4096 x 4096");
      return false;
    }
  }
  auto openDecoder = [&](int stream) -> AVCodecContext* {
    if (stream < 0) return nullptr;
    const AVCodecParameters* p = format_->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(p->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    if (!c) return nullptr;
    c->max_pixels = static_cast<std::int64_t>(kMaxVideoSide) * kMaxVideoSide;
    c->thread_count = 1;
    if (avcodec_parameters_to_context(c, p) < 0 || avcodec_open2(c, codec, nullptr) < 0) {
      avcodec_free_context(&c);
      return nullptr;
    }
    return c;
  };
  video_ = openDecoder(videoStream_);
  if (!video_) videoStream_ = -1;
  audio_ = openDecoder(audioStream_);
  if (audio_) {
    audioRate_ =
        audio_->sample_rate > 0 && audio_->sample_rate <= kMaxAudioRate ? audio_->sample_rate : 48000;
  } else {
    audioStream_ = -1;
  }
  if (!video_ && !audio_) {
    Refuse(name, "no stream decodes");
    return false;
  }
  if (format_->duration != AV_NOPTS_VALUE) {
    const double seconds = static_cast<double>(format_->duration) / AV_TIME_BASE;
    if (Sane(seconds)) duration_ = seconds;
  }
  if (format_->start_time != AV_NOPTS_VALUE) {
    const double seconds = static_cast<double>(format_->start_time) / AV_TIME_BASE;
    if (std::isfinite(seconds) && std::fabs(seconds) < 1e7) startTime_ = seconds;
  }
  packet_ = av_packet_alloc();
  frame_ = av_frame_alloc();
  if (!packet_ || !frame_) {
    Refuse(name, "out of memory");
    return false;
  }
  return true;
}

MediaFile::~MediaFile() {
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  avcodec_free_context(&video_);
  avcodec_free_context(&audio_);
  sws_freeContext(scaler_);
  swr_free(&resampler_);
  avformat_close_input(&format_);
  if (io_) {
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
}

void MediaFile::DropAudio() {
  avcodec_free_context(&audio_);
  audioStream_ = -1;
}

void MediaFile::GiveUpSound() {
  Damaged("the sound does not decode (the picture plays alone)");
  DropAudio();
}

void MediaFile::Damaged(std::string reason) {
  if (damage_.empty()) damage_ = std::move(reason);
}

double MediaFile::Seconds(std::int64_t pts, int streamIndex) const {
  const AVRational base = format_->streams[streamIndex]->time_base;
  if (base.num <= 0 || base.den <= 0) return 0.0;
  const double seconds = static_cast<double>(pts) * av_q2d(base) - startTime_;
  return std::isfinite(seconds) ? seconds : 0.0;
}

bool MediaFile::Step(std::vector<VideoFrame>* frames, std::vector<std::int16_t>* samples, bool convert) {
  if (drained_) return false;
  if (const int read = av_read_frame(format_, packet_); read < 0) {
    if (read != AVERROR_EOF && read != AVERROR_EXIT) Damaged("reading it failed: " + ErrorText(read));
    // The end (or a read that failed for good): what the decoders still hold comes out.
    if (video_) DecodeVideo(nullptr, frames, convert);
    if (audio_) DecodeAudio(nullptr, samples);
    if (audio_ && !audioDecoded_ && video_) Damaged("the sound does not decode (the picture plays alone)");
    drained_ = true;
    return true;
  }
  const bool ours =
      (packet_->stream_index == videoStream_ && video_) || (packet_->stream_index == audioStream_ && audio_);
  if (ours && (packet_->flags & AV_PKT_FLAG_CORRUPT)) {
    // A packet the demuxer could not read whole: at the end of the bytes, the file was cut.
    Damaged(io_->eof_reached ? "it ends inside a packet (the file is cut short)" : "a packet is damaged");
  }
  if (packet_->stream_index == videoStream_ && video_) {
    DecodeVideo(packet_, frames, convert);
  } else if (packet_->stream_index == audioStream_ && audio_) {
    DecodeAudio(packet_, samples);
  }
  av_packet_unref(packet_);
  return true;
}

void PictureRelease::operator()(AVFrame* picture) const {
  av_frame_free(&picture);
}

void MediaFile::DecodeVideo(const AVPacket* packet, std::vector<VideoFrame>* frames, bool keep) {
  // A packet the decoder refuses is skipped; the next key frame picks up again.
  if (const int sent = avcodec_send_packet(video_, packet); sent < 0 && packet) {
    Damaged("a picture does not decode: " + ErrorText(sent));
    return;
  }
  const AVStream* stream = format_->streams[videoStream_];
  double frameSeconds = kDefaultFrameSeconds;
  if (stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0) {
    const double rate = av_q2d(stream->avg_frame_rate);
    if (rate > 0.5 && rate < 1000.0) frameSeconds = 1.0 / rate;
  }
  while (avcodec_receive_frame(video_, frame_) == 0) {
    if (frame_->width <= 0 || frame_->height <= 0 || TooLarge(frame_->width, frame_->height)) {
      av_frame_unref(frame_);
      continue;
    }
    double seconds = nextVideoSeconds_;
    if (frame_->best_effort_timestamp != AV_NOPTS_VALUE)
      seconds = Seconds(frame_->best_effort_timestamp, videoStream_);
    if (frame_->decode_error_flags != 0 || (frame_->flags & AV_FRAME_FLAG_CORRUPT)) {
      // Decoded once every byte was read: the last pictures, which a cut leaves half there.
      if (io_->eof_reached) {
        Damaged("it ends inside a picture (the file is cut short)");
      } else {
        char at[64];
        std::snprintf(at, sizeof at, "the picture at %.2f s is damaged", seconds);
        Damaged(at);
      }
    }
    nextVideoSeconds_ = seconds + frameSeconds;
    if (keep && frames && frame_->format >= 0) {
      VideoFrame out;
      out.seconds = seconds;
      out.picture.reset(av_frame_alloc());
      if (out.picture) {
        av_frame_move_ref(out.picture.get(), frame_);
        frames->push_back(std::move(out));
      }
    }
    av_frame_unref(frame_);
  }
}

void MediaFile::DecodeAudio(const AVPacket* packet, std::vector<std::int16_t>* samples) {
  if (avcodec_send_packet(audio_, packet) < 0 && packet) {
    if (++audioFailures_ >= kAudioFailureLimit && video_) GiveUpSound();
    return;
  }
  while (audio_) {
    const int r = avcodec_receive_frame(audio_, frame_);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
    if (r < 0) {
      if (++audioFailures_ >= kAudioFailureLimit && video_) GiveUpSound();
      break;
    }
    if (!audioDecoded_) {
      audioDecoded_ = true;
      if (frame_->best_effort_timestamp != AV_NOPTS_VALUE)
        audioStart_ = std::max(0.0, Seconds(frame_->best_effort_timestamp, audioStream_));
    }
    if (samples && Resample(frame_, samples)) {
      audioFailures_ = 0;
    } else if (++audioFailures_ >= kAudioFailureLimit && video_) {
      av_frame_unref(frame_);
      GiveUpSound();
      break;
    }
    av_frame_unref(frame_);
  }
}

namespace {

// Rows y and y + 1 (which share their colour row) are the same in both pictures.
bool SameRowPair(const AVFrame& a, const AVFrame& b, int y) {
  const auto same = [&](int plane, int row, int bytes) {
    return std::memcmp(a.data[plane] + static_cast<std::ptrdiff_t>(row) * a.linesize[plane],
                       b.data[plane] + static_cast<std::ptrdiff_t>(row) * b.linesize[plane],
                       static_cast<std::size_t>(bytes)) == 0;
  };
  const int chroma = (a.width + 1) / 2;
  return same(1, y / 2, chroma) && same(2, y / 2, chroma) && same(0, y, a.width) &&
         (y + 1 >= a.height || same(0, y + 1, a.width));
}

}  // namespace

bool MediaFile::ConvertInto(const VideoFrame& picture, std::uint8_t* pixels, int pitch,
                            const VideoFrame* shown) {
  const AVFrame* frame = picture.picture.get();
  if (!frame || frame->format < 0 || !pixels || pitch < frameWidth_ * 4) return false;
  double sar = 1.0;
  if (frame->sample_aspect_ratio.num > 0 && frame->sample_aspect_ratio.den > 0) {
    sar = std::clamp(av_q2d(frame->sample_aspect_ratio), 0.1, 10.0);
  }
  const double aspect = frame->width * sar / frame->height;
  int width = frameWidth_;
  int height = static_cast<int>(std::lround(frameWidth_ / aspect));
  if (height > frameHeight_) {
    height = frameHeight_;
    width = static_cast<int>(std::lround(frameHeight_ * aspect));
  }
  width = std::clamp(width, 1, frameWidth_);
  height = std::clamp(height, 1, frameHeight_);
  const int x = (frameWidth_ - width) / 2;
  const int y = (frameHeight_ - height) / 2;
  const auto row = [&](int r) {
    return pixels + static_cast<std::size_t>(r) * static_cast<std::size_t>(pitch);
  };
  std::uint8_t* const first = row(y) + static_cast<std::size_t>(x) * 4;
  const bool unscaled =
      frame->format == AV_PIX_FMT_YUV420P && frame->width == width && frame->height == height;
  const AVFrame* before = shown ? shown->picture.get() : nullptr;
  if (unscaled && before && before != frame && before->format == frame->format &&
      before->width == frame->width && before->height == frame->height &&
      av_cmp_q(before->sample_aspect_ratio, frame->sample_aspect_ratio) == 0 && ++sinceWhole_ < kWholeEvery) {
    // The bars and the rows the pictures share are there already (a still title, say):
    // only runs of rows that changed are converted.
    for (int r = 0; r < height;) {
      if (SameRowPair(*frame, *before, r)) {
        r += 2;
        continue;
      }
      int end = r + 2;
      while (end < height && !SameRowPair(*frame, *before, end)) end += 2;
      end = std::min(end, height);
      const int c = r / 2;
      if (libyuv::I420ToARGB(
              frame->data[0] + static_cast<std::ptrdiff_t>(r) * frame->linesize[0], frame->linesize[0],
              frame->data[1] + static_cast<std::ptrdiff_t>(c) * frame->linesize[1], frame->linesize[1],
              frame->data[2] + static_cast<std::ptrdiff_t>(c) * frame->linesize[2], frame->linesize[2],
              first + static_cast<std::ptrdiff_t>(r) * pitch, pitch, width, end - r) != 0)
        return false;
      r = end;
    }
    return true;
  }
  sinceWhole_ = 0;
  // The bars: what lies outside the picture is black whatever the target held before.
  for (int r = 0; r < frameHeight_; ++r) {
    if (r < y || r >= y + height) {
      std::memset(row(r), 0, static_cast<std::size_t>(frameWidth_) * 4);
    } else if (width != frameWidth_) {
      std::memset(row(r), 0, static_cast<std::size_t>(x) * 4);
      std::memset(row(r) + static_cast<std::size_t>(x + width) * 4, 0,
                  static_cast<std::size_t>(frameWidth_ - x - width) * 4);
    }
  }
  if (unscaled) {
    // A picture shown at its own size (the intro) needs no scaling: libyuv's converter
    // writes any row start and width exactly, straight into the target, at about twice
    // libswscale's speed (whose direct path wants 64-byte rows, which a surface SDL aligns
    // to 32 bytes never has). Its ARGB is the window's word; BT.601 limited range, as
    // libswscale's default gives.
    return libyuv::I420ToARGB(frame->data[0], frame->linesize[0], frame->data[1], frame->linesize[1],
                              frame->data[2], frame->linesize[2], first, pitch, width, height) == 0;
  }
  // The window's words with alpha set rather than left out: for RGB32 libswscale has a
  // vector converter from planar YUV at the same size, for 0RGB32 only its slow path.
  scaler_ =
      sws_getCachedContext(scaler_, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                           width, height, AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!scaler_) return false;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  // Rows of whole blocks on block boundaries (a full-frame picture in the window's
  // surface) take the scaler's output straight; any other would spill into the bars or
  // past the last row, so it is scaled into a buffer of the library's layout and copied.
  if (rowBytes % kScaleAlignment == 0 && pitch % kScaleAlignment == 0 &&
      reinterpret_cast<std::uintptr_t>(first) % kScaleAlignment == 0) {
    std::uint8_t* dst[4] = {first, nullptr, nullptr, nullptr};
    const int dstStride[4] = {pitch, 0, 0, 0};
    return sws_scale(scaler_, frame->data, frame->linesize, 0, frame->height, dst, dstStride) > 0;
  }
  const int stride = FFALIGN(width * 4, kScaleAlignment);
  const std::size_t scaledBytes =
      static_cast<std::size_t>(stride) * static_cast<std::size_t>(height) + kScalePadding;
  if (scaledBytes_ < scaledBytes) {
    scaled_.reset(static_cast<std::uint8_t*>(av_malloc(scaledBytes)));
    scaledBytes_ = scaled_ ? scaledBytes : 0;
    if (!scaled_) return false;
  }
  std::uint8_t* dst[4] = {scaled_.get(), nullptr, nullptr, nullptr};
  const int dstStride[4] = {stride, 0, 0, 0};
  if (sws_scale(scaler_, frame->data, frame->linesize, 0, frame->height, dst, dstStride) <= 0) return false;
  for (int r = 0; r < height; ++r)
    std::memcpy(row(y + r) + static_cast<std::size_t>(x) * 4,
                scaled_.get() + static_cast<std::size_t>(r) * stride, rowBytes);
  return true;
}

void MediaFile::AvFree::operator()(std::uint8_t* p) const {
  av_free(p);
}

bool MediaFile::Resample(const AVFrame* frame, std::vector<std::int16_t>* samples) {
  const int channels = frame->ch_layout.nb_channels;
  if (channels <= 0 || frame->sample_rate <= 0 || frame->sample_rate > kMaxAudioRate ||
      frame->nb_samples <= 0 || frame->nb_samples > kMaxSamplesPerPacket || frame->format < 0)
    return false;
  if (!resampler_ || resamplerFormat_ != frame->format || resamplerRate_ != frame->sample_rate ||
      resamplerChannels_ != channels) {
    swr_free(&resampler_);
    AVChannelLayout in{};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
      av_channel_layout_default(&in, channels);
    } else if (av_channel_layout_copy(&in, &frame->ch_layout) < 0) {
      return false;
    }
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    const int made =
        swr_alloc_set_opts2(&resampler_, &stereo, AV_SAMPLE_FMT_S16, audioRate_, &in,
                            static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    if (made < 0 || swr_init(resampler_) < 0) {
      swr_free(&resampler_);
      return false;
    }
    resamplerFormat_ = frame->format;
    resamplerRate_ = frame->sample_rate;
    resamplerChannels_ = channels;
  }
  const int room = swr_get_out_samples(resampler_, frame->nb_samples);
  if (room <= 0 || room > kMaxSamplesPerPacket) return false;
  const std::size_t old = samples->size();
  samples->resize(old + static_cast<std::size_t>(room) * kAudioChannels);
  auto* out = reinterpret_cast<std::uint8_t*>(samples->data() + old);
  const int got = swr_convert(resampler_, &out, room, const_cast<const std::uint8_t**>(frame->extended_data),
                              frame->nb_samples);
  samples->resize(old + static_cast<std::size_t>(std::max(got, 0)) * kAudioChannels);
  return got >= 0;
}

}  // namespace video
