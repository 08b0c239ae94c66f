// Where the interface's sounds go: the audio front end once the game has one, a
// recorder in tests, nowhere by default. Sounds are played once, never looped.
#pragma once

#include <functional>
#include <string>

using UiSoundPlayer = std::function<void(const std::string& file)>;

void SetUiSoundPlayer(UiSoundPlayer player);
void PlayUiSound(const std::string& file);

// Every sound playing stops (leaving the game).
void SetUiSoundStopper(std::function<void()> stopAll);
void StopAllUiSounds();
