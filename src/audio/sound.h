// One playing instance of a dictionary buffer: an OpenAL source of its own, deleted
// with the sound, on one channel whose gain it carries. Log tag "ALSOUND".
#pragma once

#include "world/game_audio.h"

class Sound {
 public:
  explicit Sound(AudioChannel channel = AudioChannel::Sounds) : channel_(channel) {}
  virtual ~Sound();
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

  // A fresh source on buffer (the old one, if any, is deleted first); false, logged,
  // when the source cannot be made.
  bool Attach(unsigned int buffer);
  void Play(bool loop);
  void Stop();
  bool IsPlaying() const;
  AudioChannel channel() const { return channel_; }
  // The source's own gain: its channel's, under the listener's master.
  void SetGain(float gain);
  float gain() const { return gain_; }

 private:
  void DeleteSource();

  AudioChannel channel_;
  float gain_ = 1.0f;
  unsigned int source_ = 0;
  bool hasSource_ = false;
};
