// Sound files for the audio tests, written with the module's own encoder, the mix the
// wave backend recorded, and a wait that polls for an event instead of sleeping for a guess.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "audio/wave_file.h"
#include "core/binary_reader.h"

namespace qmtest {

// A constant level: easy to find in a recorded mix, and two of them add up exactly.
inline std::string WriteLevelWave(const std::string& path, double seconds, std::int16_t level,
                                  std::uint32_t rate = 44100) {
  std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * rate), level);
  BinaryWriter out;
  out.Raw(EncodeWave16({1, 16, rate}, samples));
  out.SaveTo(path);
  return path;
}

// The same in stereo, each channel its own level.
inline std::string WriteStereoLevelWave(const std::string& path, double seconds, std::int16_t left,
                                        std::int16_t right, std::uint32_t rate = 44100) {
  std::vector<std::int16_t> samples;
  for (std::size_t i = 0, n = static_cast<std::size_t>(seconds * rate); i < n; ++i) {
    samples.push_back(left);
    samples.push_back(right);
  }
  BinaryWriter out;
  out.Raw(EncodeWave16({2, 16, rate}, samples));
  out.SaveTo(path);
  return path;
}

// What OpenAL Soft's wave backend recorded (complete once the device is closed): the
// 16-bit frames, each channel's magnitude in turn.
inline std::vector<std::vector<int>> RecordedChannels(const std::string& path = "mix.wav") {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  BinaryReader r(bytes);
  r.Skip(12);
  std::uint32_t channels = 0;
  std::vector<std::vector<int>> frames;
  while (r.ok() && !r.AtEnd()) {
    const std::uint32_t id = r.U32();
    std::uint32_t size = r.U32();
    if (id == 0x20746d66) {  // "fmt "
      r.Skip(2);
      channels = r.U8();
      r.Skip(size - 3);
    } else if (id == 0x61746164) {  // "data"
      size = static_cast<std::uint32_t>(std::min<std::size_t>(size, r.remaining()));
      if (channels == 0) break;
      for (std::uint32_t i = 0; i + 2 * channels <= size; i += 2 * channels) {
        std::vector<int>& frame = frames.emplace_back();
        for (std::uint32_t c = 0; c < channels; ++c) {
          const auto lo = r.U8();
          const auto s = static_cast<std::int16_t>(lo | r.U8() << 8);
          frame.push_back(std::abs(static_cast<int>(s)));
        }
      }
      break;
    } else {
      r.Skip(size);
    }
  }
  return frames;
}

// The largest magnitude of either channel, frame by frame.
inline std::vector<int> RecordedMix(const std::string& path = "mix.wav") {
  std::vector<int> peaks;
  for (const std::vector<int>& frame : RecordedChannels(path))
    peaks.push_back(*std::max_element(frame.begin(), frame.end()));
  return peaks;
}

// Left and right, frame by frame (the backend records stereo).
inline std::vector<std::array<int, 2>> RecordedStereo(const std::string& path = "mix.wav") {
  std::vector<std::array<int, 2>> frames;
  for (const std::vector<int>& frame : RecordedChannels(path))
    frames.push_back({frame[0], frame.size() > 1 ? frame[1] : frame[0]});
  return frames;
}

template <class Predicate>
bool WaitFor(Predicate done, std::chrono::seconds timeout = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace qmtest
