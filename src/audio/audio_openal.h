// The OpenAL back end: the default device, one context with no attributes; the
// listener's gain is the master volume (1 until the player changes it).
#pragma once

#include "audio/audio.h"

class AudioOpenAL : public Audio {
 public:
  explicit AudioOpenAL(Vfs* vfs = nullptr) : Audio(vfs) {}
  // Sounds and buffers first, then the context and the device they live in.
  ~AudioOpenAL() override;

  // False, logged, when no device or context can be had.
  bool Initialize(platform::Window* window) override;
  void SetVolume(float gain) override;

  bool hasDevice() const { return context_ != nullptr; }

 private:
  void* device_ = nullptr;   // ALCdevice
  void* context_ = nullptr;  // ALCcontext
};
