// What the game asks of the sound, which lives above the world: the game starts it
// among its modules through a starter the program hands in, advances it once a frame
// and lends it to whoever plays interface sounds.
#pragma once

#include <memory>
#include <string>
#include <vector>

class ModuleStack;
namespace platform {
class Window;
}

// Every source plays on one of three channels, each with its own gain under the
// master volume; the player sets all four.
enum class AudioChannel { Sounds = 0, Music = 1, Voices = 2 };
inline constexpr int kAudioChannels = 3;

// A spoken line's voice, sounding from the moment it is handed out until it ends, is
// stopped or its last holder lets it go.
class GameVoice {
 public:
  virtual ~GameVoice() = default;
  // The recording's length.
  virtual float GetSeconds() const = 0;
  virtual bool IsPlaying() const = 0;
  // Silent at once.
  virtual void Stop() = 0;
};

class GameAudio {
 public:
  virtual ~GameAudio() = default;
  // Fire and forget, on the sounds channel: false when the sound cannot be played.
  virtual bool PlaySound(const std::string& name, bool loop) = 0;
  // From the last started to the first.
  virtual void StopAll() = 0;
  // The looping sounds still playing, by the names they were started with, in order of
  // starting: a saved game starts them again.
  virtual std::vector<std::string> Looping() const { return {}; }
  // Forgets the sounds that have finished and keeps the music's queues filled.
  virtual void Update(float dt) = 0;
  // The master gain over every sound, 0 (silent) to 1 (as recorded).
  virtual void SetVolume(float gain) = 0;
  // One channel's gain under the master, 0 to 1; applies to what already plays on it.
  virtual void SetChannelGain(AudioChannel channel, float gain) = 0;
  // Starts the voice file of a spoken line. Null when there is no such file, and when
  // it cannot be played (a damaged file is named in one WARNING).
  virtual std::shared_ptr<GameVoice> PlayVoice(const std::string& name) = 0;
  // Holds every voice where it is while the game is paused, and lets them go on.
  virtual void PauseVoices(bool paused) = 0;
  // Streamed music on its channel: the piece playing cross-fades into file over
  // fadeSeconds (the same piece asked again plays on). False, after one WARNING naming
  // it, for a file that cannot play; the music is then silent.
  virtual bool PlayMusic(const std::string& file, float fadeSeconds, bool loop) = 0;
  virtual void StopMusic(float fadeSeconds) = 0;
};

// Starts the audio front end into owner on the default device. A missing device is
// logged and leaves the game silent: the start never fails.
using GameAudioStarter = GameAudio& (*)(ModuleStack& owner, platform::Window* window);
