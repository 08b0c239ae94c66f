// What the game asks of its screens, which live above the world: the program hands the
// game a starter that creates and registers them among the game's modules; the game
// opens and closes them by number, advances and draws them each frame and passes the
// input on to the top one.
#pragma once

#include "input/input_listener.h"

class Game;
class ModuleStack;

// Screen numbers.
inline constexpr int kScreenMainMenu = 1;
inline constexpr int kScreenGame = 2;
inline constexpr int kScreenOptions = 3;
inline constexpr int kScreenCredits = 4;
inline constexpr int kScreenLoading = 5;
// The saved games' slots, to save into and to load from.
inline constexpr int kScreenSaveSlots = 6;
inline constexpr int kScreenLoadSlots = 7;

class GameScreens : public InputListener {
 public:
  // False when there is no such screen or it would not open.
  virtual bool Open(int id) = 0;
  virtual bool Close(int id) = 0;
  virtual bool IsOpen(int id) const = 0;
  virtual bool AnyOpen() const = 0;
  virtual void Update(float dt) = 0;
  // The top screen.
  virtual void Render() = 0;
  virtual void SetLoadingPercent(int percent) = 0;
  // The window's close request, meant for the screen shown.
  virtual void OnCloseRequest() = 0;
};

// Starts the in-game user interface into owner, after the script manager and before the
// scene manager; the screens' starter then connects it.
using GameUserInterfaceStarter = void (*)(ModuleStack& owner, Game& game);

// Creates the screens into owner and starts each; null when one failed to start (its
// own report was shown).
using GameScreensStarter = GameScreens* (*)(ModuleStack& owner, Game& game);
