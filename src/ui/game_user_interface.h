// What the game screen asks of the in-game user interface: it starts it once, resets
// it when a game starts and when it is left, advances it with the real time step (also
// while paused), draws it over the scene, hands it the input and asks it for the quit
// box that Escape opens.
#pragma once

#include <string>
#include <vector>

#include "input/input_listener.h"

class GameUserInterface : public InputListener {
 public:
  virtual bool Init() = 0;
  virtual void ResetState() = 0;
  virtual void Update(float dt) = 0;
  virtual void Render() = 0;
  // False while a box is already open.
  virtual bool ShowQuitBox() = 0;
  // Buttons the quit box offers after "leave" (0) and "stay" (1), numbered on from 2.
  virtual void SetQuitBoxExtras(std::vector<std::wstring> captions) { (void)captions; }
  // The quit box also over a box a script put up, which waits beneath it and comes
  // back when the quit box closes; false while the quit box is open.
  virtual bool ShowQuitBoxOverBox() { return ShowQuitBox(); }
  // Nothing on screen waits for the player: no box, no choices.
  virtual bool IsIdle() const { return true; }
  // The index of the button that closed the last box; -1 while one is open.
  virtual int GetMessageBoxResult() const = 0;
  virtual void SetInputEnabled(bool enabled) = 0;
  virtual bool IsInputEnabled() const = 0;
  // Ends the lines being said (the player skipped them); false when nobody talks or the
  // input has other business (a box or the choices are up).
  virtual bool SkipSpeech() = 0;
  // While paused the interface says so over the scene.
  virtual void SetPaused(bool paused) { (void)paused; }
  // While shown, every image area of the current camera and every entity that can be
  // picked is marked with its name over the scene.
  virtual void SetHotspotsShown(bool shown) = 0;
  // What a saved game keeps of the interface: the verb and whose inventory the bar shows.
  virtual int GetVerb() const { return 0; }
  virtual void SetVerb(int verb) { (void)verb; }
  virtual std::string GetInventoryOwner() const { return {}; }
  virtual void SetInventoryOwner(const std::string& name) { (void)name; }
  // A short line over the scene for a few seconds ("Game saved"); a new one replaces it.
  virtual void ShowNote(const std::wstring& text) { (void)text; }
};
