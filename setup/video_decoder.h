// Decodes a video file with FFmpeg: the video stream into RGB32 images, one frame at
// a time, and the sound that comes with them into 16-bit stereo samples.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

extern "C" {
#include <libavutil/channel_layout.h>
}

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct SwrContext;

class VideoDecoder {
 public:
  VideoDecoder() = default;
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  // False when the file is missing or holds no decodable video stream.
  bool Open(const QString& path);
  void Close();
  bool IsOpen() const { return codec_ != nullptr; }

  // The next frame and its presentation time in seconds from the start. False at the
  // end of the stream or when decoding fails for good.
  bool NextFrame(QImage* image, double* seconds);

  // The stream's length in seconds; 0 when the file does not say.
  double Length() const { return length_; }

  // 0 when the file has no sound the decoder can read.
  int AudioRate() const { return audioRate_; }
  static constexpr int kAudioChannels = 2;
  // The samples decoded so far and not yet taken (interleaved, native 16-bit).
  QByteArray TakeAudio();

 private:
  bool Receive(QImage* image, double* seconds);
  void OpenAudio();
  void DecodeAudio(const AVPacket* packet);
  // Converts what the sound stream holds now (it may change) to 16-bit stereo at
  // audioRate_.
  bool ConfigureResampler(const AVChannelLayout& layout, int sampleFormat, int sampleRate);

  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* scaler_ = nullptr;
  int stream_ = -1;
  double timeBase_ = 0.0;
  double length_ = 0.0;
  double lastSeconds_ = 0.0;
  double frameStep_ = 1.0 / 25.0;
  bool draining_ = false;

  AVCodecContext* audioCodec_ = nullptr;
  AVFrame* audioFrame_ = nullptr;
  SwrContext* resampler_ = nullptr;
  AVChannelLayout resamplerLayout_{};
  int resamplerFormat_ = -1;
  int resamplerRate_ = 0;
  int audioStream_ = -1;
  int audioRate_ = 0;
  QByteArray audio_;
};
