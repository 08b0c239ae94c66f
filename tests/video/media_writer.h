// Small video and sound files written with FFmpeg's own libraries: a plain-coloured
// MPEG-1 picture, a sine tone, and the broken variants the player must survive
// (sound packets of junk, a picture stream that only declares a size).
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace qmtest {

// Turns a recipe into a short media file: one Write call opens the container, adds an encoder or a
// raw stream for what the recipe asks, interleaves the packets by time, then flushes and writes
// the trailer. The streams have to exist before the header is written, since the header describes
// them. One frame and one packet are reused for the whole run, so a step must leave them empty for
// the next. Junk bytes come from a fixed seed, which makes them the same on each run.
struct MediaRecipe {
  std::string muxer = "mpeg";
  int width = 0, height = 0;  // 0: no picture
  double videoSeconds = 0.0;
  std::array<std::uint8_t, 3> colour{40, 200, 60};
  int audioRate = 0;  // 0: no sound
  double audioSeconds = 0.0;
  double toneHz = 440.0;
  bool junkAudio = false;                     // the sound's packets are random bytes
  int declaredWidth = 0, declaredHeight = 0;  // a picture stream of junk that says this size
  // Fills picture i (YUV 4:2:0 of the recipe's size) instead of the plain colour.
  std::function<void(int index, AVFrame* frame)> paint;
};

// Also the video time base, so a picture's pts is simply its index: picture 5 is shown at 5/25 =
// 0.2 s.
constexpr int kTestFps = 25;

// A file that cannot be opened gives an empty vector, not an error.
inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces what the file held; an empty vector leaves a file of zero length. The temporary stream
// closes at the end of the statement, so the bytes can be read back at once.
inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Good for one file: Write allocates into the members and only the destructor frees them. The
// streams belong to out_ and are not freed on their own.
class MediaWriter {
 public:
  // Runs after a Write that stopped half-way too, so members may still be null, which FFmpeg's
  // free functions accept. The file is closed through out_->pb, so that must come before out_
  // itself is freed.
  ~MediaWriter() {
    avcodec_free_context(&video_);
    avcodec_free_context(&audio_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    if (out_) {
      if (out_->pb) avio_closep(&out_->pb);
      avformat_free_context(out_);
    }
  }

  // Stops at the first failure and returns false, which may leave a partial file behind.
  bool Write(const std::string& path, const MediaRecipe& recipe) {
    recipe_ = recipe;
    // The muxer's name decides the container and the path's extension does not, so a recipe can
    // put MPEG into a file called intro.wav.
    if (avformat_alloc_output_context2(&out_, nullptr, recipe.muxer.c_str(), path.c_str()) < 0) return false;
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (recipe.width > 0 && !OpenVideo()) return false;
    if (recipe.declaredWidth > 0 && !AddRawStream(AVMEDIA_TYPE_VIDEO, &junkVideo_)) return false;
    if (recipe.audioRate > 0 && !recipe.junkAudio && !OpenAudio()) return false;
    if (recipe.audioRate > 0 && recipe.junkAudio && !AddRawStream(AVMEDIA_TYPE_AUDIO, &junkAudioStream_))
      return false;
    if (avio_open(&out_->pb, path.c_str(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(out_, nullptr) < 0)
      return false;
    const int videoFrames = static_cast<int>(std::lround(recipe.videoSeconds * kTestFps));
    // Counted in samples per channel: 2 s at 44100 Hz is 88200.
    const int audioFrames =
        recipe.audioRate > 0 ? static_cast<int>(recipe.audioSeconds * recipe.audioRate) : 0;
    int v = 0, a = 0, junk = 0;
    const int junkFrames = recipe.declaredWidth > 0 ? 3 : 0;
    bool ok = true;
    // Writes whichever stream's next item is earliest; a finished stream gets the time 1e9 and is
    // not chosen while another has work. With sound at 44100 Hz in blocks of 1152, picture 0 is
    // followed by the blocks at 0 and 0.026 s, then by picture 1 at 0.04 s.
    while (ok && (v < videoFrames || a < audioFrames || junk < junkFrames)) {
      const double vt = v < videoFrames ? static_cast<double>(v) / kTestFps : 1e9;
      const double at = a < audioFrames ? static_cast<double>(a) / recipe.audioRate : 1e9;
      const double jt = junk < junkFrames ? static_cast<double>(junk) / kTestFps : 1e9;
      if (jt <= vt && jt <= at) {
        ok = WriteJunk(junkVideo_, junk++, AVRational{1, kTestFps}, 4096);
      } else if (vt <= at) {
        // Without an encoder the index must still advance, or videoSeconds without a width would
        // loop for ever.
        ok = video_ ? EncodeVideo(v++) : (++v, true);
      } else if (junkAudioStream_) {
        ok = WriteJunk(junkAudioStream_, a, AVRational{1, recipe.audioRate}, 417);
        a += 1152;
      } else {
        // PCM has no frame size of its own and takes 1024. The last block is what remains: 88200
        // samples in blocks of 1152 end with one of 648.
        const int n = std::min(audio_->frame_size > 0 ? audio_->frame_size : 1024, audioFrames - a);
        ok = EncodeAudio(a, n);
        a += n;
      }
    }
    // Encoders hold packets back, so they are emptied before the trailer closes the file.
    if (ok && video_) ok = Flush(video_, videoStream_);
    if (ok && audio_) ok = Flush(audio_, audioStream_);
    return ok && av_write_trailer(out_) >= 0;
  }

 private:
  // A missing encoder, stream or context passes down as null, so one check covers all three.
  bool OpenVideo() {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
    videoStream_ = codec ? avformat_new_stream(out_, nullptr) : nullptr;
    video_ = videoStream_ ? avcodec_alloc_context3(codec) : nullptr;
    if (!video_) return false;
    video_->width = recipe_.width;
    video_->height = recipe_.height;
    video_->time_base = AVRational{1, kTestFps};
    video_->framerate = AVRational{kTestFps, 1};
    video_->pix_fmt = AV_PIX_FMT_YUV420P;
    video_->bit_rate = 400000;
    video_->gop_size = 12;
    // Such containers keep the codec's headers in their own header; the flag has to be set before
    // the codec is opened.
    if (out_->oformat->flags & AVFMT_GLOBALHEADER) video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(video_, codec, nullptr) < 0 ||
        avcodec_parameters_from_context(videoStream_->codecpar, video_) < 0)
      return false;
    // Only a request: the muxer may pick another time base when the header is written, hence the
    // rescaling of the packets later.
    videoStream_->time_base = video_->time_base;
    return true;
  }

  bool OpenAudio() {
    const AVCodecID id = recipe_.muxer == "wav" ? AV_CODEC_ID_PCM_S16LE : AV_CODEC_ID_MP2;
    const AVCodec* codec = avcodec_find_encoder(id);
    audioStream_ = codec ? avformat_new_stream(out_, nullptr) : nullptr;
    audio_ = audioStream_ ? avcodec_alloc_context3(codec) : nullptr;
    if (!audio_) return false;
    audio_->sample_fmt = AV_SAMPLE_FMT_S16;
    audio_->sample_rate = recipe_.audioRate;
    audio_->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
    audio_->bit_rate = 128000;
    audio_->time_base = AVRational{1, recipe_.audioRate};
    if (out_->oformat->flags & AVFMT_GLOBALHEADER) audio_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(audio_, codec, nullptr) < 0 ||
        avcodec_parameters_from_context(audioStream_->codecpar, audio_) < 0)
      return false;
    audioStream_->time_base = audio_->time_base;
    return true;
  }

  // Adds a stream with no encoder behind it, so the parameters an encoder would supply are stated
  // by hand.
  bool AddRawStream(AVMediaType type, AVStream** stream) {
    *stream = avformat_new_stream(out_, nullptr);
    if (!*stream) return false;
    AVCodecParameters* p = (*stream)->codecpar;
    p->codec_type = type;
    if (type == AVMEDIA_TYPE_VIDEO) {
      p->codec_id = AV_CODEC_ID_MPEG1VIDEO;
      p->width = recipe_.declaredWidth;
      p->height = recipe_.declaredHeight;
      (*stream)->time_base = AVRational{1, kTestFps};
    } else {
      p->codec_id = AV_CODEC_ID_MP2;
      p->sample_rate = recipe_.audioRate;
      p->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
      p->frame_size = 1152;
      (*stream)->time_base = AVRational{1, recipe_.audioRate};
    }
    return true;
  }

  bool WriteJunk(AVStream* stream, std::int64_t pts, AVRational base, int bytes) {
    if (av_new_packet(packet_, bytes) < 0) return false;
    for (int i = 0; i < bytes; ++i) packet_->data[i] = static_cast<std::uint8_t>(random_());
    packet_->pts = packet_->dts = pts;
    // Set before the rescale below, which converts the duration along with the timestamps.
    packet_->duration = stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO ? 1152 : 1;
    packet_->stream_index = stream->index;
    packet_->flags |= AV_PKT_FLAG_KEY;
    av_packet_rescale_ts(packet_, base, stream->time_base);
    // Takes over the packet's buffer and leaves the packet blank, ready for reuse.
    return av_interleaved_write_frame(out_, packet_) >= 0;
  }

  bool EncodeVideo(int index) {
    frame_->format = AV_PIX_FMT_YUV420P;
    frame_->width = recipe_.width;
    frame_->height = recipe_.height;
    if (av_frame_get_buffer(frame_, 0) < 0) return false;
    const double r = recipe_.colour[0] / 255.0, g = recipe_.colour[1] / 255.0, b = recipe_.colour[2] / 255.0;
    // RGB to limited-range YUV: the default colour 40, 200, 60 becomes Y 132, U 90, V 67.
    const auto y = static_cast<std::uint8_t>(16 + 219 * (0.299 * r + 0.587 * g + 0.114 * b));
    const auto u = static_cast<std::uint8_t>(128 + 224 * (-0.169 * r - 0.331 * g + 0.5 * b));
    const auto v = static_cast<std::uint8_t>(128 + 224 * (0.5 * r - 0.419 * g - 0.081 * b));
    if (recipe_.paint) {
      recipe_.paint(index, frame_);
    } else {
      // Filled row by row because linesize may be wider than the picture.
      for (int row = 0; row < recipe_.height; ++row) {
        std::fill_n(frame_->data[0] + row * frame_->linesize[0], recipe_.width, y);
      }
      for (int row = 0; row < (recipe_.height + 1) / 2; ++row) {
        std::fill_n(frame_->data[1] + row * frame_->linesize[1], (recipe_.width + 1) / 2, u);
        std::fill_n(frame_->data[2] + row * frame_->linesize[2], (recipe_.width + 1) / 2, v);
      }
    }
    frame_->pts = index;
    const bool ok = avcodec_send_frame(video_, frame_) >= 0 && Drain(video_, videoStream_);
    // Drops the buffer and resets the fields, which is why format and size are set again for the
    // next picture.
    av_frame_unref(frame_);
    return ok;
  }

  bool EncodeAudio(int first, int count) {
    frame_->format = AV_SAMPLE_FMT_S16;
    frame_->sample_rate = recipe_.audioRate;
    frame_->nb_samples = count;
    av_channel_layout_copy(&frame_->ch_layout, &audio_->ch_layout);
    if (av_frame_get_buffer(frame_, 0) < 0) return false;
    auto* s = reinterpret_cast<std::int16_t*>(frame_->data[0]);
    for (int i = 0; i < count; ++i) {
      // Time counts from the start of the file, so the sine runs on without a jump between blocks.
      const double t = static_cast<double>(first + i) / recipe_.audioRate;
      const auto value = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * recipe_.toneHz * t));
      s[2 * i] = s[2 * i + 1] = value;
    }
    frame_->pts = first;
    const bool ok = avcodec_send_frame(audio_, frame_) >= 0 && Drain(audio_, audioStream_);
    av_frame_unref(frame_);
    return ok;
  }

  bool Drain(AVCodecContext* c, AVStream* stream) {
    // A negative result ends the loop, be it that the encoder wants more input or that it is
    // finished.
    while (avcodec_receive_packet(c, packet_) >= 0) {
      av_packet_rescale_ts(packet_, c->time_base, stream->time_base);
      packet_->stream_index = stream->index;
      if (av_interleaved_write_frame(out_, packet_) < 0) return false;
    }
    return true;
  }

  bool Flush(AVCodecContext* c, AVStream* stream) {
    // A null frame switches the encoder to draining; it takes no more frames after that.
    avcodec_send_frame(c, nullptr);
    return Drain(c, stream);
  }

  MediaRecipe recipe_;
  AVFormatContext* out_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  AVStream* videoStream_ = nullptr;
  AVStream* audioStream_ = nullptr;
  AVStream* junkVideo_ = nullptr;
  AVStream* junkAudioStream_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  std::mt19937 random_{17};
};

// The temporary writer is destroyed before the caller goes on, so the file is closed by then.
inline bool WriteMedia(const std::string& path, const MediaRecipe& recipe) {
  return MediaWriter().Write(path, recipe);
}

}  // namespace qmtest
