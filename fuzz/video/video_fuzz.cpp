// The intro player's open and decode path on any bytes: FFmpeg picks the demuxer, and
// whatever it makes of them is converted into frames and stereo samples of our sizes.
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "video/media_file.h"

namespace {

// Enough packets to reach a change of size or format, few enough to stay quick.
constexpr int kMaxSteps = 200;
constexpr int kFrameWidth = 160;
constexpr int kFrameHeight = 120;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  av_log_set_level(AV_LOG_QUIET);
  auto file =
      video::MediaFile::Open(video::OpenMemorySource({data, size}), "fuzz", kFrameWidth, kFrameHeight);
  if (!file) return 0;
  std::vector<video::VideoFrame> frames;
  std::vector<std::int16_t> samples;
  // A guard row after the frame: the conversion must stay inside its rows.
  constexpr std::size_t kPitch = static_cast<std::size_t>(kFrameWidth) * 4;
  std::vector<std::uint8_t> pixels(kPitch * (kFrameHeight + 1), 0xA5);
  // Each picture over the one before, as the player shows them: a size or format that
  // changes between the two must not be taken for rows already there.
  video::VideoFrame shown;
  for (int i = 0; i < kMaxSteps && file->Step(&frames, &samples); ++i) {
    for (video::VideoFrame& f : frames) {
      const bool converted =
          file->ConvertInto(f, pixels.data(), static_cast<int>(kPitch), shown.picture ? &shown : nullptr);
      for (std::size_t k = kPitch * kFrameHeight; k < pixels.size(); ++k)
        if (pixels[k] != 0xA5) __builtin_trap();
      shown = converted ? std::move(f) : video::VideoFrame{};
    }
    if (samples.size() % video::kAudioChannels != 0) __builtin_trap();
    frames.clear();
    samples.clear();
  }
  return 0;
}
