/*
 * Owns one OpenAL source and plays a buffer that belongs to someone else. Attach must succeed
 * before Play, Stop or IsPlaying have any effect; without a source they do nothing or answer
 * false.
 */
#include "audio/sound.h"

#include <AL/al.h>

#include "core/log.h"

Sound::~Sound() {
  DeleteSource();
}

void Sound::DeleteSource() {
  if (!hasSource_) return;
  alDeleteSources(1, &source_);
  hasSource_ = false;
}

bool Sound::Attach(unsigned int buffer) {
  DeleteSource();
  alGetError();
  ALuint source = 0;
  alGenSources(1, &source);
  if (alGetError() != AL_NO_ERROR) {
    WriteLog(L"ALSOUND", L"ERROR Unable to assign buffer to source.");
    return false;
  }
  source_ = source;
  hasSource_ = true;
  // A gain set before there was a source is kept in gain_ and takes effect here.
  alSourcef(source_, AL_GAIN, gain_);
  alSourcei(source_, AL_BUFFER, static_cast<ALint>(buffer));
  if (alGetError() != AL_NO_ERROR) {
    WriteLog(L"ALSOUND", L"ERROR Unable to assign buffer to source.");
    // A source without its buffer is not kept, so hasSource_ stays true only for a usable one.
    DeleteSource();
    return false;
  }
  return true;
}

void Sound::Play(bool loop) {
  if (!hasSource_) return;
  alSourcei(source_, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  alSourcePlay(source_);
}

void Sound::SetGain(float gain) {
  gain_ = gain;
  if (hasSource_) alSourcef(source_, AL_GAIN, gain_);
}

void Sound::Stop() {
  if (hasSource_) alSourceStop(source_);
}

bool Sound::IsPlaying() const {
  if (!hasSource_) return false;
  ALint state = AL_STOPPED;
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}
