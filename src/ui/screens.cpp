/*
 * Supplies the game's screens and the function that builds and registers them. The screens open
 * and close one another by id through Game, and the saved-game screens reach GameScreen through
 * the manager. GameScreen drives the world and the user interface and keeps the snapshot taken
 * before the quit box opens, which the save slots later write out. A record to load travels the
 * other way, from the menu or a slot through OpenWithSave into GameScreen::Open and Restore, or
 * straight through LoadFromSlot when a game is already open.
 */
#include "ui/screens.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <cwchar>
#include <optional>

#include "core/log.h"
#include "core/module.h"
#include "databases/entity_manager.h"
#include "core/text.h"
#include "render/engine.h"
#include "render/sprite.h"
#include "scripting/game_script_manager.h"
#include "ui/message_box.h"
#include "ui/screen_manager.h"
#include "ui/text_layout.h"
#include "ui/ui_sound.h"
#include "ui/user_interface.h"
#include "world/game.h"
#include "world/game_audio.h"
#include "world/game_scene_manager.h"

namespace {

constexpr Colour kWhite{1, 1, 1, 1};
constexpr std::size_t kCaptionCapacity = 1024;

Colour ToColour(const Rgba& c) {
  return {c.r, c.g, c.b, c.a};
}

// The menu and the options share their look: centred buttons in the menu colours on a
// dark panel with an outline, Up and Down going round the column.
std::unique_ptr<Button> MakeMenuButton(Engine& engine, Font* font, const Project& project,
                                       const std::wstring& caption, float x, float y) {
  auto button = std::make_unique<Button>(engine);
  button->SetFont(font);
  button->SetCaption(caption);
  button->SetCaptionColour(ToColour(project.GetMenuColour()));
  button->SetFocusColour(ToColour(project.GetMenuHighlightColour()));
  button->SetPosition(x, y, 0);
  button->SetOverSound("Sounds/Over.wav");
  button->SetClickSound("Sounds/MenuClick.wav");
  return button;
}

// The modulo closes the column into a ring: of 4 buttons, down from 3 gives (3 + 1) % 4 = 0 and up
// from 0 gives (0 + 4 - 1) % 4 = 3. Adding count first keeps the dividend from going negative. A
// single button links to itself.
void LinkColumn(Button* const* buttons, int count) {
  for (int i = 0; i < count; ++i) {
    buttons[i]->down = buttons[(i + 1) % count];
    buttons[i]->up = buttons[(i + count - 1) % count];
  }
}

// Wide enough for chars characters, from a line above the first button to one below the last.
ControlRect PanelAround(const Button& first, const Button& last, std::size_t chars, int charWidth,
                        int screenWidth, int lineHeight) {
  // The full text width goes on each side of the middle, so the panel is twice as wide as chars: 8
  // characters of width 10 on a 640 screen give 240 to 400.
  const int n = static_cast<int>(chars);
  float x = 0, top = 0, bottom = 0, z = 0;
  first.GetPosition(&x, &top, &z);
  last.GetPosition(&x, &bottom, &z);
  return {screenWidth / 2 - charWidth * n, screenWidth / 2 + charWidth * n,
          static_cast<std::int32_t>(top) - lineHeight, static_cast<std::int32_t>(bottom) + lineHeight};
}

// The project's text of that identifier where its string database has one, else fallback.
std::wstring TextOr(const char* id, const wchar_t* fallback) {
  std::wstring text = LocalisedText(id, kCaptionCapacity);
  return text.empty() ? fallback : text;
}

void DrawPanel(Engine& engine, const ControlRect& panel, const Colour& outline) {
  const Point2 topLeft{static_cast<float>(panel.left), static_cast<float>(panel.top)};
  const Point2 bottomRight{static_cast<float>(panel.right), static_cast<float>(panel.bottom)};
  engine.AddFilledRect(topLeft, bottomRight, {0, 0, 0, 0.8f});
  // One pixel outside the fill, so the outline is not drawn over the panel's edge.
  engine.AddRectOutline({topLeft.x - 1, topLeft.y - 1}, {bottomRight.x + 1, bottomRight.y + 1}, outline);
}

}  // namespace

MainMenuScreen::MainMenuScreen(Engine& engine, Game& game) : Screen(engine, kScreenMainMenu), game_(game) {}

MainMenuScreen::~MainMenuScreen() {
  // The buttons use font_, and ~Screen would clear them only after this body had released it.
  controls_.clear();
  if (font_) engine_.ReleaseFont(font_);
}

bool MainMenuScreen::Init() {
  Project& project = game_.GetProject();
  LoadBackground(project.mainMenuImage);
  font_ = engine_.LoadFont(project.mainMenuFont);
  if (!font_) {
    ShowError(L"Error loading manu font.");
    return false;
  }
  // Matched by index to the project's menu texts and to buttons_.
  static const wchar_t* const kDefaults[kButtons] = {L"New game", L"Options", L"Credits", L"Exit"};
  // The raw pointers stay good because controls_ holds each button by unique_ptr. Position 0, 0
  // stands until Layout places the button.
  auto add = [&](const std::wstring& caption) {
    return static_cast<Button*>(&AddControl(MakeMenuButton(engine_, font_, project, caption, 0, 0)));
  };
  // In the order they are shown, which is also the order the focus starts from.
  continue_ = add(TextOr("UISV01", L"Continue"));
  for (int i = 0; i < kButtons; ++i) {
    std::wstring caption = LocalisedText(project.GetMenuText(i).Id(), kCaptionCapacity);
    if (caption.empty()) caption = kDefaults[i];
    buttons_[i] = add(caption);
    // Added right after New game, which gives Continue, New game, Load game, Options, Credits,
    // Exit.
    if (i == 0) load_ = add(TextOr("UISV02", L"Load game"));
  }
  continue_->SetClickHandler([this](Button&) {
    SaveRecord record;
    std::string error;
    const Project& project = game_.GetProject();
    // Read again: the newest save may have changed since the menu opened.
    if (newest_.empty() || !ReadSaveFile(SaveFilePath(project.name, newest_), project.name, &record, &error)) {
      // The save is gone or unreadable: look for another and lay the menu out again, which hides
      // Continue when none is left. The menu stays open.
      newest_ = NewestSaveSlot(project.name);
      Layout();
      return;
    }
    game_.CloseScreen(kScreenMainMenu);
    GameScreens* screens = game_.GetScreenManager();
    auto* manager = static_cast<ScreenManager*>(screens);
    auto* gameScreen = manager ? static_cast<GameScreen*>(manager->Find(kScreenGame)) : nullptr;
    // Handed over before the screen opens, because GameScreen::Open takes its pending record at
    // the very start.
    if (gameScreen) gameScreen->OpenWithSave(std::move(record));
    if (screens && !screens->Open(kScreenGame)) screens->Open(kScreenMainMenu);
  });
  load_->SetClickHandler([this](Button&) { game_.OpenScreen(kScreenLoadSlots, false); });
  buttons_[0]->SetClickHandler([this](Button&) {
    game_.CloseScreen(kScreenMainMenu);
    // A game that cannot start leaves the player on the menu, not on an empty window.
    GameScreens* screens = game_.GetScreenManager();
    if (screens && !screens->Open(kScreenGame)) screens->Open(kScreenMainMenu);
  });
  buttons_[1]->SetClickHandler([this](Button&) { game_.OpenScreen(kScreenOptions, false); });
  buttons_[2]->SetClickHandler([this](Button&) { game_.OpenScreen(kScreenCredits, false); });
  buttons_[3]->SetClickHandler([this](Button&) { game_.RequestQuit(); });
  outline_ = ToColour(project.GetMenuColour());
  LoadPointer("Gfx/Cursor05.png");
  Layout();
  return true;
}

bool MainMenuScreen::Open() {
  // Looked up at each opening, as a game may have been saved since the last. Layout has to come
  // before Screen::Open, which focuses the first visible, enabled button: Continue with a save,
  // New game without.
  newest_ = NewestSaveSlot(game_.GetProject().name);
  Layout();
  const bool opened = Screen::Open();
  const std::string& music = game_.GetProject().menuMusic;
  if (GameAudio* audio = game_.GetAudio(); audio && !music.empty())
    audio->PlayMusic(music, kMusicFadeSeconds, true);
  return opened;
}

void MainMenuScreen::Layout() {
  const bool saves = !newest_.empty();
  for (Button* button : {continue_, load_}) {
    button->SetVisible(saves);
    button->SetEnabled(saves);
  }
  std::vector<Button*> shown;
  std::size_t longest = 0;
  // The cast needs each control of this screen to be a Button, as Init makes them. Hidden ones
  // take no row and do not widen the panel.
  for (auto& control : controls_) {
    auto* button = static_cast<Button*>(control.get());
    if (!button->visible()) continue;
    shown.push_back(button);
    longest = std::max(longest, button->GetCaption().size());
  }
  // Centred as the four of every game are: the first two lines above the middle.
  const int width = static_cast<int>(game_.GetScreenWidth());
  const int height = static_cast<int>(game_.GetScreenHeight());
  const int lineHeight = font_->GetLineHeight();
  const int count = static_cast<int>(shown.size());
  // At height 480 and line height 20, four buttons lie at 200, 240, 280 and 320, and six run from
  // 160 to 360.
  for (int i = 0; i < count; ++i) {
    shown[static_cast<std::size_t>(i)]->SetPosition(static_cast<float>(width / 2),
                                                    static_cast<float>(height / 2 - (count - 2) * lineHeight +
                                                                       i * 2 * lineHeight),
                                                    0);
  }
  // Just the shown buttons are linked, so the arrows pass over hidden ones. front and back below
  // need at least one shown; Layout itself hides no more than Continue and Load.
  LinkColumn(shown.data(), count);
  panel_ = PanelAround(*shown.front(), *shown.back(), longest, font_->GetCharWidth(), width, lineHeight);
}

void MainMenuScreen::Render() {
  // RenderFade is left out, so a fade started on this screen would not show.
  RenderBackground();
  DrawPanel(engine_, panel_, outline_);
  RenderControls();
  RenderPointer();
}

void MainMenuScreen::OnKeyDown(int scanCode, const std::uint8_t* keys) {
  Screen::OnKeyDown(scanCode, keys);
  if (scanCode == kKeyEscape) game_.RequestQuit();
}

GameScreen::GameScreen(Engine& engine, Game& game, GameUserInterface& ui)
    : Screen(engine, kScreenGame), game_(game), ui_(ui) {}

bool GameScreen::Init() {
  if (!ui_.Init()) {
    ShowError(L"Failed to init user interface.");
    return false;
  }
  return true;
}

void GameScreen::Leave() {
  game_.CloseScreen(kScreenGame);
  game_.OpenScreen(kScreenMainMenu, false);
}

// Clears what one game could leave to the next: pause, quit box, snapshot, wanted save, open
// slots, the dead-end timer and held hotspot inputs, then the interface and the story. savedInput_
// may stay, since Pause writes it before it is read back.
void GameScreen::ResetWorld() {
  paused_ = quitBoxOpen_ = false;
  saveWanted_ = false;
  quitSnapshot_.reset();
  quitThumbnail_ = {};
  quitExtras_.clear();
  slotsOpen_ = 0;
  deadEnd_ = 0.0f;
  hotspotKey_ = hotspotButton_ = false;
  ui_.ResetState();
  ResetStory(game_);
}

bool GameScreen::Open() {
  // Taken out before the reset. Moving from an optional leaves it engaged, so without the explicit
  // reset a later New game would try to restore again.
  std::optional<SaveRecord> saved = std::move(pendingLoad_);
  pendingLoad_.reset();
  ResetWorld();
  state_ = kScreenOpening;
  // Two ways in: restore a saved record, or load the start scene behind the loading screen. Either
  // failure goes through Close and returns false, so the manager does not queue the screen and the
  // caller can go back to the menu.
  if (saved) {
    if (!Restore(*saved)) {
      Close();
      return false;
    }
    state_ = kScreenOpen;
    return true;
  }
  game_.OpenScreen(kScreenLoading, true);
  GameSceneManager* scenes = game_.GetSceneManager();
  const std::string& name = game_.runScene();
  bool loaded = false;
  if (name.empty()) {
    ShowError(L"No scene specified.");
  } else if (!scenes || !scenes->LoadScene(SceneFileFor(name))) {
    ShowError(L"Failed to load scene. Scene \"%hs\", file \"%hs\".", name.c_str(),
              SceneFileFor(name).c_str());
  } else {
    loaded = true;
  }
  // Closed whether or not the scene loaded, before the outcome is judged.
  game_.CloseScreen(kScreenLoading);
  if (!loaded) {
    Close();
    return false;
  }
  scenes->SetCamera(0);
  engine_.UpdateFrameTime();
  scenes->FadeIn();
  state_ = kScreenOpen;
  return true;
}

bool GameScreen::Close() {
  ResetWorld();
  state_ = kScreenFinished;
  StopAllUiSounds();
  // Update no longer runs once the screen is closed, so voices held by a pause have to be let go
  // here.
  HoldVoices(false);
  return true;
}

void GameScreen::Update(float dt) {
  Screen::Update(dt);
  // Nothing moves while the screen is opening or finished.
  if (state_ != kScreenOpen) return;
  // Scenes, scripts and entities get zero time during a pause, while the interface below gets the
  // real dt, so the quit box can still grow open and be answered.
  const float worldDt = paused_ ? 0.0f : dt;
  HoldVoices(paused_);
  ui_.Update(dt);
  if (GameSceneManager* scenes = game_.GetSceneManager()) scenes->Update(worldDt);
  if (GameScripts* scripts = game_.GetScripts()) scripts->Update(worldDt);
  if (EntityManager* entities = game_.GetEntityManager()) entities->Update(worldDt);
  UpdateWantedSave(dt);
  if (slotsOpen_ != 0) {
    GameScreens* screens = game_.GetScreenManager();
    // A slot screen opened from here joins the stack at the start of the manager's next update,
    // before this check runs again, so it is not taken for closed. Once it has gone, by a save or
    // by Back, play goes on; a load has already cleared slotsOpen_ through ResetWorld.
    if (!screens || !screens->IsOpen(slotsOpen_)) Resume();
    return;
  }
  if (!quitBoxOpen_) {
    // The controls off, no script left to give them back and nothing on screen for the
    // player: the story is over (or broke off). Back to the menu, not a dead screen.
    GameScripts* scripts = game_.GetScripts();
    const bool deadEnd =
        !paused_ && !ui_.IsInputEnabled() && ui_.IsIdle() && scripts && !scripts->AnyRunning();
    // Counts unbroken time: one frame with a script running, the controls back or a box open
    // starts it again from zero.
    deadEnd_ = deadEnd ? deadEnd_ + dt : 0.0f;
    if (deadEnd_ >= kDeadEndSeconds) Leave();
    return;
  }
  // 0 leaves, 1 stays, and from 2 on the result less 2 is an index into quitExtras_. With a
  // snapshot, 2 opens the save slots and 3 the load slots; without one, 2 opens the load slots. A
  // negative result means no answer yet.
  const int result = ui_.GetMessageBoxResult();
  if (result == 0) {
    // Leaving saves the game as it was before the box opened. Without a snapshot there was no
    // moment fit for saving, and nothing is written.
    if (quitSnapshot_) {
      std::string error;
      WriteSaveFile(SaveFilePath(game_.GetProject().name, kAutoSlot), *quitSnapshot_, &error, &quitThumbnail_);
    }
    Leave();
  } else if (result >= 2 && static_cast<std::size_t>(result - 2) < quitExtras_.size()) {
    // Still paused beneath the slots; the snapshot stays for their "Save".
    quitBoxOpen_ = false;
    slotsOpen_ = quitExtras_[static_cast<std::size_t>(result - 2)];
    game_.OpenScreen(slotsOpen_, false);
  } else if (result > 0) {
    Resume();
  }
}

// A line stands still while the game is paused, and so does its voice.
void GameScreen::HoldVoices(bool held) {
  // Called each frame, but passes on changes alone.
  if (held == voicesHeld_) return;
  voicesHeld_ = held;
  if (GameAudio* audio = game_.GetAudio()) audio->PauseVoices(held);
}

void GameScreen::Resume() {
  // The world moves on from here, so the snapshot would no longer match it.
  quitSnapshot_.reset();
  quitThumbnail_ = {};
  slotsOpen_ = 0;
  quitBoxOpen_ = paused_ = false;
  ui_.SetPaused(false);
  // Puts back what Pause found: if a script had the controls off before the pause, they stay off.
  ui_.SetInputEnabled(savedInput_);
}

// Writes the moment captured when the quit box opened, not the present one. False without a
// snapshot or when the write fails.
bool GameScreen::SaveSnapshot(const std::string& slot) {
  if (!quitSnapshot_) return false;
  std::string error;
  return WriteSaveFile(SaveFilePath(game_.GetProject().name, slot), *quitSnapshot_, &error, &quitThumbnail_);
}

void GameScreen::Render() {
  if (state_ != kScreenOpen) return;
  if (GameSceneManager* scenes = game_.GetSceneManager()) scenes->Render();
  ui_.Render();
}

void GameScreen::Pause() {
  paused_ = true;
  ui_.SetPaused(true);
  // Read before the flag is switched off. A second call would store false over the real value, so
  // callers check paused_ first.
  savedInput_ = ui_.IsInputEnabled();
  ui_.SetInputEnabled(false);
}

void GameScreen::OnKeyDown(int scanCode, const std::uint8_t* keys) {
  ui_.OnKeyDown(scanCode, keys);
  if (scanCode == kKeyH) {
    hotspotKey_ = true;
    ui_.SetHotspotsShown(true);
  }
  // The box has had the key above; going on would let Space undo the pause beneath it or F9 load a
  // game.
  if (quitBoxOpen_) return;
  if (scanCode == kKeySpace) {
    if (paused_) {
      paused_ = false;
      ui_.SetPaused(false);
      ui_.SetInputEnabled(savedInput_);
    } else {
      Pause();
    }
  } else if (scanCode == kKeyPeriod && !paused_) {
    ui_.SkipSpeech();
  } else if (scanCode == kKeyEscape) {
    OpenQuitBox(false);
  } else if (scanCode == kKeyF5) {
    saveWanted_ = true;
    // Exactly zero marks a new wait. The direct call saves at once where the game allows it, and
    // otherwise shows the waiting note.
    saveWait_ = 0.0f;
    UpdateWantedSave(0.0f);
  } else if (scanCode == kKeyF9) {
    LoadFromSlot(kQuickSlot);
  }
}

// An empty string means the game can be saved now; otherwise the first obstacle found is named.
// Callers here test just for empty.
std::string GameScreen::SaveProblem() {
  if (state_ != kScreenOpen) return "no game is playing";
  if (paused_ || quitBoxOpen_) return "the game is paused";
  if (!ui_.IsIdle()) return "a box or the choices are open";
  if (!ui_.IsInputEnabled()) return "the story holds the controls";
  return SafePointProblem(game_);
}

void GameScreen::UpdateWantedSave(float dt) {
  if (!saveWanted_) return;
  if (SaveProblem().empty()) {
    // Cleared before the attempt, so a failed write is reported once and not tried again each
    // frame.
    saveWanted_ = false;
    ui_.ShowNote(SaveToSlot(kQuickSlot) ? L"Game saved" : L"The game could not be saved");
    return;
  }
  // Said once, as the wait begins; the note stays up while it lasts.
  if (saveWait_ == 0.0f) ui_.ShowNote(L"Saving at the next moment the game allows...");
  // F5 calls in with dt 0; the tiny step still moves saveWait_ off zero, so the note above is not
  // repeated by the next update.
  saveWait_ += dt > 0.0f ? dt : 1e-6f;
  if (saveWait_ >= kSaveWaitSeconds) {
    saveWanted_ = false;
    ui_.ShowNote(L"The game could not be saved now");
  }
}

bool GameScreen::SaveToSlot(const std::string& slot) {
  SaveRecord record = CaptureSave(game_, ui_.GetVerb());
  // CaptureSave is not given the inventory's owner, so it is filled in here, as in OpenQuitBox.
  record.inventoryOwner = ui_.GetInventoryOwner();
  SaveThumbnail thumbnail;
  CaptureThumbnail(game_, &thumbnail);
  std::string error;
  return WriteSaveFile(SaveFilePath(game_.GetProject().name, slot), record, &error, &thumbnail);
}

bool GameScreen::LoadFromSlot(const std::string& slot) {
  SaveRecord record;
  std::string error;
  // The whole file is read before anything is reset, so a save that cannot be read leaves the
  // running game as it was.
  if (!ReadSaveFile(SaveFilePath(game_.GetProject().name, slot), game_.GetProject().name, &record, &error)) {
    ui_.ShowNote(L"The saved game cannot be loaded");
    return false;
  }
  ResetWorld();
  // The old game is gone after ResetWorld, so a failure from here on can only lead back to the
  // menu.
  if (!Restore(record)) {
    Leave();
    return false;
  }
  state_ = kScreenOpen;
  return true;
}

// Expects ResetWorld to have run and leaves state_ to the caller. The verb and the inventory's
// owner are set after the world is back, and a failure returns before the interface is touched.
bool GameScreen::Restore(const SaveRecord& record) {
  game_.OpenScreen(kScreenLoading, true);
  const bool loaded = RestoreSave(game_, record);
  game_.CloseScreen(kScreenLoading);
  if (!loaded) {
    ShowError(L"Failed to load scene.");
    return false;
  }
  ui_.SetVerb(record.verb);
  ui_.SetInventoryOwner(record.inventoryOwner);
  ui_.ShowNote(L"Game loaded");
  engine_.UpdateFrameTime();
  return true;
}

void GameScreen::OpenQuitBox(bool overBox) {
  // Taken before the box: the box itself is no safe point.
  std::optional<SaveRecord> snapshot;
  SaveThumbnail thumbnail;
  // During a pause by Space, SaveProblem names the pause, so the box then offers no Save and
  // leaving through it writes no automatic save.
  if (SaveProblem().empty()) {
    snapshot = CaptureSave(game_, ui_.GetVerb());
    snapshot->inventoryOwner = ui_.GetInventoryOwner();
    CaptureThumbnail(game_, &thumbnail);
  }
  // quitExtras_ and captions have to grow in step, because Update maps extra button n to
  // quitExtras_[n].
  quitExtras_.clear();
  std::vector<std::wstring> captions;
  if (snapshot) {
    quitExtras_.push_back(kScreenSaveSlots);
    captions.push_back(TextOr("UISV04", L"Save"));
  }
  quitExtras_.push_back(kScreenLoadSlots);
  captions.push_back(TextOr("UISV05", L"Load"));
  ui_.SetQuitBoxExtras(std::move(captions));
  // If the box is refused, the new snapshot is dropped with this function's locals, and pause and
  // quitBoxOpen_ stay as they were.
  if (!(overBox ? ui_.ShowQuitBoxOverBox() : ui_.ShowQuitBox())) return;
  quitSnapshot_ = std::move(snapshot);
  quitThumbnail_ = std::move(thumbnail);
  quitBoxOpen_ = true;
  // Paused already: the input flag saved then is the one to restore.
  if (paused_) return;
  Pause();
}

void GameScreen::OnCloseRequest() {
  // Close requests during loading or after closing are ignored.
  if (state_ != kScreenOpen) return;
  // Asked twice: the player means it.
  if (quitBoxOpen_) {
    if (quitSnapshot_) {
      std::string error;
      // The same automatic save as leaving through the box, but here the whole program is asked to
      // quit.
      WriteSaveFile(SaveFilePath(game_.GetProject().name, kAutoSlot), *quitSnapshot_, &error, &quitThumbnail_);
    }
    game_.RequestQuit();
    return;
  }
  // Never an answer to a script's box: the quit box goes over it.
  OpenQuitBox(true);
}

void GameScreen::OnKeyUp(int scanCode, const std::uint8_t* keys) {
  ui_.OnKeyUp(scanCode, keys);
  if (scanCode == kKeyH) {
    hotspotKey_ = false;
    // H and the middle button each hold the hotspots on: letting go of H while the button is down
    // passes true, and they stay shown.
    ui_.SetHotspotsShown(hotspotButton_);
  }
}
void GameScreen::OnMiddleButtonDown(const MouseState&) {
  hotspotButton_ = true;
  ui_.SetHotspotsShown(true);
}
void GameScreen::OnMiddleButtonUp(const MouseState&) {
  hotspotButton_ = false;
  ui_.SetHotspotsShown(hotspotKey_);
}
void GameScreen::OnMouseMoveX(const MouseState& m) {
  // Stored here because Screen's handler, which would do it, is not called.
  mouseX_ = m.x;
  ui_.OnMouseMoveX(m);
}
void GameScreen::OnMouseMoveY(const MouseState& m) {
  mouseY_ = m.y;
  ui_.OnMouseMoveY(m);
}
void GameScreen::OnRightButtonDown(const MouseState& m) {
  ui_.OnRightButtonDown(m);
}
void GameScreen::OnLeftButtonDown(const MouseState& m) {
  // A click during a line ends the line and does nothing else.
  if (!paused_ && ui_.SkipSpeech()) return;
  ui_.OnLeftButtonDown(m);
}
void GameScreen::OnRightButtonUp(const MouseState& m) {
  ui_.OnRightButtonUp(m);
}
void GameScreen::OnLeftButtonUp(const MouseState& m) {
  ui_.OnLeftButtonUp(m);
}

PictureScreen::PictureScreen(Engine& engine, Game& game, int id, std::string image, TextRef caption)
    : Screen(engine, id), game_(game), image_(std::move(image)), caption_(caption) {}

PictureScreen::~PictureScreen() {
  if (font_) engine_.ReleaseFont(font_);
}

bool PictureScreen::Init() {
  LoadBackground(image_);
  const std::wstring caption = LocalisedText(caption_.Id(), kCaptionCapacity);
  // Neither a missing text nor a missing font counts as failure; the picture is then shown without
  // a caption.
  if (caption.empty()) return true;
  // Drawn, not painted into the picture, so it follows the language.
  font_ = engine_.LoadFont(game_.GetProject().mainMenuFont);
  if (!font_) return true;
  const int width = static_cast<int>(game_.GetScreenWidth());
  const int height = static_cast<int>(game_.GetScreenHeight());
  // Centred across and two thirds down: a caption 200 wide on a 640 by 480 screen starts at 220,
  // 320.
  const float x = static_cast<float>(width / 2 - TextWidth(*font_, caption) / 2);
  const float y = static_cast<float>(height * 2 / 3);
  PlaceText(*font_, caption, x, y, kWhite, &captionGlyphs_);
  return true;
}

void PictureScreen::Render() {
  RenderBackground();
  RenderControls();
  AddOutlinedText(engine_, font_, captionGlyphs_);
  RenderFade();
  RenderPointer();
}

bool PictureScreen::Open() {
  Screen::Open();
  FadeIn(kWhite);
  // Overwrites the open state Screen::Open has just set; Update sets it again when the fade ends,
  // half a second later at speed -2.
  state_ = kScreenOpening;
  return true;
}

bool PictureScreen::Close() {
  // A second Escape does not start the fade again.
  if (state_ == kScreenClosing) return true;
  // The screen stays on the stack, still drawn, while it fades out. Update marks it finished
  // afterwards.
  FadeOut(kWhite);
  state_ = kScreenClosing;
  return true;
}

void PictureScreen::Update(float dt) {
  Screen::Update(dt);
  // Zero speed means the fade has arrived: opening becomes open, closing becomes finished, and the
  // manager removes the screen at the end of the same update.
  if (fadeSpeed_ != 0.0f) return;
  if (state_ == kScreenOpening) state_ = kScreenOpen;
  if (state_ == kScreenClosing) state_ = kScreenFinished;
}

void PictureScreen::OnKeyDown(int scanCode, const std::uint8_t* keys) {
  Screen::OnKeyDown(scanCode, keys);
  // Not while it fades in: that Escape was meant for what came before (the credits a
  // script opens at the end of a fade would be gone before they were seen).
  if (scanCode == kKeyEscape && state_ != kScreenOpening) game_.CloseScreen(id_);
}

void PictureScreen::OnCloseRequest() {
  // Unlike Escape, this also closes the screen while it is still fading in.
  game_.CloseScreen(id_);
}

namespace {

// The options' texts: the project's string database where it has them, else these.
// The rows' texts in row order, then "on" and "off".
constexpr const char* kOptionTexts[] = {"UIOP01", "UIOP07", "UIOP08", "UIOP09", "UIOP02",
                                        "UIOP03", "UIOP10", "UIOP04", "UIOP05", "UIOP06"};
// Matched by index to kOptionTexts and to the rows of OptionsScreen. A new row needs an entry in
// both tables before "on", or the two indices below point at the wrong texts.
constexpr const wchar_t* kOptionDefaults[] = {L"Volume",      L"Sounds",    L"Music", L"Voices", L"Text speed",
                                              L"Full screen", L"Subtitles", L"Back",  L"on",     L"off"};
constexpr int kOnText = OptionsScreen::kRows, kOffText = OptionsScreen::kRows + 1;

// The channel a volume row sets, or none for the master's and the other rows.
std::optional<AudioChannel> RowChannel(int row) {
  // Having no channel is an answer too: ShowValues reads it as the master volume, and Change goes
  // on to the other rows.
  switch (row) {
    case OptionsScreen::kSoundsVolume:
      return AudioChannel::Sounds;
    case OptionsScreen::kMusicVolume:
      return AudioChannel::Music;
    case OptionsScreen::kVoicesVolume:
      return AudioChannel::Voices;
    default:
      return std::nullopt;
  }
}

}  // namespace

OptionsScreen::OptionsScreen(Engine& engine, Game& game, std::string image)
    : PictureScreen(engine, game, kScreenOptions, std::move(image)) {}

OptionsScreen::~OptionsScreen() {
  controls_.clear();
  if (font_) engine_.ReleaseFont(font_);
}

std::wstring OptionsScreen::Text(int id, const wchar_t* fallback) const {
  std::wstring text = LocalisedText(kOptionTexts[id], kCaptionCapacity);
  return text.empty() ? fallback : text;
}

bool OptionsScreen::Init() {
  // Returns true on each of its paths, so the result is not checked.
  PictureScreen::Init();
  Project& project = game_.GetProject();
  font_ = engine_.LoadFont(project.mainMenuFont);
  if (!font_) {
    ShowError(L"Error loading manu font.");
    return false;
  }
  for (int i = 0; i < kRows; ++i) labels_[i] = Text(i, kOptionDefaults[i]);
  on_ = Text(kOnText, kOptionDefaults[kOnText]);
  off_ = Text(kOffText, kOptionDefaults[kOffText]);
  const int width = static_cast<int>(game_.GetScreenWidth());
  const int height = static_cast<int>(game_.GetScreenHeight());
  const int lineHeight = font_->GetLineHeight();
  // Two lines apart where the rows fit so, closer where they would not (the panel takes
  // a line above and below).
  const int spacing =
      std::max(lineHeight + 2, std::min(2 * lineHeight, (height - 4 * lineHeight) / (kRows - 1)));
  // With 8 rows on 480 lines and a line height of 24, the wanted 48 fits within (480 - 96) / 7 =
  // 54, so the first row is at 240 - 7 * 48 / 2 = 72. At line height 30 the room of 360 / 7 = 51
  // wins over 60.
  const int top = height / 2 - (kRows - 1) * spacing / 2;
  for (int i = 0; i < kRows; ++i) {
    auto button = MakeMenuButton(engine_, font_, project, labels_[i], static_cast<float>(width / 2),
                                 static_cast<float>(top + i * spacing));
    // i is captured by value, as the handler outlives the loop. A click steps upwards, and since
    // Change wraps round, clicks alone reach each value.
    button->SetClickHandler([this, i](Button&) {
      if (i == kBack) {
        game_.CloseScreen(kScreenOptions);
      } else {
        Change(i, +1);
      }
    });
    buttons_[i] = static_cast<Button*>(&AddControl(std::move(button)));
  }
  LinkColumn(buttons_, kRows);
  // Wide enough for the longest row with its value.
  std::size_t longest = 0;
  // The 6 is the length of ": 100%", and of a text speed such as ": 1.00".
  for (const std::wstring& label : labels_) longest = std::max(longest, label.size() + 6);
  panel_ = PanelAround(*buttons_[0], *buttons_[kRows - 1], longest, font_->GetCharWidth(), width, lineHeight);
  outline_ = ToColour(project.GetMenuColour());
  LoadPointer("Gfx/Cursor05.png");
  shown_.volume = -1;  // shown at the first update
  return true;
}

// Rebuilds the captions when a setting differs from the copy in shown_, so it is cheap to call
// each frame. A new setting has to go into both the comparison and the copy, or its caption goes
// stale.
void OptionsScreen::ShowValues() {
  const PlayerSettings& now = game_.GetSettings();
  if (now.volume == shown_.volume && now.channelVolumes == shown_.channelVolumes &&
      now.textSpeed == shown_.textSpeed && now.fullscreen == shown_.fullscreen && now.subtitles == shown_.subtitles)
    return;
  shown_.volume = now.volume;
  shown_.channelVolumes = now.channelVolumes;
  shown_.textSpeed = now.textSpeed;
  shown_.fullscreen = now.fullscreen;
  shown_.subtitles = now.subtitles;
  wchar_t value[32];
  // Relies on the volume rows being numbered without gaps, from the master to the voices.
  for (int row = kVolume; row <= kVoicesVolume; ++row) {
    const std::optional<AudioChannel> channel = RowChannel(row);
    const float volume = channel ? now.channelVolume(*channel) : now.volume;
    // Rounded, since a product just under a whole number, such as 69.99999, would be cut to 69.
    std::swprintf(value, 32, L": %d%%", static_cast<int>(std::lround(volume * 100)));
    buttons_[row]->SetCaption(labels_[row] + value);
  }
  std::swprintf(value, 32, L": %.2f", static_cast<double>(now.textSpeed));
  buttons_[kTextSpeed]->SetCaption(labels_[kTextSpeed] + value);
  buttons_[kFullscreen]->SetCaption(labels_[kFullscreen] + L": " + (now.fullscreen ? on_ : off_));
  buttons_[kSubtitles]->SetCaption(labels_[kSubtitles] + L": " + (now.subtitles ? on_ : off_));
}

float OptionsScreen::StepVolume(float volume, int direction) {
  // Counts in whole steps, so float errors do not build up over many changes. With a step of 0.1
  // there are 11 positions, 0 to 10: up from 10 gives (11 + 11) % 11 = 0, and down from 0 gives
  // (-1 + 11) % 11 = 10.
  int step = static_cast<int>(std::lround(volume / kVolumeStep)) + direction;
  const int steps = static_cast<int>(std::lround(1.0f / kVolumeStep));
  step = (step + steps + 1) % (steps + 1);
  return static_cast<float>(step) * kVolumeStep;
}

// Changes one setting through Game and refreshes the captions at once. The two on/off rows ignore
// direction, so Left and Right both flip them. Back matches no branch and changes nothing.
void OptionsScreen::Change(int row, int direction) {
  const PlayerSettings& now = game_.GetSettings();
  if (row == kVolume) {
    game_.SetVolume(StepVolume(now.volume, direction));
  } else if (const std::optional<AudioChannel> channel = RowChannel(row)) {
    game_.SetChannelVolume(*channel, StepVolume(now.channelVolume(*channel), direction));
  } else if (row == kTextSpeed) {
    // The range need not start at zero, so the ends are compared instead of using a modulo: a step
    // past last goes to first, and one below first goes to last.
    const int first = static_cast<int>(std::lround(PlayerSettings::kMinTextSpeed / kTextSpeedStep));
    const int last = static_cast<int>(std::lround(PlayerSettings::kMaxTextSpeed / kTextSpeedStep));
    int step = static_cast<int>(std::lround(now.textSpeed / kTextSpeedStep)) + direction;
    if (step > last) step = first;
    if (step < first) step = last;
    game_.SetTextSpeed(static_cast<float>(step) * kTextSpeedStep);
  } else if (row == kFullscreen) {
    game_.SetFullscreen(!now.fullscreen);
  } else if (row == kSubtitles) {
    game_.SetSubtitles(!now.subtitles);
  }
  ShowValues();
}

void OptionsScreen::Update(float dt) {
  ShowValues();  // Alt+Enter may have changed one meanwhile
  PictureScreen::Update(dt);
}

void OptionsScreen::Render() {
  RenderBackground();
  DrawPanel(engine_, panel_, outline_);
  RenderControls();
  RenderFade();
  RenderPointer();
}

void OptionsScreen::OnKeyDown(int scanCode, const std::uint8_t* keys) {
  // While the screen fades, the arrows change no values, and the base decides what Escape does.
  if (state_ != kScreenOpen) {
    PictureScreen::OnKeyDown(scanCode, keys);
    return;
  }
  // If the focus is on none of the rows, find gives kRows, which the test against kBack turns away
  // together with Back itself.
  const int row = static_cast<int>(std::find(buttons_, buttons_ + kRows, focus_) - buttons_);
  if ((scanCode == kKeyLeft || scanCode == kKeyRight) && row < kBack) {
    Change(row, scanCode == kKeyRight ? +1 : -1);
    return;
  }
  PictureScreen::OnKeyDown(scanCode, keys);
}

void OptionsScreen::OnRightButtonDown(const MouseState& m) {
  const int row = static_cast<int>(std::find(buttons_, buttons_ + kRows, focus_) - buttons_);
  // The focus can be on a row through the keys while the pointer is elsewhere, so the pointer has
  // to be over the row as well.
  if (state_ == kScreenOpen && row < kBack && buttons_[row]->HitTest(mouseX_, mouseY_)) Change(row, -1);
  PictureScreen::OnRightButtonDown(m);
}

LoadingScreen::LoadingScreen(Engine& engine, Game& game) : Screen(engine, kScreenLoading), game_(game) {}

bool LoadingScreen::Init() {
  LoadBackground(game_.GetProject().loadingImage);
  percent_ = 0;
  return true;
}

void LoadingScreen::Render() {
  Screen::Render();
  int charWidth = 0, charHeight = 0;
  engine_.GetSystemCharSize(&charWidth, &charHeight);
  const auto width = static_cast<float>(game_.GetScreenWidth());
  // The bar's line lies one system character height above the bottom edge.
  const float d = static_cast<float>(game_.GetScreenHeight()) - static_cast<float>(charHeight);
  // The full bar is 12 narrower than the screen, 6 on each side. At 50 percent on a 640 screen it
  // fills 0.5 * 628 = 314, from 6 to 320. The clamp keeps a percentage out of range inside the
  // frame.
  const float filled = static_cast<float>(std::clamp(percent_, 0, 100)) * 0.01f * (width - 12);
  // Three nested bars, each one pixel inside the last: a black edge, the faint full length, then
  // the bright part done so far.
  engine_.AddFilledRect({4, d - 3}, {width - 4, d + 4}, {0, 0, 0, 1});
  engine_.AddFilledRect({5, d - 2}, {width - 5, d + 3}, {0, 1, 0, 0.5f});
  engine_.AddFilledRect({6, d - 1}, {6 + filled, d + 2}, {0, 1, 0, 1});
}

// ---------------------------------------------------------------------------- saved games

namespace {

constexpr Colour kBlankTile{0.12f, 0.12f, 0.12f, 1};

// Local time, the same in every language.
std::wstring DateText(std::int64_t seconds) {
  // No time, or one that cannot be converted, gives an empty text, and the tile then has no date
  // line.
  if (seconds <= 0) return {};
  const auto t = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (!localtime_r(&t, &local)) return {};
  wchar_t text[32];
  // 16 characters for a four-digit year, well within the 32.
  std::wcsftime(text, 32, L"%Y-%m-%d %H:%M", &local);
  return text;
}

// Both casts are unchecked: they need the game's screens to be a ScreenManager and kScreenGame to
// be a GameScreen, as StartGameScreens sets them up. Null when there is no manager or no such
// screen.
GameScreen* GameScreenOf(Game& game) {
  auto* manager = static_cast<ScreenManager*>(game.GetScreenManager());
  return manager ? static_cast<GameScreen*>(manager->Find(kScreenGame)) : nullptr;
}

}  // namespace

SlotTile::SlotTile(Engine& engine, Font* font) : Control(engine), font_(font) {}

SlotTile::~SlotTile() = default;

void SlotTile::Show(const SaveSlot& slot, int number, const std::wstring& empty, const std::wstring& damaged) {
  // The tile keeps its own copy, and SlotScreen::Take decides by it, so what the player sees and
  // what a click does agree until Show is called again.
  slot_ = slot;
  // Show runs again at each opening, so the last picture must go even if the slot now has none.
  picture_.reset();
  const SaveThumbnail& picture = slot.thumbnail;
  // Without a usable picture picture_ stays null, and Render draws the blank tile instead.
  if (slot.state == SaveSlot::State::kReady && !picture.empty()) {
    picture_ = engine_.NewSprite();
    if (picture_ && !picture_->LoadRgba(slot.slot, picture.rgba.data(), picture.width, picture.height))
      picture_.reset();
  }
  const std::wstring prefix = std::to_wstring(number) + L"  ";
  date_.clear();
  if (slot.state == SaveSlot::State::kEmpty) {
    title_ = prefix + empty;
  } else if (slot.state == SaveSlot::State::kDamaged) {
    title_ = prefix + damaged;
  } else {
    title_ = prefix + Widen(slot.place, kCaptionCapacity);
    date_ = DateText(slot.time);
  }
}

void SlotTile::SetPosition(int left, int top) {
  // ControlRect's order is left, right, top, bottom.
  rect_ = {left, left + kWidth, top, top + kHeight};
}

void SlotTile::Update(float dt) {
  if (focused_) pulse_.Advance(dt);
  // The colour is part of each placed glyph and pulses while the tile has the focus, so the text
  // is placed anew each frame. It also means Show's texts appear after the next Update.
  glyphs_.clear();
  if (!font_) return;
  const Colour colour = focused_ ? pulse_.Apply(focusColour_) : normal_;
  // The picture starts 4 from the left edge, so 14 leaves a gap of 10 between it and the text.
  const float x = static_cast<float>(rect_.left + kPictureWidth + 14);
  const float y = static_cast<float>(rect_.top + 8);
  PlaceText(*font_, title_, x, y, colour, &glyphs_);
  PlaceText(*font_, date_, x, y + static_cast<float>(font_->GetLineHeight() + 4), colour, &glyphs_);
}

void SlotTile::Render() {
  const Point2 at{static_cast<float>(rect_.left + 4), static_cast<float>(rect_.top + 3)};
  const Point2 end{at.x + kPictureWidth, at.y + kPictureHeight};
  // The size test also guards the divisions below. A picture twice the tile's size gets a scale of
  // 0.5, each axis on its own.
  if (picture_ && picture_->GetWidth() > 0 && picture_->GetHeight() > 0) {
    picture_->SetScale(static_cast<float>(kPictureWidth) / static_cast<float>(picture_->GetWidth()),
                       static_cast<float>(kPictureHeight) / static_cast<float>(picture_->GetHeight()));
    engine_.AddScreenSprite(picture_.get(), {at.x, at.y, 0}, kWhite);
  } else {
    engine_.AddFilledRect(at, end, kBlankTile);
  }
  engine_.AddRectOutline({at.x - 1, at.y - 1}, {end.x + 1, end.y + 1}, normal_);
  if (focused_) {
    engine_.AddRectOutline({static_cast<float>(rect_.left), static_cast<float>(rect_.top)},
                           {static_cast<float>(rect_.right), static_cast<float>(rect_.bottom)},
                           pulse_.Apply(focusColour_));
  }
  AddOutlinedText(engine_, font_, glyphs_);
}

void SlotTile::SetFocus(bool focus) {
  // Tested before the base takes the new value, so the sound and the restarted pulse come with
  // gaining the focus, not with being told of it again.
  if (focus && !focused_) {
    pulse_.Restart();
    PlayUiSound("Sounds/Over.wav");
  }
  Control::SetFocus(focus);
  // Moving off the tile cancels a press begun on it, so letting go elsewhere does not count as a
  // click.
  if (!focus) pressed_ = false;
}

void SlotTile::OnKeyDown(int scanCode, const std::uint8_t*) {
  if (scanCode == kKeyEnter && focused_) pressed_ = true;
}
void SlotTile::OnKeyUp(int scanCode, const std::uint8_t*) {
  // No focus test is needed, as losing the focus has already cleared pressed_.
  if (scanCode == kKeyEnter) Release();
}
void SlotTile::OnLeftButtonDown(const MouseState&) {
  if (focused_) pressed_ = true;
}
void SlotTile::OnLeftButtonUp(const MouseState&) {
  Release();
}

void SlotTile::Release() {
  if (!pressed_) return;
  // Cleared before the handler runs, since that may close the screen or raise a question; another
  // release then finds no press.
  pressed_ = false;
  PlayUiSound("Sounds/MenuClick.wav");
  if (onClick_) onClick_();
}

SlotScreen::SlotScreen(Engine& engine, Game& game, int id, Mode mode)
    : Screen(engine, id), game_(game), mode_(mode) {}

SlotScreen::~SlotScreen() {
  // The question and the tiles use the fonts, so they go before the fonts do.
  question_.reset();
  controls_.clear();
  // small_ may be font_ itself, as Init falls back to it, and must then be released just once.
  if (small_ && small_ != font_) engine_.ReleaseFont(small_);
  if (font_) engine_.ReleaseFont(font_);
}

std::wstring SlotScreen::Text(const char* id, const wchar_t* fallback) const {
  return TextOr(id, fallback);
}

bool SlotScreen::Init() {
  Project& project = game_.GetProject();
  LoadBackground(project.mainMenuImage);
  font_ = engine_.LoadFont(project.mainMenuFont);
  if (!font_) {
    ShowError(L"Error loading manu font.");
    return false;
  }
  // The speech font is optional here; without it the tiles use the menu font.
  small_ = project.speechFont.empty() ? nullptr : engine_.LoadFont(project.speechFont);
  if (!small_) small_ = font_;
  empty_ = Text("UISV06", L"Empty");
  damaged_ = Text("UISV07", L"Damaged save");
  cannotLoad_ = Text("UISV11", L"This saved game is damaged and cannot be loaded.");
  const int width = static_cast<int>(game_.GetScreenWidth());
  const int height = static_cast<int>(game_.GetScreenHeight());
  const Colour normal = ToColour(project.GetMenuColour());
  const Colour focus = ToColour(project.GetMenuHighlightColour());

  const std::wstring title = mode_ == Mode::kSave ? Text("UISV03", L"Save game") : Text("UISV02", L"Load game");
  PlaceText(*font_, title, static_cast<float>(width / 2 - TextWidth(*font_, title) / 2), 8, normal,
            &titleGlyphs_);
  // Two columns of five under the title, numbered along the rows.
  const int top = 16 + font_->GetLineHeight();
  for (int i = 0; i < kSlots; ++i) {
    auto tile = std::make_unique<SlotTile>(engine_, small_);
    tile->SetColours(normal, focus);
    // Slot index 3 lands in column 1, row 1, and is shown as number 4.
    const int column = i % 2, row = i / 2;
    // 5 on each side of the middle leaves 10 between the columns.
    tile->SetPosition(column == 0 ? width / 2 - SlotTile::kWidth - 5 : width / 2 + 5,
                      top + row * (SlotTile::kHeight + 4));
    tile->SetClickHandler([this, i] { Take(i); });
    tiles_[i] = static_cast<SlotTile*>(&AddControl(std::move(tile)));
  }
  const int lineHeight = font_->GetLineHeight();
  auto back = MakeMenuButton(engine_, font_, project, Text("UIOP04", L"Back"), static_cast<float>(width / 2),
                             static_cast<float>(height - lineHeight));
  back->SetClickHandler([this](Button&) { Leave(); });
  back_ = static_cast<Button*>(&AddControl(std::move(back)));
  for (int i = 0; i < kSlots; ++i) {
    // Up and Down move by a row of two and leave the grid to Back at either end. Left and Right
    // both swap columns: tile 3 has 1 above, 5 below and 2 beside it. The neighbour i + 1 exists
    // for each even i because the number of slots is even.
    SlotTile* tile = tiles_[i];
    tile->up = i >= 2 ? tiles_[i - 2] : static_cast<Control*>(back_);
    tile->down = i + 2 < kSlots ? tiles_[i + 2] : static_cast<Control*>(back_);
    tile->left = tile->right = tiles_[i % 2 == 0 ? i + 1 : i - 1];
  }
  // From Back, Up enters the left tile of the last row and Down the first tile, so the ring
  // closes.
  back_->up = tiles_[kSlots - 2];
  back_->down = tiles_[0];
  panel_ = {width / 2 - SlotTile::kWidth - 15, width / 2 + SlotTile::kWidth + 15, 2, height - 2};
  outline_ = normal;
  LoadPointer("Gfx/Cursor05.png");
  return true;
}

bool SlotScreen::Open() {
  const std::string& project = game_.GetProject().name;
  // Read from disk at each opening. Slot names and shown numbers count from 1, the tiles from 0.
  for (int i = 0; i < kSlots; ++i) tiles_[i]->Show(ReadSaveSlot(project, SaveSlotName(i + 1)), i + 1, empty_, damaged_);
  // A question or message left from the last opening must not appear in this one.
  question_.reset();
  asked_ = -1;
  status_.clear();
  return Screen::Open();
}

void SlotScreen::Update(float dt) {
  // While the question is up, the tiles get no updates, so the pointer cannot move the focus
  // behind it.
  if (question_) {
    question_->Update(dt);
    if (question_->IsClosed()) {
      // Both values are read before the reset. Save comes last because it may close this screen.
      // Any answer but 0, the Yes button, leaves the slot alone.
      const int answer = question_->GetResult();
      const int index = asked_;
      question_.reset();
      asked_ = -1;
      if (answer == 0) Save(index);
    }
  } else {
    Screen::Update(dt);
  }
  statusGlyphs_.clear();
  if (!status_.empty() && small_) {
    const int width = static_cast<int>(game_.GetScreenWidth());
    // Repeats the top that Init gives the tiles, then passes five rows, which puts the message 8
    // below the last tile. A change to the grid in Init has to be made here too.
    const float y = static_cast<float>(16 + font_->GetLineHeight() + 5 * (SlotTile::kHeight + 4) + 4);
    PlaceText(*small_, status_, static_cast<float>(width / 2 - TextWidth(*small_, status_) / 2), y, kWhite,
              &statusGlyphs_);
  }
}

void SlotScreen::Render() {
  RenderBackground();
  DrawPanel(engine_, panel_, outline_);
  AddOutlinedText(engine_, font_, titleGlyphs_);
  RenderControls();
  AddOutlinedText(engine_, small_, statusGlyphs_);
  // Over the tiles and the message, but under the pointer.
  if (question_) question_->Render();
  RenderPointer();
}

void SlotScreen::Take(int index) {
  const SaveSlot& slot = tiles_[index]->slot();
  // The message about the last choice goes with the next one.
  status_.clear();
  if (mode_ == Mode::kLoad) {
    // An empty slot matches neither test, so choosing it does nothing.
    if (slot.state == SaveSlot::State::kDamaged) status_ = cannotLoad_;
    if (slot.state == SaveSlot::State::kReady) Load(index);
    return;
  }
  if (slot.state == SaveSlot::State::kEmpty) {
    Save(index);
    return;
  }
  // A kept game, or what is left of one, is only replaced when the player says so.
  const int width = static_cast<int>(game_.GetScreenWidth());
  const int height = static_cast<int>(game_.GetScreenHeight());
  question_ = std::make_unique<MessageBox>(engine_);
  question_->Prepare(width * 3 / 4, {}, small_, 2, width, height, nullptr);
  // The question is set as ready text, so Prepare is given no text id.
  question_->SetText(Text("UISV08", L"Save over the game kept in this slot?"));
  question_->SetButtonCaption(0, Text("UISV09", L"Yes"));
  question_->SetButtonCaption(1, Text("UISV10", L"No"));
  question_->StartOpening();
  // Starts on No, which is then also what Escape answers.
  question_->FocusButton(1);
  // Update needs it to know which slot a Yes is for.
  asked_ = index;
}

void SlotScreen::Save(int index) {
  GameScreen* screen = GameScreenOf(game_);
  // Saves the snapshot GameScreen took before its quit box, so this works just while that snapshot
  // is kept. On failure the screen stays open with the message.
  if (!screen || !screen->SaveSnapshot(SaveSlotName(index + 1))) {
    status_ = L"The game could not be saved";
    return;
  }
  screen->ui().ShowNote(L"Game saved");
  Leave();
}

void SlotScreen::Load(int index) {
  const std::string& project = game_.GetProject().name;
  const std::string slot = SaveSlotName(index + 1);
  SaveRecord record;
  std::string error;
  // Read before any screen is closed, so a bad file costs no more than a message and a refreshed
  // tile.
  if (!ReadSaveFile(SaveFilePath(project, slot), project, &record, &error)) {
    // Damaged since the list was read.
    tiles_[index]->Show(ReadSaveSlot(project, slot), index + 1, empty_, damaged_);
    status_ = cannotLoad_;
    return;
  }
  GameScreen* screen = GameScreenOf(game_);
  GameScreens* screens = game_.GetScreenManager();
  if (!screen || !screens) return;
  // Marks this screen for removal but does not destroy it, so its members can still be used below.
  game_.CloseScreen(id_);
  // With a game open beneath, the game screen loads the slot in place, reading the file itself.
  // From the menu there is none, so the record read above is handed over and the game opened with
  // it.
  if (screens->IsOpen(kScreenGame)) {
    screen->LoadFromSlot(slot);
    return;
  }
  game_.CloseScreen(kScreenMainMenu);
  screen->OpenWithSave(std::move(record));
  // A game that cannot start leaves the player on the menu, not on an empty window.
  if (!screens->Open(kScreenGame)) screens->Open(kScreenMainMenu);
}

void SlotScreen::Leave() {
  question_.reset();
  game_.CloseScreen(id_);
}

void SlotScreen::OnKeyDown(int scanCode, const std::uint8_t* keys) {
  if (question_) {
    // Keys do not reach the question until it has grown open, and in the meantime they are
    // swallowed, so they do not act on the tiles behind it.
    if (question_->shown()) question_->OnKeyDown(scanCode, keys);
    return;
  }
  if (scanCode == kKeyEscape) {
    Leave();
    return;
  }
  Screen::OnKeyDown(scanCode, keys);
}

void SlotScreen::OnKeyUp(int scanCode, const std::uint8_t* keys) {
  if (question_) {
    question_->OnKeyUp(scanCode, keys);
    return;
  }
  Screen::OnKeyUp(scanCode, keys);
}

void SlotScreen::OnMouseMoveX(const MouseState& m) {
  // Passed to the base even under a question, because RenderPointer draws from the position it
  // stores.
  Screen::OnMouseMoveX(m);
  if (question_) question_->OnMouseMoveX(m);
}

void SlotScreen::OnMouseMoveY(const MouseState& m) {
  Screen::OnMouseMoveY(m);
  if (question_) question_->OnMouseMoveY(m);
}

void SlotScreen::OnLeftButtonDown(const MouseState& m) {
  if (question_) {
    question_->OnLeftButtonDown(m);
    return;
  }
  Screen::OnLeftButtonDown(m);
}

void SlotScreen::OnLeftButtonUp(const MouseState& m) {
  if (question_) {
    question_->OnLeftButtonUp(m);
    return;
  }
  Screen::OnLeftButtonUp(m);
}

void SlotScreen::OnCloseRequest() {
  // Goes round the key path: with a question up, an Escape would merely answer it, while this
  // drops it and closes the screen.
  Leave();
}

void StartUserInterface(ModuleStack& owner, Game& game) {
  if (Engine* engine = game.GetEngine()) {
    CreateUserInterface(owner, *engine, game.GetProject(), static_cast<int>(game.GetScreenWidth()),
                        static_cast<int>(game.GetScreenHeight()));
  }
}

GameScreens* StartGameScreens(ModuleStack& owner, Game& game) {
  Engine* engine = game.GetEngine();
  if (!engine) return nullptr;
  auto manager = std::make_unique<ScreenManager>();
  Project& project = game.GetProject();
  // Has to exist before the screens are built, as GameScreen keeps a reference to it. One made
  // earlier is used again.
  if (!GetUserInterface()) StartUserInterface(owner, game);
  UserInterface& ui = *GetUserInterface();
  GameScriptManager* scripts = GetGameScriptManager();
  // The lambda asks the game each time, so a change in the options takes effect without setting
  // the services again. It holds a reference, so the game has to outlive its use.
  ui.SetServices({game.GetEntityManager(), game.GetSceneManager(), scripts,
                  [&game] { return game.GetSettings().subtitles; }});
  if (scripts) scripts->SetUserInterface(&ui);
  std::unique_ptr<Screen> screens[] = {
      std::make_unique<MainMenuScreen>(*engine, game),
      std::make_unique<GameScreen>(*engine, game, ui),
      std::make_unique<OptionsScreen>(*engine, game, project.optionsImage),
      std::make_unique<PictureScreen>(*engine, game, kScreenCredits, project.creditsImage,
                                      project.creditsText),
      std::make_unique<LoadingScreen>(*engine, game),
      std::make_unique<SlotScreen>(*engine, game, kScreenSaveSlots, SlotScreen::Mode::kSave),
      std::make_unique<SlotScreen>(*engine, game, kScreenLoadSlots, SlotScreen::Mode::kLoad),
  };
  for (auto& screen : screens) {
    // One failing Init gives up on the whole set: the manager destroys the screens registered so
    // far, and the array the rest.
    if (!screen->Init()) return nullptr;
    manager->Register(std::move(screen));
  }
  // The interface's sounds go to the game's audio while the screens live; the audio
  // was started before them and goes after them.
  if (GameAudio* audio = game.GetAudio()) {
    // Both handlers keep the bare audio pointer. ~ScreenManager removes them, which has to happen
    // before the audio is destroyed.
    SetUiSoundPlayer([audio](const std::string& file) { audio->PlaySound(file, false); });
    SetUiSoundStopper([audio] { audio->StopAll(); });
  }
  // Ownership passes to the module stack; the returned pointer does not own the manager.
  return owner.Adopt<GameScreens>(std::move(manager), {});
}
