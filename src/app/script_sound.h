// The sound side of the game script API (qmSoundPlay, qmMusicPlay, qmMusicStop), played through the audio
// front end the game started.
#pragma once

#include "scripting/script_services.h"
#include "world/game_scripts.h"

class ScriptSound : public ScriptAudio {
 public:
  // Nothing (false) while no audio front end runs.
  bool PlaySound(const std::string& name, bool loop) override;
  void PlayMusic(const std::string& file, float fadeSeconds, bool loop) override;
  void StopMusic(float fadeSeconds) override;
};

// The game's starter for its script manager, with the sound connected.
GameScripts& StartScriptsWithSound(ModuleStack& owner, ScriptDatabase& records);
