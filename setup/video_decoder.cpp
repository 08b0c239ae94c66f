#include "video_decoder.h"

#include <QFile>
#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {

// Anything more on one frame is a broken or hostile file.
constexpr int kMaxDimension = 8192;
// Demuxers allocate what a header declares before reading it (a 6 KB WAVE file claiming
// a 2 GB tag list took 1.6 GB); no block a picture of kMaxDimension needs comes near this.
constexpr std::size_t kMaxLibraryBlockBytes = 256u << 20;
// Packets of other streams or undecodable ones skipped in a row before giving up.
constexpr int kMaxSkippedPackets = 10000;
// Sound the window has not taken yet beyond this is dropped rather than kept.
constexpr int kMaxPendingAudioSeconds = 10;
constexpr int kMaxSampleRate = 192000;
// libswscale's vector converters write whole blocks of pixels: every destination row
// starts on this boundary, and spare bytes follow the last one, or a small frame is
// written past its end.
constexpr int kScaleAlignment = 64;
constexpr int kScalePadding = 64;

}  // namespace

VideoDecoder::~VideoDecoder() {
  Close();
}

void VideoDecoder::Close() {
  swr_free(&resampler_);
  av_channel_layout_uninit(&resamplerLayout_);
  resamplerFormat_ = -1;
  resamplerRate_ = 0;
  av_frame_free(&audioFrame_);
  avcodec_free_context(&audioCodec_);
  audioStream_ = -1;
  audioRate_ = 0;
  audio_.clear();
  sws_freeContext(scaler_);
  scaler_ = nullptr;
  av_packet_free(&packet_);
  av_frame_free(&frame_);
  avcodec_free_context(&codec_);
  avformat_close_input(&format_);
  stream_ = -1;
  length_ = 0.0;
  lastSeconds_ = 0.0;
  draining_ = false;
}

bool VideoDecoder::Open(const QString& path) {
  Close();
  av_log_set_level(AV_LOG_QUIET);
  av_max_alloc(kMaxLibraryBlockBytes);
  const QByteArray name = QFile::encodeName(path);
  if (avformat_open_input(&format_, name.constData(), nullptr, nullptr) < 0) return false;
  const AVCodec* decoder = nullptr;
  if (avformat_find_stream_info(format_, nullptr) < 0 ||
      (stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0)) < 0 || !decoder) {
    Close();
    return false;
  }
  const AVStream* stream = format_->streams[stream_];
  codec_ = avcodec_alloc_context3(decoder);
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (!codec_ || !frame_ || !packet_ || avcodec_parameters_to_context(codec_, stream->codecpar) < 0 ||
      avcodec_open2(codec_, decoder, nullptr) < 0) {
    Close();
    return false;
  }
  timeBase_ = av_q2d(stream->time_base);
  if (stream->duration > 0)
    length_ = double(stream->duration) * timeBase_;
  else if (format_->duration > 0)
    length_ = double(format_->duration) / AV_TIME_BASE;
  const AVRational rate = av_guess_frame_rate(format_, const_cast<AVStream*>(stream), nullptr);
  if (rate.num > 0 && rate.den > 0) frameStep_ = av_q2d(av_inv_q(rate));
  OpenAudio();
  return true;
}

void VideoDecoder::OpenAudio() {
  const AVCodec* decoder = nullptr;
  const int index = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, stream_, &decoder, 0);
  if (index < 0 || !decoder) return;
  audioCodec_ = avcodec_alloc_context3(decoder);
  audioFrame_ = av_frame_alloc();
  bool ok = audioCodec_ && audioFrame_ &&
            avcodec_parameters_to_context(audioCodec_, format_->streams[index]->codecpar) >= 0 &&
            avcodec_open2(audioCodec_, decoder, nullptr) >= 0 && audioCodec_->sample_rate > 0 &&
            audioCodec_->sample_rate <= kMaxSampleRate;
  if (ok) {
    // The sound device is opened at the stream's first rate; later changes are resampled to it.
    audioRate_ = audioCodec_->sample_rate;
    ok = ConfigureResampler(audioCodec_->ch_layout, audioCodec_->sample_fmt, audioCodec_->sample_rate);
  }
  if (!ok) {
    // The picture plays on without sound.
    swr_free(&resampler_);
    av_frame_free(&audioFrame_);
    avcodec_free_context(&audioCodec_);
    audioRate_ = 0;
    return;
  }
  audioStream_ = index;
}

bool VideoDecoder::ConfigureResampler(const AVChannelLayout& layout, int sampleFormat, int sampleRate) {
  swr_free(&resampler_);
  av_channel_layout_uninit(&resamplerLayout_);
  resamplerFormat_ = -1;
  resamplerRate_ = 0;
  if (sampleRate <= 0 || sampleRate > kMaxSampleRate ||
      av_channel_layout_copy(&resamplerLayout_, &layout) < 0)
    return false;
  resamplerFormat_ = sampleFormat;
  resamplerRate_ = sampleRate;
  AVChannelLayout stereo;
  av_channel_layout_default(&stereo, kAudioChannels);
  const bool ok = swr_alloc_set_opts2(&resampler_, &stereo, AV_SAMPLE_FMT_S16, audioRate_, &resamplerLayout_,
                                      AVSampleFormat(sampleFormat), sampleRate, 0, nullptr) >= 0 &&
                  swr_init(resampler_) >= 0;
  av_channel_layout_uninit(&stereo);
  if (!ok) {
    // The next frame tries again rather than meeting a half-set-up resampler.
    swr_free(&resampler_);
    resamplerFormat_ = -1;
    resamplerRate_ = 0;
  }
  return ok;
}

void VideoDecoder::DecodeAudio(const AVPacket* packet) {
  if (avcodec_send_packet(audioCodec_, packet) < 0) return;
  const qsizetype maxBytes = qsizetype(kMaxPendingAudioSeconds) * audioRate_ * kAudioChannels * 2;
  while (avcodec_receive_frame(audioCodec_, audioFrame_) >= 0) {
    // A stream may change its sample format, rate or channels on the way; samples fed
    // to a resampler set up for other ones would be read past their planes.
    if (audioFrame_->format != resamplerFormat_ || audioFrame_->sample_rate != resamplerRate_ ||
        av_channel_layout_compare(&audioFrame_->ch_layout, &resamplerLayout_) != 0) {
      if (!ConfigureResampler(audioFrame_->ch_layout, audioFrame_->format, audioFrame_->sample_rate)) {
        av_frame_unref(audioFrame_);
        continue;
      }
    }
    const int capacity = swr_get_out_samples(resampler_, audioFrame_->nb_samples);
    if (capacity > 0 && audio_.size() < maxBytes) {
      const qsizetype start = audio_.size();
      audio_.resize(start + qsizetype(capacity) * kAudioChannels * 2);
      uint8_t* out = reinterpret_cast<uint8_t*>(audio_.data() + start);
      const int converted =
          swr_convert(resampler_, &out, capacity, const_cast<const uint8_t**>(audioFrame_->extended_data),
                      audioFrame_->nb_samples);
      audio_.resize(start + qsizetype(std::max(converted, 0)) * kAudioChannels * 2);
    }
    av_frame_unref(audioFrame_);
  }
}

QByteArray VideoDecoder::TakeAudio() {
  QByteArray taken;
  taken.swap(audio_);
  return taken;
}

bool VideoDecoder::Receive(QImage* image, double* seconds) {
  if (avcodec_receive_frame(codec_, frame_) < 0) return false;
  const int w = frame_->width;
  const int h = frame_->height;
  if (w <= 0 || h <= 0 || w > kMaxDimension || h > kMaxDimension) {
    av_frame_unref(frame_);
    return false;
  }
  scaler_ = sws_getCachedContext(scaler_, w, h, AVPixelFormat(frame_->format), w, h, AV_PIX_FMT_RGB32,
                                 SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!scaler_) {
    av_frame_unref(frame_);
    return false;
  }
  const int stride = FFALIGN(w * 4, kScaleAlignment);
  auto* pixels = static_cast<uint8_t*>(av_malloc(std::size_t(stride) * std::size_t(h) + kScalePadding));
  if (!pixels) {
    av_frame_unref(frame_);
    return false;
  }
  // The picture owns its padded buffer and frees it with the last copy.
  QImage out(
      pixels, w, h, stride, QImage::Format_RGB32, [](void* p) { av_free(p); }, pixels);
  uint8_t* planes[4] = {pixels, nullptr, nullptr, nullptr};
  int strides[4] = {stride, 0, 0, 0};
  sws_scale(scaler_, frame_->data, frame_->linesize, 0, h, planes, strides);
  const int64_t pts = frame_->best_effort_timestamp;
  // In doubles: a hostile file's stamps are any 64-bit values and their difference
  // would overflow.
  const double start = double(std::max<int64_t>(format_->streams[stream_]->start_time, 0));
  lastSeconds_ = pts != AV_NOPTS_VALUE ? (double(pts) - start) * timeBase_ : lastSeconds_ + frameStep_;
  av_frame_unref(frame_);
  *image = std::move(out);
  *seconds = lastSeconds_;
  return true;
}

bool VideoDecoder::NextFrame(QImage* image, double* seconds) {
  if (!IsOpen()) return false;
  for (int skipped = 0; skipped < kMaxSkippedPackets; ++skipped) {
    if (Receive(image, seconds)) return true;
    if (draining_) return false;
    const int read = av_read_frame(format_, packet_);
    if (read < 0) {
      // The end: flush what the decoder still holds.
      draining_ = true;
      avcodec_send_packet(codec_, nullptr);
      continue;
    }
    if (packet_->stream_index == stream_)
      avcodec_send_packet(codec_, packet_);
    else if (packet_->stream_index == audioStream_)
      DecodeAudio(packet_);
    av_packet_unref(packet_);
  }
  return false;
}
