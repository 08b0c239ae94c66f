// Music files from anywhere through the decoder the music streams with: whatever the
// bytes declare, opening and reading must stay inside the library's allocation cap and
// never crash; a piece that opens gives sound in whole stereo frames, and winding it
// back to loop leaves it readable again.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "audio/music_decoder.h"

namespace {

constexpr std::size_t kChunkFrames = 4096;
// Enough of any piece to pass its headers and first packets, however long it says it is.
constexpr std::size_t kMaxFrames = 1u << 20;

std::size_t ReadSome(MusicDecoder& decoder, std::vector<std::int16_t>* samples) {
  std::size_t total = 0;
  while (total < kMaxFrames) {
    samples->clear();
    const std::size_t got = decoder.Read(kChunkFrames, samples);
    if (samples->size() != got * media::kStereo || got > kChunkFrames) std::abort();
    if (got == 0) break;
    total += got;
  }
  return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto decoder =
      MusicDecoder::Open(media::OpenMemorySource(std::span<const std::uint8_t>(data, size)), "fuzz");
  if (!decoder) return 0;
  if (decoder->rate() < MusicDecoder::kMinRate || decoder->rate() > MusicDecoder::kMaxRate) std::abort();
  std::vector<std::int16_t> samples;
  ReadSome(*decoder, &samples);
  if (decoder->Rewind()) ReadSome(*decoder, &samples);
  return 0;
}
