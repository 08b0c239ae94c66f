// One playing instance of a dictionary buffer: an OpenAL source of its own, deleted
// with the sound. Log tag "ALSOUND".
#pragma once

class Sound {
 public:
  Sound() = default;
  virtual ~Sound();
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

  // A fresh source on buffer (the old one, if any, is deleted first); false, logged,
  // when the source cannot be made.
  bool Attach(unsigned int buffer);
  void Play(bool loop);
  void Stop();
  bool IsPlaying() const;

 private:
  void DeleteSource();

  unsigned int source_ = 0;
  bool hasSource_ = false;
};
