// WAVE files from anywhere, through the dictionary's whole loading path on the null
// device: the header check must never read out of bounds, and the decoder behind it
// must agree with it: what the check accepts becomes a buffer, what it refuses is
// never handed on.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <span>
#include <string>

#include "audio/audio_openal.h"
#include "audio/sound_dictionary.h"
#include "audio/wave_file.h"

namespace {

constexpr const char* kFile = "wave_fuzz_input.wav";

AudioOpenAL& NullDeviceAudio() {
  setenv("ALSOFT_DRIVERS", "null", 0);
  static AudioOpenAL audio;
  static bool started = audio.Initialize(nullptr);
  if (!started) std::abort();
  return audio;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static AudioOpenAL& audio = NullDeviceAudio();
  const std::span<const std::uint8_t> bytes(data, size);
  WaveInfo info;
  const bool accepted = CheckWave(bytes, &info);
  if (accepted && (info.dataOffset + info.dataSize > size || info.dataSize == 0)) std::abort();

  {
    std::ofstream out(kFile, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  SoundDictionary& dictionary = *audio.dictionary();
  if (dictionary.Load(kFile) != accepted) std::abort();
  if (dictionary.size() != (accepted ? 1u : 0u)) std::abort();
  if (accepted && !audio.PlaySound(kFile, false)) std::abort();
  audio.StopAll();
  audio.Update(0.0f);
  dictionary.Clear();
  return 0;
}
