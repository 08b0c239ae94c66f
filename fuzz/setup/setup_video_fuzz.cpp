// The intro video decoder on any file: FFmpeg picks the demuxer, the decoder must
// refuse or play it without reading past a frame or piling up memory.
#include <QByteArray>
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "video_decoder.h"

namespace {

// Enough frames to reach a change of size or format, few enough to stay quick.
constexpr int kMaxFrames = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The decoder reads files, as Setup plays the one in the game folder.
  const char* path = "fuzz-input.video";
  std::FILE* out = std::fopen(path, "wb");
  if (!out) return 0;
  const bool written = size == 0 || std::fwrite(data, 1, size, out) == size;
  if (std::fclose(out) != 0 || !written) return 0;

  VideoDecoder decoder;
  if (!decoder.Open(QString::fromLatin1(path))) return 0;
  QImage frame;
  double seconds = 0.0;
  for (int i = 0; i < kMaxFrames && decoder.NextFrame(&frame, &seconds); ++i) {
    if (frame.isNull() || frame.format() != QImage::Format_RGB32) __builtin_trap();
    volatile QRgb corner = frame.pixel(frame.width() - 1, frame.height() - 1);
    (void)corner;
    const QByteArray sound = decoder.TakeAudio();
    if (sound.size() % (VideoDecoder::kAudioChannels * 2) != 0) __builtin_trap();
  }
  decoder.Close();
  return 0;
}
