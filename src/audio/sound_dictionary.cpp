#include "audio/sound_dictionary.h"

#include <AL/al.h>
#include <AL/alut.h>

#include <cstdlib>
#include <vector>

#include "audio/wave_file.h"
#include "core/log.h"
#include "core/text.h"

namespace {

constexpr const wchar_t* kTag = L"SOUNDDICT";
constexpr std::size_t kPathCapacity = 1024;

void DeleteBuffer(ALuint buffer) {
  alDeleteBuffers(1, &buffer);
  alGetError();
}

// The decoder's own loader (deprecated in name only: it is the one that reads a file
// straight into sample data). The file was checked before, so it only meets sizes
// that hold.
bool DecodeWave(const std::string& path, ALenum* format, void** data, ALsizei* size, ALsizei* frequency) {
  ALboolean loop = AL_FALSE;
  std::vector<ALbyte> name(path.begin(), path.end());
  name.push_back(0);
  *data = nullptr;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  alutLoadWAVFile(name.data(), format, data, size, frequency, &loop);
#pragma GCC diagnostic pop
  return *data != nullptr && alGetError() == AL_NO_ERROR;
}

}  // namespace

SoundDictionary::~SoundDictionary() {
  Clear();
}

int SoundDictionary::Find(const std::string& path) const {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (EqualsNoCase(entries_[i].path, path)) return static_cast<int>(i);
  }
  return -1;
}

bool SoundDictionary::Load(const std::string& path) {
  alGetError();
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  if (alGetError() != AL_NO_ERROR) {
    WriteLog(kTag, L"ERROR Unable to create sound buffer.");
    return false;
  }

  std::vector<std::uint8_t> bytes;
  ALenum format = 0;
  void* data = nullptr;
  ALsizei size = 0;
  ALsizei frequency = 0;
  if (!ReadWaveFile(path, &bytes) || !CheckWave(bytes) ||
      !DecodeWave(path, &format, &data, &size, &frequency)) {
    std::free(data);
    WriteLog(kTag, L"ERROR failed to load %ls", Widen(path, kPathCapacity).c_str());
    DeleteBuffer(buffer);
    return false;
  }

  alBufferData(buffer, format, data, size, frequency);
  const bool copied = alGetError() == AL_NO_ERROR;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  alutUnloadWAV(format, data, size, frequency);
#pragma GCC diagnostic pop
  if (!copied) {
    WriteLog(kTag, L"ERROR failed to copy sound data to buffer.");
    DeleteBuffer(buffer);
    return false;
  }
  if (alGetError() != AL_NO_ERROR) {
    WriteLog(kTag, L"ERROR Failed to unload sound data.");
    DeleteBuffer(buffer);
    return false;
  }

  entries_.push_back({path, buffer});
  WriteLog(kTag, L"Sound added to dictionary: %ls", Widen(path, kPathCapacity).c_str());
  return true;
}

std::unique_ptr<Sound> SoundDictionary::CreateSound(const std::string& path) {
  int index = Find(path);
  if (index < 0 && Load(path)) index = Find(path);
  if (index < 0) return nullptr;
  auto sound = std::make_unique<Sound>();
  if (!sound->Attach(entries_[static_cast<std::size_t>(index)].buffer)) return nullptr;
  return sound;
}

void SoundDictionary::Clear() {
  for (const Entry& entry : entries_) DeleteBuffer(entry.buffer);
  entries_.clear();
}
