/*
 * Passes the sound and music requests of scripts on to whatever audio front end is running at that
 * moment; while there is none, a request does nothing.
 */
#include "app/script_sound.h"

#include "audio/audio.h"
#include "scripting/game_script_manager.h"

namespace {
// Static, so the pointer given to the script manager outlives the starter.
ScriptSound gScriptSound;
}

bool ScriptSound::PlaySound(const std::string& name, bool loop) {
  Audio* audio = GetAudio();
  return audio && audio->PlaySound(name, loop);
}

void ScriptSound::PlayMusic(const std::string& file, float fadeSeconds, bool loop) {
  if (Audio* audio = GetAudio()) audio->PlayMusic(file, fadeSeconds, loop);
}

void ScriptSound::StopMusic(float fadeSeconds) {
  if (Audio* audio = GetAudio()) audio->StopMusic(fadeSeconds);
}

GameScripts& StartScriptsWithSound(ModuleStack& owner, ScriptDatabase& records) {
  GameScriptManager& scripts = CreateGameScriptManager(owner, records);
  scripts.SetAudio(&gScriptSound);
  return scripts;
}
