/*
 * Plays one WAVE file once, from a source and a buffer that it owns. Start checks the file, makes
 * both objects, uploads the samples and begins playback. The live_ flag guards the methods that
 * touch OpenAL, so a holder may go on calling them after Release.
 */
#include "audio/voice.h"

#include <AL/al.h>

#include <vector>

#include "audio/wave_file.h"

namespace {

ALenum MixerFormat(const WaveFormat& f) {
  if (f.channels == 1) return f.bitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
  return f.bitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

}  // namespace

Voice::~Voice() {
  Release();
}

std::shared_ptr<Voice> Voice::Start(const std::string& path, float gain, std::string* why) {
  std::vector<std::uint8_t> bytes;
  WaveInfo info;
  if (!ReadWaveFile(path, &bytes)) {
    *why = "it cannot be read";
    return nullptr;
  }
  // Checked before any OpenAL object exists, so a bad file leaves nothing to free.
  if (!CheckWave(bytes, &info, why)) return nullptr;

  std::shared_ptr<Voice> voice(new Voice);
  alGetError();
  alGenBuffers(1, &voice->buffer_);
  if (alGetError() != AL_NO_ERROR) {
    *why = "no sound buffer could be made";
    return nullptr;
  }
  alGenSources(1, &voice->source_);
  if (alGetError() != AL_NO_ERROR) {
    // live_ is still false, so the destructor would skip this buffer; it is deleted by hand.
    alDeleteBuffers(1, &voice->buffer_);
    *why = "no sound source could be made";
    return nullptr;
  }
  voice->live_ = true;
  alBufferData(voice->buffer_, MixerFormat(info.format), bytes.data() + info.dataOffset,
               static_cast<ALsizei>(info.dataSize), static_cast<ALsizei>(info.format.sampleRate));
  alSourcei(voice->source_, AL_BUFFER, static_cast<ALint>(voice->buffer_));
  if (alGetError() != AL_NO_ERROR) {
    *why = "the mixer refused its samples";
    return nullptr;  // released with the voice
  }
  // Stereo at 16 bits takes 4 bytes a frame, so 352800 bytes at 44100 Hz are 88200 frames, or 2
  // seconds.
  const std::size_t frameBytes = info.format.channels * info.format.bitsPerSample / 8u;
  voice->seconds_ = static_cast<float>(static_cast<double>(info.dataSize / frameBytes) / info.format.sampleRate);
  voice->SetGain(gain);
  alSourcePlay(voice->source_);
  return voice;
}

bool Voice::IsPlaying() const {
  if (!live_) return false;
  ALint state = AL_STOPPED;
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  // A paused line still counts as playing, so a pause is not mistaken for its end.
  return state == AL_PLAYING || state == AL_PAUSED;
}

void Voice::Stop() {
  if (live_) alSourceStop(source_);
}

void Voice::Pause(bool paused) {
  if (!live_) return;
  ALint state = AL_STOPPED;
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  if (paused && state == AL_PLAYING) alSourcePause(source_);
  // Only a paused source is resumed; playing a stopped one would start the line over.
  if (!paused && state == AL_PAUSED) alSourcePlay(source_);
}

void Voice::SetGain(float gain) {
  if (live_) alSourcef(source_, AL_GAIN, gain);
}

void Voice::Release() {
  if (!live_) return;
  // The source goes first, because its buffer cannot be deleted while attached.
  alSourceStop(source_);
  alDeleteSources(1, &source_);
  alDeleteBuffers(1, &buffer_);
  alGetError();
  live_ = false;
}
