// Decodes the video stream of a file with FFmpeg into RGB32 images, one frame at a
// time. Sound is not decoded.
#pragma once

#include <QImage>
#include <QString>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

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

 private:
  bool Receive(QImage* image, double* seconds);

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
};
