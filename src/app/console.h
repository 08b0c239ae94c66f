// The developer console: a grey band over the upper half of the screen with a list of
// coloured lines, an input line with a blinking cursor and a command history. It runs
// a fixed table of commands that switch the engine's and the scene manager's debug
// drawing, show the scene's information, read and set the game's time factor and
// query the engine. Every failure is a red line in the console; nothing is logged.
//
// Keys arrive as DirectInput scan codes while it is the input listener: Escape or Tab
// ask to close, Enter runs the line, Up and Down browse the history, Ctrl + Up / Down
// scroll. The text, the history and the scroll position survive closing.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "render/font.h"
#include "world/game_console.h"

class Engine;
class GameSceneManager;
class StatsOverlay;

class Console : public GameConsole {
 public:
  struct Line {
    Colour colour;  // alpha 1
    std::wstring text;
  };

  static constexpr float kBlinkInterval = 0.25f;  // seconds per cursor phase
  static constexpr std::size_t kInputCapacity = 1023;
  static constexpr const char* kFontFile = "Fonts/arial12b.fnt";
  static constexpr Colour kTitleColour{0, 1, 0, 1};
  static constexpr Colour kInfoColour{1, 1, 1, 1};
  static constexpr Colour kErrorColour{1, 0, 0, 1};

  // Prints the welcome and loads the font through engine (without one, or without the
  // font, only the band is drawn). The scene manager and the time factor are the
  // game's, looked up when a command runs; overlay may be null.
  Console(Game& game, Engine* engine, StatsOverlay* overlay);
  ~Console() override;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  bool IsOpen() const override { return open_; }
  void SetOpen(bool open) override {
    open_ = open;
    closeRequested_ = !open;
  }
  bool Update(float dt) override;
  void Draw() override;
  void AppendLine(std::wstring_view text, const Colour& colour);

  void OnKeyDown(int scanCode, const std::uint8_t* keyState) override;
  void OnKeyUp(int scanCode, const std::uint8_t* keyState) override;
  void OnChar(wchar_t c) override;

  const std::vector<Line>& lines() const { return lines_; }
  const std::vector<std::wstring>& history() const { return history_; }
  const std::wstring& input() const { return input_; }
  int scrollBack() const { return scrollBack_; }
  bool cursorVisible() const { return cursorVisible_; }
  bool closeRequested() const { return closeRequested_; }
  bool hasFont() const { return font_ != nullptr; }
  // What the last Draw handed the engine.
  std::span<const PlacedGlyph> glyphs() const { return glyphs_; }

 private:
  struct Command;
  static std::span<const Command> Commands();

  void Execute();
  void Run(const Command& command, const std::vector<std::wstring>& words);
  void Print(const Colour& colour, const wchar_t* format, ...);
  void PrintHelp();
  void PrintSceneInfo();
  void SetCamera(std::wstring_view argument);
  void SetTimeFactor(std::wstring_view argument);
  void ReloadScripts();
  void BrowseOlder();
  void BrowseNewer();
  GameSceneManager* Scenes() const;

  Game& game_;
  Engine* engine_;
  StatsOverlay* overlay_;
  Font* font_ = nullptr;
  bool open_ = false;
  bool closeRequested_ = false;
  bool cursorVisible_ = true;
  bool ctrlDown_ = false;
  float blinkTimer_ = 0;
  std::wstring input_;
  int historyCursor_ = -1;  // -1 while not browsing
  int scrollBack_ = 0;      // newest lines hidden from the bottom
  std::vector<Line> lines_;
  std::vector<std::wstring> history_;
  std::vector<PlacedGlyph> glyphs_;
};

Console* GetConsole();
// Logs nothing.
Console& CreateConsole(ModuleStack& owner, Game& game, Engine* engine, StatsOverlay* overlay);
// The game's starter: the overlay, then the console that switches it.
GameConsoleModules StartConsole(ModuleStack& owner, Game& game);
