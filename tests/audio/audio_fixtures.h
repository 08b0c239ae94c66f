// Sound files for the audio tests, written with the module's own encoder, and a
// wait that polls for an event instead of sleeping for a guess.
#pragma once

#include <chrono>
#include <cstdint>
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
