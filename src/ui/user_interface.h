// The layer of the game screen through which the player acts on a scene: the cursor
// that shows the current verb (look, walk, use, talk; the right button cycles them),
// what lies under it (an item of the inventory bar, an entity hit by the pick ray, or
// an image area of the background), the action line at the bottom, the verb scripts a
// click starts, use-with, the dialogue choices and message boxes scripts put up, the
// quit box, the inventory bar and the lines talking entities say above their heads.
//
// Modes: 0 normal, 1 choosing a dialogue choice, 2 a message box is up (it returns to
// the mode it interrupted). Verb input works only in mode 0 with input enabled.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scripting/script_services.h"
#include "ui/game_user_interface.h"
#include "ui/inventory_bar.h"
#include "ui/message_box.h"
#include "ui/text_list.h"

class Engine;
class EntityManager;
class Font;
class GameSceneManager;
class ModuleStack;
class Project;
class ScriptManager;
class Sprite;
struct ImageArea;

enum UserInterfaceMode { kModeNormal = 0, kModeChoosing = 1, kModeMessageBox = 2 };
enum Verb { kVerbLook = 0, kVerbWalk = 1, kVerbUse = 2, kVerbTalk = 3, kVerbCount = 4 };

// What the interface works on; every pointer is borrowed and may be null (nothing is
// picked, no script starts).
struct UserInterfaceServices {
  EntityManager* entities = nullptr;
  GameSceneManager* scenes = nullptr;
  ScriptManager* scripts = nullptr;
  // The player's subtitles: off hides the lines heard from voice files. None: shown.
  std::function<bool()> subtitles = nullptr;
};

class UserInterface : public GameUserInterface, public ScriptUserInterface {
 public:
  UserInterface(Engine& engine, Project& project, int screenWidth, int screenHeight);
  ~UserInterface() override;

  void SetServices(const UserInterfaceServices& services);

  // The game screen's side.
  bool Init() override;
  void ResetState() override;
  void Update(float dt) override;
  void Render() override;
  bool ShowQuitBox() override;
  bool ShowQuitBoxOverBox() override;
  void SetQuitBoxExtras(std::vector<std::wstring> captions) override { quitExtras_ = std::move(captions); }
  bool IsIdle() const override { return mode_ == kModeNormal && !messageBox_; }
  int GetMessageBoxResult() const override { return messageBoxResult_; }
  void SetInputEnabled(bool enabled) override { inputEnabled_ = enabled; }
  bool IsInputEnabled() const override { return inputEnabled_; }
  bool SkipSpeech() override;
  void SetPaused(bool paused) override { paused_ = paused; }
  bool paused() const { return paused_; }
  void SetHotspotsShown(bool shown) override { hotspotsShown_ = shown; }
  bool hotspotsShown() const { return hotspotsShown_; }
  struct Hotspot {
    std::wstring name;
    int x = 0, y = 0;  // the marker's centre, screen pixels
  };
  // What the markers show now: the current camera's image areas at their centres, then
  // the pickable entities in front of the camera at their bounding spheres' centres.
  std::vector<Hotspot> Hotspots() const;
  int GetVerb() const override { return verb_; }
  // A verb outside the four is the first.
  void SetVerb(int verb) override { verb_ = verb >= 0 && verb < kVerbCount ? verb : kVerbLook; }
  std::string GetInventoryOwner() const override { return inventory_.entityName(); }
  void SetInventoryOwner(const std::string& name) override { inventory_.SetEntity(name); }
  void ShowNote(const std::wstring& text) override {
    note_ = text;
    noteTime_ = text.empty() ? 0.0f : kNoteSeconds;
  }
  const std::wstring& note() const { return note_; }
  static constexpr float kNoteSeconds = 2.5f;

  void OnKeyDown(int scanCode, const std::uint8_t* keys) override;
  void OnKeyUp(int scanCode, const std::uint8_t* keys) override;
  void OnLeftButtonDown(const MouseState& m) override;
  void OnLeftButtonUp(const MouseState& m) override;
  void OnRightButtonDown(const MouseState& m) override;
  void OnRightButtonUp(const MouseState& m) override;
  void OnMouseMoveX(const MouseState& m) override;
  void OnMouseMoveY(const MouseState& m) override;

  // The scripts' side.
  bool IsBusy() const override { return mode_ != kModeNormal; }
  void ClearChoices() override;
  void AddChoice(const TextRef& id) override;
  // Entering choosing forgets the last pick.
  void SetMode(int mode) override;
  // "No text" while no choice has been picked since the choices went up: there is no
  // item to read, and scripts then see an identifier that matches none of theirs.
  TextRef GetSelectedChoice() const override;
  std::string GetSecondEntityName() const override { return secondEntityName_; }
  void SetInventoryEntity(const std::string& name) override { inventory_.SetEntity(name); }
  void GetMousePosition(int* x, int* y) const override {
    *x = mouseX_;
    *y = mouseY_;
  }
  // While a box is open the next one waits and opens once it has closed.
  void ShowMessageBox(const std::vector<TextRef>& ids) override { ShowMessageBox(ids, nullptr); }
  void ShowMessageBox(const std::vector<TextRef>& ids, Sprite* icon);

  InventoryBar& GetInventoryBar() { return inventory_; }
  // The image area under the cursor; null for none.
  const ImageArea* GetHoverArea() const { return hoverArea_; }
  int GetHoverEntity() const { return hoverEntity_; }
  bool hoverFromInventory() const { return hoverFromInventory_; }
  int GetSecondEntity() const { return secondEntity_; }
  bool useWithPending() const { return useWithPending_; }
  Sprite* useWithIcon() const { return useWithIcon_; }
  int mode() const { return mode_; }
  int verb() const { return verb_; }
  float cursorScale() const { return cursorScale_; }
  float pulseSpeed() const { return pulseSpeed_; }
  int selectedChoice() const { return selectedChoice_; }
  MessageBox* messageBox() const { return messageBox_.get(); }
  TextList& choices() { return choices_; }
  const std::wstring& verbWord(int verb) const { return verbWords_[static_cast<std::size_t>(verb)]; }
  // The sprite the cursor is drawn with now (null: none), and its colour.
  Sprite* CurrentCursor() const;
  Colour CursorColour() const;
  // The action line as it would be drawn now; empty when it is not drawn.
  std::wstring ActionText() const;
  // The action line's glyphs and the speech texts' glyphs of the last Render.
  const std::vector<PlacedGlyph>& actionGlyphs() const { return actionGlyphs_; }
  const std::vector<PlacedGlyph>& speechGlyphs() const { return speechGlyphs_; }
  const std::vector<PlacedGlyph>& pausedGlyphs() const { return pausedGlyphs_; }
  Font* speechFont() const { return speechFont_; }
  // The word between the two names of a use-with action line.
  const std::wstring& connector() const { return connector_; }

  // The entity under a screen pixel: an item of the open inventory bar first, then the
  // nearest active, pickable, unowned entity the pick ray hits; -1 for none.
  int EntityAt(int x, int y, bool* fromInventory);
  const ImageArea* ImageAreaAt(int x, int y) const;

  static constexpr float kPulseSpeed = 0.6f;
  static constexpr float kPulseLow = 0.9f;
  static constexpr float kPulseHigh = 1.1f;
  static constexpr float kUseWithIconAlpha = 0.7f;
  static constexpr float kPulseMinAlpha = 0.75f;
  static constexpr std::size_t kTextCapacity = 1024;

 private:
  struct WaitingBox {
    std::vector<TextRef> ids;
    Sprite* icon = nullptr;
  };
  void OpenMessageBox(const std::vector<TextRef>& ids, Sprite* icon);
  void UpdatePulse(float dt);
  void ActWithVerb();
  // The project's reply speaker says the reply just picked.
  void SayReply();
  void StartVerbScript(const std::string& name);
  void StartDefaultScript();
  void ClearUseWith();
  void RenderActionLine();
  void RenderSpeech();
  void RenderCursor();
  void RenderPaused();
  void RenderHotspots();
  void RenderNote();
  std::wstring EntityText(int entity) const;

  Engine& engine_;
  Project& project_;
  int screenWidth_, screenHeight_;
  UserInterfaceServices services_;

  std::wstring verbWords_[kVerbCount];
  std::wstring connector_;
  std::wstring pausedWord_;
  Sprite* cursors_[kVerbCount + 1] = {};
  Sprite* exclamation_ = nullptr;
  Font* cursorFont_ = nullptr;
  Font* speechFont_ = nullptr;

  int mouseX_ = 0, mouseY_ = 0;
  float cursorScale_ = 1.0f;
  float pulseSpeed_ = 0.0f;
  int mode_ = kModeNormal;
  int previousMode_ = kModeNormal;
  int verb_ = kVerbLook;
  bool inputEnabled_ = true;
  bool paused_ = false;
  const ImageArea* hoverArea_ = nullptr;
  int hoverEntity_ = -1;
  bool hoverFromInventory_ = false;
  bool useWithPending_ = false;
  int secondEntity_ = -1;
  std::string secondEntityName_;
  Sprite* useWithIcon_ = nullptr;  // borrowed from the inventory bar's item
  int selectedChoice_ = -1;
  TextList choices_;
  InventoryBar inventory_;
  std::unique_ptr<MessageBox> messageBox_;
  // A script's box the quit box was put over.
  std::unique_ptr<MessageBox> suspendedBox_;
  std::vector<WaitingBox> waitingBoxes_;
  std::vector<std::wstring> quitExtras_;
  int messageBoxResult_ = -1;
  bool hotspotsShown_ = false;

  std::vector<PlacedGlyph> actionGlyphs_;
  std::vector<PlacedGlyph> speechGlyphs_;
  std::vector<PlacedGlyph> pausedGlyphs_;
  std::wstring note_;
  float noteTime_ = 0.0f;
  std::vector<PlacedGlyph> noteGlyphs_;
};

UserInterface* GetUserInterface();
// Logs "Init." under "USER_INTERFACE" (and "ShutDown." when owner releases it).
UserInterface& CreateUserInterface(ModuleStack& owner, Engine& engine, Project& project, int screenWidth,
                                   int screenHeight);
