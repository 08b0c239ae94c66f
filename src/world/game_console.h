// What the game asks of the developer console and the statistics overlay, which live
// above the world: the program hands the game a starter that creates both among the
// game's modules. While the console is open it is the input driver's listener instead
// of the game; the game advances and draws it each frame and takes the input back
// once it asks to close. The overlay reads the engine's counters after each rendered
// frame and draws them while the console is closed.
#pragma once

#include "input/input_listener.h"

class Game;
class ModuleStack;

class GameConsole : public InputListener {
 public:
  virtual bool IsOpen() const = 0;
  // Opening clears a pending request to close.
  virtual void SetOpen(bool open) = 0;
  // False once Escape, Tab or "quit" asked to close.
  virtual bool Update(float dt) = 0;
  // Queues the console's frame (between BeginScene and RenderScene).
  virtual void Draw() = 0;
};

class GameStatsOverlay {
 public:
  virtual ~GameStatsOverlay() = default;
  // After the engine rendered a frame: its frame rate and counters.
  virtual void Update() = 0;
  // Draws at once, after RenderScene.
  virtual void Draw() = 0;
};

struct GameConsoleModules {
  GameConsole* console = nullptr;
  GameStatsOverlay* overlay = nullptr;
};

// Creates the console and the overlay into owner; they borrow the game's engine, scene
// manager and time scale.
using GameConsoleStarter = GameConsoleModules (*)(ModuleStack& owner, Game& game);
