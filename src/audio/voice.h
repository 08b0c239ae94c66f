// One spoken line's voice: the file's samples in a buffer of its own (a line is heard
// once, so nothing is kept for later) and a source playing them. The audio front end
// starts it and frees it when the device goes, even while someone still holds it.
#pragma once

#include <memory>
#include <string>

#include "world/game_audio.h"

class Voice : public GameVoice {
 public:
  ~Voice() override;
  Voice(const Voice&) = delete;
  Voice& operator=(const Voice&) = delete;

  // Checks and uploads the samples of the file at path (a disk path) and starts them
  // at gain. Null with why set when the file cannot be read or is no accepted WAVE
  // file, or when the mixer refuses it.
  static std::shared_ptr<Voice> Start(const std::string& path, float gain, std::string* why);

  float GetSeconds() const override { return seconds_; }
  bool IsPlaying() const override;
  void Stop() override;
  void Pause(bool paused);
  void SetGain(float gain);
  // Deletes the source and the buffer; afterwards the voice is silent for good.
  void Release();

 private:
  Voice() = default;

  unsigned int source_ = 0;
  unsigned int buffer_ = 0;
  bool live_ = false;
  float seconds_ = 0;
};
