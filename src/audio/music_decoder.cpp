/*
 * Turns a compressed music file into 16-bit stereo on demand. Open picks one sound stream and
 * readies its codec. Read then hands out samples from pending_; when that runs empty, Step fetches
 * one packet and Decode passes its frames through the converter back into pending_. Three flags
 * steer this: drained_ says the codec has been emptied at the end of the file, ended_ stops Read,
 * and broken_ stops it for good, while Rewind clears the first two.
 */
#include "audio/music_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>

#include "core/log.h"
#include "core/text.h"

namespace {

constexpr const wchar_t* kTag = L"MUSIC";
constexpr std::size_t kTextCapacity = 1024;
// Consecutive packets that fail to decode before the stream counts as broken.
constexpr int kFailureLimit = 8;

void Warn(const std::string& name, const char* reason) {
  WriteLog(kTag, L"WARNING Unable to play music %ls: %ls", Widen(name, kTextCapacity).c_str(),
           Widen(reason, kTextCapacity).c_str());
}

}  // namespace

std::unique_ptr<MusicDecoder> MusicDecoder::Open(std::unique_ptr<media::ByteSource> source,
                                                 const std::string& name) {
  // What goes wrong is logged by us, once, naming the file; the library would write to
  // the terminal.
  av_log_set_level(AV_LOG_QUIET);
  std::string reason;
  std::unique_ptr<media::Demuxer> demuxer = media::Demuxer::Open(std::move(source), nullptr, &reason);
  if (!demuxer) {
    Warn(name, reason.c_str());
    return nullptr;
  }
  // Borrowed from the demuxer object, so it stays valid when the pointer to that object moves into
  // the decoder below.
  AVFormatContext* format = demuxer->format();
  // Only the sound streams are probed: a cover picture is never decoded.
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    if (format->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
      format->streams[i]->discard = AVDISCARD_ALL;
  }
  // A failed probe is let pass while there is at least one stream, since the codec may still open
  // from what the header gave.
  if (avformat_find_stream_info(format, nullptr) < 0 && format->nb_streams == 0) {
    Warn(name, "no stream found");
    return nullptr;
  }
  const int stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  const AVCodec* codec = nullptr;
  // With no sound stream the index is negative and codec and context stay null, so a missing
  // stream, an unknown codec and one that will not open all end in the same warning.
  if (stream >= 0) codec = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
  AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
  if (context) {
    context->thread_count = 1;
    if (avcodec_parameters_to_context(context, format->streams[stream]->codecpar) < 0 ||
        avcodec_open2(context, codec, nullptr) < 0)
      avcodec_free_context(&context);
  }
  if (!context) {
    Warn(name, "no sound stream decodes");
    return nullptr;
  }
  // A rate of 48000 is kept and one of 4000 becomes 44100; the converter is built on the result.
  const int rate = context->sample_rate >= kMinRate && context->sample_rate <= kMaxRate ? context->sample_rate
                                                                                        : kFallbackRate;
  std::unique_ptr<MusicDecoder> decoder(new MusicDecoder(std::move(demuxer), rate));
  // From here the decoder's destructor frees the context, also on the early return below.
  decoder->codec_ = context;
  decoder->stream_ = stream;
  decoder->name_ = name;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    if (static_cast<int>(i) != stream) format->streams[i]->discard = AVDISCARD_ALL;
  }
  decoder->packet_ = av_packet_alloc();
  decoder->frame_ = av_frame_alloc();
  if (!decoder->packet_ || !decoder->frame_) {
    Warn(name, "out of memory");
    return nullptr;
  }
  return decoder;
}

MusicDecoder::~MusicDecoder() {
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  avcodec_free_context(&codec_);
}

void MusicDecoder::Break(const char* reason) {
  if (!broken_) Warn(name_, reason);
  broken_ = true;
  ended_ = true;
  // Sound decoded but not yet read is dropped too, so the piece stops at the last samples handed
  // out.
  pending_.clear();
  pendingAt_ = 0;
}

std::size_t MusicDecoder::Read(std::size_t frames, std::vector<std::int16_t>* out) {
  std::size_t given = 0;
  while (given < frames && !ended_) {
    if (pendingAt_ == pending_.size()) {
      pending_.clear();
      pendingAt_ = 0;
      if (!Step()) {
        ended_ = true;
        break;
      }
      // A step can succeed and add nothing, as with a packet of another stream, so the loop looks
      // again.
      continue;
    }
    // pendingAt_ counts single samples, not frames. With 2304 samples pending and 1000 frames
    // asked, n is 1000 and pendingAt_ becomes 2000; the next Read takes the last 152 frames before
    // another packet is read.
    const std::size_t n = std::min((pending_.size() - pendingAt_) / media::kStereo, frames - given);
    out->insert(out->end(), pending_.begin() + static_cast<std::ptrdiff_t>(pendingAt_),
                pending_.begin() + static_cast<std::ptrdiff_t>(pendingAt_ + n * media::kStereo));
    pendingAt_ += n * media::kStereo;
    given += n;
  }
  return given;
}

bool MusicDecoder::Step() {
  if (drained_ || broken_) return false;
  if (av_read_frame(demuxer_->format(), packet_) < 0) {
    // The end (or a read that failed for good): what the decoder still holds comes out.
    Decode(nullptr);
    drained_ = true;
    // Drained samples must still be read, so the end is reported now only if there are none, else
    // by the next Step.
    return !pending_.empty();
  }
  if (packet_->stream_index == stream_) Decode(packet_);
  av_packet_unref(packet_);
  return !broken_;
}

void MusicDecoder::Decode(const AVPacket* packet) {
  if (avcodec_send_packet(codec_, packet) < 0 && packet) {
    if (++failures_ >= kFailureLimit) Break("the sound stream is broken");
    return;
  }
  for (;;) {
    const int r = avcodec_receive_frame(codec_, frame_);
    // The codec wants another packet, or is fully drained; neither counts as a failure.
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
    if (r < 0) {
      if (++failures_ >= kFailureLimit) Break("the sound stream is broken");
      break;
    }
    const bool converted = converter_.Convert(frame_, &pending_);
    av_frame_unref(frame_);
    if (converted) {
      // One good frame clears the count, which packets and frames share.
      failures_ = 0;
    } else if (++failures_ >= kFailureLimit) {
      Break("the sound stream is broken");
      break;
    }
  }
}

bool MusicDecoder::Rewind() {
  if (broken_) return false;
  AVFormatContext* format = demuxer_->format();
  const std::int64_t start =
      format->streams[stream_]->start_time != AV_NOPTS_VALUE ? format->streams[stream_]->start_time : 0;
  if (av_seek_frame(format, stream_, start, AVSEEK_FLAG_BACKWARD) < 0) {
    Break("the file cannot be wound back to loop");
    return false;
  }
  // A drained codec takes no packets until it is flushed, and one stopped midway still holds sound
  // from before the seek.
  avcodec_flush_buffers(codec_);
  pending_.clear();
  pendingAt_ = 0;
  drained_ = false;
  ended_ = false;
  failures_ = 0;
  return true;
}
