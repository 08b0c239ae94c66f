#include "video/media_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}
#include <libyuv/convert_argb.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "core/text.h"
#include "core/vfs.h"

namespace video {

namespace {

constexpr const wchar_t* kTag = L"VIDEO";
constexpr std::size_t kTextCapacity = 1024;
// Consecutive sound packets that fail before the sound is given up and the picture
// plays alone.
constexpr int kAudioFailureLimit = 8;
constexpr double kDefaultFrameSeconds = 1.0 / 25.0;
// libswscale's vector converters write whole blocks of pixels: every destination row
// starts on this boundary, and spare bytes follow the last one, or a small picture is
// written past its end.
constexpr int kScaleAlignment = 64;
constexpr std::size_t kScalePadding = 64;
// A picture converted row by row is put right by a whole one this often, whatever became
// of the target meanwhile.
constexpr int kWholeEvery = 25;

bool TooLarge(int width, int height) {
  return width > kMaxVideoSide || height > kMaxVideoSide;
}

void Refuse(const std::string& name, const std::string& reason) {
  WriteLog(kTag, L"WARNING cannot play %ls: %ls", Widen(name, kTextCapacity).c_str(),
           Widen(reason, kTextCapacity).c_str());
}

bool Sane(double seconds) {
  return std::isfinite(seconds) && seconds > 0.0 && seconds < 1e7;
}

}  // namespace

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
  std::unique_ptr<MediaFile> file(new MediaFile());
  file->frameWidth_ = frameWidth;
  file->frameHeight_ = frameHeight;
  if (!file->OpenStreams(std::move(source), name, cancel)) return nullptr;
  return file;
}

bool MediaFile::OpenStreams(std::unique_ptr<ByteSource> source, const std::string& name,
                            const std::atomic<bool>* cancel) {
  std::string reason;
  input_ = media::Demuxer::Open(std::move(source), cancel, &reason);
  if (!input_) {
    Refuse(name, reason);
    return false;
  }
  format_ = input_->format();
  media::LibraryErrors errors;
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
        audio_->sample_rate > 0 && audio_->sample_rate <= media::kMaxAudioRate ? audio_->sample_rate : 48000;
    converter_ = std::make_unique<media::StereoConverter>(audioRate_);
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
    if (read != AVERROR_EOF && read != AVERROR_EXIT) Damaged("reading it failed: " + media::ErrorText(read));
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
    Damaged(input_->io()->eof_reached ? "it ends inside a packet (the file is cut short)"
                                      : "a packet is damaged");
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
    Damaged("a picture does not decode: " + media::ErrorText(sent));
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
      if (input_->io()->eof_reached) {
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
    if (samples && converter_->Convert(frame_, samples)) {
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

}  // namespace video
