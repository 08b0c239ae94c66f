/*
 * Keeps uploaded sound files so that each can be played many times from one buffer. CreateSound
 * looks the path up, loads the file on a miss and attaches a new Sound to the buffer. The
 * dictionary owns the buffers, while a Sound only refers to one.
 */
#include "audio/sound_dictionary.h"

#include <AL/al.h>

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
  // Discards any error from the deletion so that a later check does not take it for its own.
  alGetError();
}

// The mixer's format for checked PCM samples.
ALenum MixerFormat(const WaveFormat& f) {
  // Anything not mono is taken as stereo and anything not 8-bit as 16-bit, so only 1 or 2 channels
  // of 8 or 16 bits may come here.
  if (f.channels == 1) return f.bitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
  return f.bitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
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

  // The file is checked and its samples handed over here: the utility library's WAVE
  // reader trusts every size it reads and knows neither the extensible header nor
  // streamed sizes.
  std::vector<std::uint8_t> bytes;
  WaveInfo info;
  std::string why;
  if (!ReadWaveFile(path, &bytes)) {
    why = "the file cannot be read (missing, unreadable or larger than " +
          std::to_string(kMaxWaveBytes >> 20) + " MB)";
  } else {
    CheckWave(bytes, &info, &why);
  }
  // The reason doubles as the verdict: empty means the samples were accepted and info is filled
  // in.
  if (!why.empty()) {
    WriteLog(kTag, L"ERROR failed to load %ls: %ls", Widen(path, kPathCapacity).c_str(),
             Widen(why, kPathCapacity).c_str());
    DeleteBuffer(buffer);
    return false;
  }

  alBufferData(buffer, MixerFormat(info.format), bytes.data() + info.dataOffset,
               static_cast<ALsizei>(info.dataSize), static_cast<ALsizei>(info.format.sampleRate));
  if (alGetError() != AL_NO_ERROR) {
    WriteLog(kTag, L"ERROR failed to copy sound data to buffer.");
    DeleteBuffer(buffer);
    return false;
  }

  // Added only after the upload succeeded. Load does not look for an existing entry, so
  // CreateSound calls Find first.
  entries_.push_back({path, buffer});
  WriteLog(kTag, L"Sound added to dictionary: %ls", Widen(path, kPathCapacity).c_str());
  return true;
}

std::unique_ptr<Sound> SoundDictionary::CreateSound(const std::string& path, AudioChannel channel) {
  int index = Find(path);
  if (index < 0 && Load(path)) index = Find(path);
  if (index < 0) return nullptr;
  auto sound = std::make_unique<Sound>(channel);
  if (!sound->Attach(entries_[static_cast<std::size_t>(index)].buffer)) return nullptr;
  return sound;
}

void SoundDictionary::Clear() {
  // Sounds using these buffers should be gone by now, as OpenAL refuses to delete a buffer
  // attached to a source.
  for (const Entry& entry : entries_) DeleteBuffer(entry.buffer);
  entries_.clear();
}
