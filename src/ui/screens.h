// The screens: 1 main menu, 2 game, 3 options, 4 credits, 5 loading, 6 and 7 the saved
// games' slots (saving, loading).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "databases/text_ref.h"
#include "ui/control.h"
#include "ui/game_user_interface.h"
#include "ui/screen.h"
#include "world/player_settings.h"
#include "world/save_game.h"

class Game;
class MessageBox;
class ModuleStack;
class GameScreens;
class Sprite;

// "New game", "Options", "Credits" and "Exit"; with a saved game kept, also "Continue"
// (the newest save) above them and "Load game" below "New game".
class MainMenuScreen : public Screen {
 public:
  // How long the menu's music cross-fades from what played before.
  static constexpr float kMusicFadeSeconds = 1.5f;

  MainMenuScreen(Engine& engine, Game& game);
  ~MainMenuScreen() override;
  bool Init() override;
  // Lays out the saves' buttons and starts the project's menu music, if it names one.
  bool Open() override;
  void Render() override;
  void OnKeyDown(int scanCode, const std::uint8_t* keys) override;

  // The four of every game, in their order.
  Button& button(int index) { return *buttons_[index]; }
  Button& continueButton() { return *continue_; }
  Button& loadButton() { return *load_; }
  const ControlRect& panel() const { return panel_; }
  // The slot "Continue" loads; empty while there is no save.
  const std::string& newestSlot() const { return newest_; }

  static constexpr int kButtons = 4;

 private:
  // The column of the buttons shown, centred, and the panel around it.
  void Layout();

  Game& game_;
  Font* font_ = nullptr;
  Button* buttons_[kButtons] = {};
  Button* continue_ = nullptr;
  Button* load_ = nullptr;
  std::string newest_;
  ControlRect panel_;
  Colour outline_;
};

// The game itself: the scene, its scripts and entities under the user interface;
// Space pauses, Escape asks whether to leave; a left click or the period key ends the
// line being said; holding H or the middle button shows what can be acted on.
class GameScreen : public Screen {
 public:
  // ui is borrowed: the game's modules own it and release it after the screens.
  GameScreen(Engine& engine, Game& game, GameUserInterface& ui);
  bool Init() override;
  bool Open() override;
  bool Close() override;
  void Update(float dt) override;
  void Render() override;
  void OnKeyDown(int scanCode, const std::uint8_t* keys) override;
  void OnKeyUp(int scanCode, const std::uint8_t* keys) override;
  void OnMouseMoveX(const MouseState& m) override;
  void OnMouseMoveY(const MouseState& m) override;
  void OnRightButtonDown(const MouseState& m) override;
  void OnLeftButtonDown(const MouseState& m) override;
  void OnRightButtonUp(const MouseState& m) override;
  void OnLeftButtonUp(const MouseState& m) override;
  void OnCloseRequest() override;
  void OnMiddleButtonDown(const MouseState& m) override;
  void OnMiddleButtonUp(const MouseState& m) override;

  bool paused() const { return paused_; }
  bool quitBoxOpen() const { return quitBoxOpen_; }
  // F5: saves to the quick slot now when the game is at a safe point, else at the next
  // one (with a note meanwhile); F9 loads it. Leaving through the quit box saves the
  // autosave slot first, as the game stood when the box opened.
  static constexpr const char* kQuickSlot = "Quick";
  static constexpr const char* kAutoSlot = "Auto";
  // A save asked for that many seconds without a safe point is given up.
  static constexpr float kSaveWaitSeconds = 30.0f;
  // Empty when the player may save now, else why not.
  std::string SaveProblem();
  bool SaveToSlot(const std::string& slot);
  // False, with the game going on as it was, when the save cannot be read; false with
  // the menu back when its scene does not load.
  bool LoadFromSlot(const std::string& slot);
  bool saveWanted() const { return saveWanted_; }
  // The quit box's "Save" (offered when the box opened at a safe point) and "Load"
  // open the slots over the paused game, which goes on when they close.
  bool CanSaveFromBox() const { return quitSnapshot_.has_value(); }
  // The game as the quit box found it, with its picture, into the slot.
  bool SaveSnapshot(const std::string& slot);
  // The next Open plays this save instead of starting the scene anew.
  void OpenWithSave(SaveRecord record) { pendingLoad_ = std::move(record); }

  // How long the game waits, with the controls off and nothing left to turn them on,
  // before it goes back to the main menu.
  static constexpr float kDeadEndSeconds = 1.5f;
  GameUserInterface& ui() { return ui_; }

 private:
  void ResetWorld();
  void Pause();
  void HoldVoices(bool held);
  void OpenQuitBox(bool overBox);
  void Leave();
  void UpdateWantedSave(float dt);
  // The record into the emptied world; false (after the report) when its scene does not load.
  bool Restore(const SaveRecord& record);
  void Resume();

  Game& game_;
  GameUserInterface& ui_;
  bool paused_ = false;
  bool voicesHeld_ = false;  // what the audio was last told of the pause
  bool quitBoxOpen_ = false;
  bool savedInput_ = true;
  // How long nothing could give the player the controls back (seconds).
  float deadEnd_ = 0.0f;
  bool hotspotKey_ = false;
  bool hotspotButton_ = false;
  bool saveWanted_ = false;
  float saveWait_ = 0.0f;
  // The game as the quit box found it, when that was a safe point, and its picture.
  std::optional<SaveRecord> quitSnapshot_;
  SaveThumbnail quitThumbnail_;
  // What the quit box's buttons from 2 on open: kScreenSaveSlots or kScreenLoadSlots.
  std::vector<int> quitExtras_;
  // The slots opened from the quit box, while they are up.
  int slotsOpen_ = 0;
  std::optional<SaveRecord> pendingLoad_;
};

// One slot of the saved games: its picture (a blank tile when it has none), its number
// with the place, and the date; "Empty" or "Damaged save" instead where there is no save
// to load. Takes Enter and the left button like a button.
class SlotTile : public Control {
 public:
  SlotTile(Engine& engine, Font* font);
  ~SlotTile() override;
  // texts: the empty and the damaged captions.
  void Show(const SaveSlot& slot, int number, const std::wstring& empty, const std::wstring& damaged);
  void SetPosition(int left, int top);
  void SetColours(const Colour& normal, const Colour& focus) {
    normal_ = normal;
    focusColour_ = focus;
  }
  void SetClickHandler(std::function<void()> handler) { onClick_ = std::move(handler); }

  const SaveSlot& slot() const { return slot_; }
  bool hasPicture() const { return picture_ != nullptr; }
  const std::wstring& title() const { return title_; }
  const std::wstring& date() const { return date_; }

  void Update(float dt) override;
  void Render() override;
  void SetFocus(bool focus) override;
  void OnKeyDown(int scanCode, const std::uint8_t* keys) override;
  void OnKeyUp(int scanCode, const std::uint8_t* keys) override;
  void OnLeftButtonDown(const MouseState& m) override;
  void OnLeftButtonUp(const MouseState& m) override;

  static constexpr int kPictureWidth = 80;
  static constexpr int kPictureHeight = 60;
  static constexpr int kWidth = 290;
  static constexpr int kHeight = 66;

 private:
  void Release();

  Font* font_;
  SaveSlot slot_;
  std::unique_ptr<Sprite> picture_;
  std::wstring title_, date_;
  std::vector<PlacedGlyph> glyphs_;
  Colour normal_{1, 1, 1, 1}, focusColour_{1, 1, 0, 1};
  FocusPulse pulse_;
  bool pressed_ = false;
  std::function<void()> onClick_;
};

// The ten slots of saved games over the menu's picture, two columns of five, and "Back".
// Saving (id 6, from the quit box) writes the moment the box opened into the chosen
// slot, asking first before it replaces a kept game; loading (id 7, from the quit box
// or the main menu) plays the chosen save. Escape or "Back" go back.
class SlotScreen : public Screen {
 public:
  enum class Mode { kSave, kLoad };
  SlotScreen(Engine& engine, Game& game, int id, Mode mode);
  ~SlotScreen() override;
  bool Init() override;
  // Reads the slots as they are now.
  bool Open() override;
  void Update(float dt) override;
  void Render() override;
  void OnKeyDown(int scanCode, const std::uint8_t* keys) override;
  void OnKeyUp(int scanCode, const std::uint8_t* keys) override;
  void OnMouseMoveX(const MouseState& m) override;
  void OnMouseMoveY(const MouseState& m) override;
  void OnLeftButtonDown(const MouseState& m) override;
  void OnLeftButtonUp(const MouseState& m) override;
  void OnCloseRequest() override;

  SlotTile& tile(int index) { return *tiles_[index]; }
  Button& back() { return *back_; }
  // The question before a kept game is saved over; null while none is asked.
  MessageBox* question() { return question_.get(); }
  // A line under the slots: why a slot cannot be taken.
  const std::wstring& status() const { return status_; }

  static constexpr int kSlots = kSaveSlotCount;

 private:
  void Take(int index);
  void Save(int index);
  void Load(int index);
  void Leave();
  std::wstring Text(const char* id, const wchar_t* fallback) const;

  Game& game_;
  Mode mode_;
  Font* font_ = nullptr;   // title and "Back"
  Font* small_ = nullptr;  // the tiles and the status line
  SlotTile* tiles_[kSlots] = {};
  Button* back_ = nullptr;
  std::unique_ptr<MessageBox> question_;
  int asked_ = -1;
  std::wstring status_;
  std::vector<PlacedGlyph> titleGlyphs_, statusGlyphs_;
  std::wstring empty_, damaged_, cannotLoad_;
  ControlRect panel_;
  Colour outline_;
};

// Options and credits: a picture that fades in from white and, on Escape, back out.
class PictureScreen : public Screen {
 public:
  // caption: a text drawn at the picture's foot in the menu font; none for no text.
  PictureScreen(Engine& engine, Game& game, int id, std::string image, TextRef caption = {});
  ~PictureScreen() override;
  bool Init() override;
  void Render() override;
  bool Open() override;
  bool Close() override;
  void Update(float dt) override;
  void OnKeyDown(int scanCode, const std::uint8_t* keys) override;
  // Closes it even while it fades in: a window's close is never meant for what came before.
  void OnCloseRequest() override;

 protected:
  Game& game_;

 private:
  std::string image_;
  TextRef caption_;
  Font* font_ = nullptr;
  std::vector<PlacedGlyph> captionGlyphs_;
};

// Options: over its picture, the master volume, the gains of the sounds, the music and
// the voices under it, the text speed, full screen, subtitles and "Back".
// Up and Down (or the mouse) choose a row; Left and Right, a click (the right button
// backwards) or Enter change its value, which applies at once and is kept for the next
// run. Escape or "Back" leave.
class OptionsScreen : public PictureScreen {
 public:
  OptionsScreen(Engine& engine, Game& game, std::string image);
  ~OptionsScreen() override;
  bool Init() override;
  void Update(float dt) override;
  void Render() override;
  void OnKeyDown(int scanCode, const std::uint8_t* keys) override;
  void OnRightButtonDown(const MouseState& m) override;

  enum Row {
    kVolume,
    kSoundsVolume,
    kMusicVolume,
    kVoicesVolume,
    kTextSpeed,
    kFullscreen,
    kSubtitles,
    kBack,
    kRows
  };
  Button& button(int row) { return *buttons_[row]; }

  static constexpr float kVolumeStep = 0.1f;
  static constexpr float kTextSpeedStep = 0.25f;

 private:
  // Steps the row's value up (+1) or down (-1), wrapping at the ends.
  void Change(int row, int direction);
  // Whole steps from silence to full, wrapping round.
  static float StepVolume(float volume, int direction);
  void ShowValues();
  std::wstring Text(int id, const wchar_t* fallback) const;

  Font* font_ = nullptr;
  Button* buttons_[kRows] = {};
  ControlRect panel_;
  Colour outline_;
  std::wstring labels_[kRows];
  std::wstring on_, off_;
  PlayerSettings shown_;
};

class LoadingScreen : public Screen {
 public:
  LoadingScreen(Engine& engine, Game& game);
  bool Init() override;
  void Render() override;
  void SetPercent(int percent) { percent_ = percent; }
  int percent() const { return percent_; }

 private:
  Game& game_;
  int percent_ = 0;
};

// The in-game user interface among the game's modules (the game's starter for it);
// nothing without an engine.
void StartUserInterface(ModuleStack& owner, Game& game);

// The game's screens, registered in number order into owner; null after the report of
// a screen that failed to start.
GameScreens* StartGameScreens(ModuleStack& owner, Game& game);
