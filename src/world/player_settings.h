// The settings a player changes while playing (the options screen, Alt+Enter): the
// game applies them at once, and whoever the program hands in keeps them for the next
// run. "Game.cfg" holds what the run started with; the runtime never writes it.
#pragma once

#include <array>
#include <functional>

#include "world/game_audio.h"

struct PlayerSettings {
  static constexpr float kMinTextSpeed = 0.25f;
  static constexpr float kMaxTextSpeed = 2.0f;

  float volume = 1.0f;  // the master gain, 0 (silent) to 1 (as recorded)
  // Each channel's gain under the master, by AudioChannel.
  std::array<float, kAudioChannels> channelVolumes{1.0f, 1.0f, 1.0f};
  float textSpeed = 1.0f;  // how long lines stay, as ".TEXTSPEED"
  bool fullscreen = false;
  // Voiced lines are also written over the speaker; a line without a voice always is.
  bool subtitles = true;

  // Keeps the values for the next run; false when they could not be kept. None: the
  // values last for this run only.
  std::function<bool(const PlayerSettings&)> keep;
  bool Keep() const { return !keep || keep(*this); }

  float channelVolume(AudioChannel channel) const {
    return channelVolumes[static_cast<std::size_t>(channel)];
  }
  float& channelVolume(AudioChannel channel) { return channelVolumes[static_cast<std::size_t>(channel)]; }
};
