// The RIFF WAVE files the sound dictionary accepts: 8- or 16-bit PCM, mono or stereo,
// at any sensible rate, in the plain or the extensible header (which encoders write for
// rates above 48 kHz), with sizes left unknown by a streaming encoder (to the end of
// the file). CheckWave walks the chunks and refuses, with its reason, anything that would
// read past the end, allocate from an absurd count or hand the mixer a format it has no
// name for; the samples it finds go to the mixer as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct WaveFormat {
  std::uint16_t channels = 1;        // 1 or 2
  std::uint16_t bitsPerSample = 16;  // 8 (unsigned) or 16 (signed)
  std::uint32_t sampleRate = 22050;
};

struct WaveInfo {
  WaveFormat format;
  std::size_t dataOffset = 0;  // of the first sample byte
  std::size_t dataSize = 0;    // whole frames, at least one (a last part frame is left out)
};

inline constexpr std::uint32_t kMinWaveRate = 1000;
inline constexpr std::uint32_t kMaxWaveRate = 384000;
// Interface sounds and script effects are short; nothing larger is read whole.
inline constexpr std::size_t kMaxWaveBytes = 256u << 20;

// False (and info untouched; why says which rule refused it) for anything but a
// well-formed file of an accepted format.
bool CheckWave(std::span<const std::uint8_t> bytes, WaveInfo* info = nullptr, std::string* why = nullptr);

// Reads a file of at most kMaxWaveBytes whole; false when it cannot be read.
bool ReadWaveFile(const std::string& path, std::vector<std::uint8_t>* out);

// A canonical file (RIFF, "fmt ", "data") holding samples; for the tools and tests.
std::vector<std::uint8_t> EncodeWave(const WaveFormat& format, std::span<const std::uint8_t> samples);
std::vector<std::uint8_t> EncodeWave16(const WaveFormat& format, std::span<const std::int16_t> samples);
