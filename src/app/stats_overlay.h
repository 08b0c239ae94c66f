// The statistics overlay: yellow lines over a black shadow in the top left corner, the
// frame rate and the engine's frame counters, each part switched on from the console.
// It keeps the values of the last rendered frame and draws them at once with the
// engine's system font.
#pragma once

#include "render/engine.h"
#include "world/game_console.h"

class ModuleStack;

class StatsOverlay : public GameStatsOverlay {
 public:
  explicit StatsOverlay(Engine* engine) : engine_(engine) {}

  // Switching the rate either way forgets the last one.
  void SetShowFps(bool on) {
    showFps_ = on;
    fps_ = 0;
  }
  void SetShowEngine(bool on) { showEngine_ = on; }
  bool showFps() const { return showFps_; }
  bool showEngine() const { return showEngine_; }
  float fps() const { return fps_; }
  const RenderStats& counters() const { return counters_; }

  void Update() override;
  void Draw() override;

 private:
  // Black one pixel right and down, then yellow in place.
  void PrintShadowed(int y, const wchar_t* text) const;

  Engine* engine_;
  bool showFps_ = false;
  bool showEngine_ = false;
  float fps_ = 0;
  RenderStats counters_{};
};

StatsOverlay* GetStatsOverlay();
// Logs nothing.
StatsOverlay& CreateStatsOverlay(ModuleStack& owner, Engine* engine);
