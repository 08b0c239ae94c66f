/*
 * Holds two replaceable callbacks, one to play a sound file and one to stop all sounds, and calls
 * each only once it has been set.
 */
#include "ui/ui_sound.h"

#include <utility>

namespace {
// Built on first use, so a setter called during static initialisation still finds it.
UiSoundPlayer& Player() {
  static UiSoundPlayer player;
  return player;
}
std::function<void()>& Stopper() {
  static std::function<void()> stopper;
  return stopper;
}
}  // namespace

void SetUiSoundPlayer(UiSoundPlayer player) {
  Player() = std::move(player);
}

void PlayUiSound(const std::string& file) {
  if (!file.empty() && Player()) Player()(file);
}

void SetUiSoundStopper(std::function<void()> stopAll) {
  Stopper() = std::move(stopAll);
}

void StopAllUiSounds() {
  if (Stopper()) Stopper()();
}
