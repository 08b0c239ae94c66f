// What the game script API asks of the subsystems above the world: the user interface,
// the screens and the sound. Each implements its interface and is handed to the game
// script manager; until one is, the functions that need it do nothing (queries answer
// as if that subsystem were idle: no dialogue, no message box, no credits open).
#pragma once

#include <string>
#include <vector>

#include "databases/text_ref.h"

class ScriptUserInterface {
 public:
  virtual ~ScriptUserInterface() = default;
  // Dialogue choices or a message box are up.
  virtual bool IsBusy() const = 0;
  virtual void ClearChoices() = 0;
  virtual void AddChoice(const TextRef& id) = 0;
  virtual void SetMode(int mode) = 0;
  // The identifier of the choice picked last; "no text" before any pick.
  virtual TextRef GetSelectedChoice() const = 0;
  virtual void SetInputEnabled(bool enabled) = 0;
  virtual std::string GetSecondEntityName() const = 0;
  virtual void SetInventoryEntity(const std::string& name) = 0;
  virtual void GetMousePosition(int* x, int* y) const = 0;
  // The first identifier is the text, each further one a button; no icon.
  virtual void ShowMessageBox(const std::vector<TextRef>& ids) = 0;
};

class ScriptScreens {
 public:
  virtual ~ScriptScreens() = default;
  virtual bool IsOpen(int screenId) const = 0;
};

class ScriptAudio {
 public:
  virtual ~ScriptAudio() = default;
  // False when the sound cannot be played.
  virtual bool PlaySound(const std::string& name, bool loop) = 0;
  // The music cross-fades into file (the audio logs a file that cannot play).
  virtual void PlayMusic(const std::string& file, float fadeSeconds, bool loop) = 0;
  virtual void StopMusic(float fadeSeconds) = 0;
};
