// The audio front end: plays short sound files fire-and-forget. Every play request is
// a new Sound that lives until the first Update after it stopped; the samples of each
// file are decoded once and kept in the dictionary for the rest of the run. One master
// volume over everything (the player's) and under it one gain per channel (sounds,
// music, voices), which every source of that channel carries; no positional sound. The
// music streams (audio/music_player.h). Log tag "AUDIO".
//
// AudioOpenAL is the one implementation (log tag "AUDIO_OPENAL"), on the default
// device. Without a device the game stays silent: every play fails and is logged.
#pragma once

#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "audio/music_player.h"
#include "audio/sound.h"
#include "audio/sound_dictionary.h"
#include "audio/voice.h"
#include "world/game_audio.h"

class Vfs;

class Audio : public GameAudio {
 public:
  // Names are resolved through vfs (borrowed; null: used as they are).
  explicit Audio(Vfs* vfs = nullptr) : vfs_(vfs) {}
  ~Audio() override;
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  // Creates the dictionary; the back end opens its device. The game starts the same
  // way whatever the answer.
  virtual bool Initialize(platform::Window* window);

  bool PlaySound(const std::string& name, bool loop) override;
  // The same on channel; the sound is the playing list's until the first Update after
  // it stopped. Null when it cannot be played.
  Sound* PlaySound(const std::string& name, bool loop, AudioChannel channel);
  void StopAll() override;
  std::vector<std::string> Looping() const override;
  void Update(float dt) override;
  // Clamped to 0..1; the back end applies it to its listener.
  void SetVolume(float gain) override;
  float volume() const { return volume_; }
  // Clamped to 0..1; every playing sound of the channel takes it at once.
  void SetChannelGain(AudioChannel channel, float gain) override;
  float channelGain(AudioChannel channel) const { return gains_[static_cast<std::size_t>(channel)]; }

  // Voices, on the voices channel, are read whole when they start and forgotten when
  // they end. A file that is not there gives no voice and no message; a damaged one is
  // named once per run.
  std::shared_ptr<GameVoice> PlayVoice(const std::string& name) override;
  void PauseVoices(bool paused) override;
  // The voices still held by someone.
  std::size_t voiceCount() const;

  bool PlayMusic(const std::string& file, float fadeSeconds, bool loop) override;
  void StopMusic(float fadeSeconds) override;
  // Null until Initialize.
  MusicPlayer* music() const { return music_.get(); }

  SoundDictionary* dictionary() const { return dictionary_.get(); }
  // In order of starting.
  const std::vector<std::unique_ptr<Sound>>& playing() const { return playing_; }

 protected:
  // Music, sounds, voices, then buffers: all belong to the back end's context.
  void ReleaseSounds();

 private:
  Vfs* vfs_;
  float volume_ = 1.0f;
  std::array<float, kAudioChannels> gains_{1.0f, 1.0f, 1.0f};
  std::unique_ptr<SoundDictionary> dictionary_;
  std::unique_ptr<MusicPlayer> music_;
  std::vector<std::unique_ptr<Sound>> playing_;
  std::vector<std::weak_ptr<Voice>> voices_;
  std::set<std::string> damagedVoices_;
  bool voicesPaused_ = false;
  // What each of playing_ was started as, at the same index.
  struct Started {
    std::string name;
    bool loop = false;
  };
  std::vector<Started> started_;
};

Audio* GetAudio();
// Logs "Init" under "AUDIO" and creates an AudioOpenAL unless one exists; "ShutDown"
// when owner releases it. Initialize is the caller's.
Audio& CreateAudio(ModuleStack& owner, Vfs* vfs);
// The game's starter: CreateAudio on the process's file system, then Initialize.
GameAudio& StartAudio(ModuleStack& owner, platform::Window* window);
