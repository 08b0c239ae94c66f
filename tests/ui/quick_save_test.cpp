// Saving and loading from the screens on the demo yard, on both drivers: F5 at a moment
// that is no safe point waits for one with a note, then saves the quick slot; F9 loads
// it (and refuses a damaged one, the game going on); leaving through the quit box
// autosaves. The slots, played through the input driver in real time: the quit box's
// "Save" into a slot, its tile with the picture, place and date, saving over it asks
// first, "Load" brings it back; from the main menu a damaged save and a damaged picture
// show as such and the game still starts from a good slot, and "Continue" plays the
// newest.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "core/module.h"
#include "core/vfs.h"
#include "models/model_dictionary.h"
#include "platform/input_events.h"
#include "platform/window.h"
#include "render/engine.h"
#include "render/golden.h"
#include "render/image.h"
#include "scripting/game_script_manager.h"
#include "support/gl_leak_check.h"
#include "support/log_support.h"
#include "support/test_directory.h"
#include "ui/message_box.h"
#include "ui/screen_manager.h"
#include "ui/screens.h"
#include "ui/user_interface.h"
#include "world/game.h"
#include "world/game_scene_manager.h"
#include "world/save_game.h"

namespace {

constexpr float kStep = 0.05f;

class SaveScreens : public ::testing::TestWithParam<DriverType> {
 protected:
  void SetUp() override {
    ReleaseLog();
    CreateLog(true, true);
    CreateModule<Vfs>(nullptr, nullptr, std::string(QM_GAME_DIR "/"));
    setenv("XDG_DATA_HOME", (std::filesystem::current_path() / "data").c_str(), 1);
    window = platform::Window::Create(platform::WindowConfig{});
    if (!window) GTEST_SKIP() << "no video";
    RegisterModel3DDictionary();
  }
  void TearDown() override {
    ReleaseGame();
    ReleaseVfs();
    ReleaseLog();
    unsetenv("XDG_DATA_HOME");
  }
  // The demo from its main menu, or straight into the yard's game screen.
  void Start(bool menu) {
    StartupParams params;
    params.window = window.get();
    params.driver = GetParam();
    params.projectPath = "Projects/Demo.prj";
    params.startWithMenu = menu;
    params.runScene = "Farm";
    params.startScripts = &StartGameScripts;
    params.startUserInterface = &StartUserInterface;
    params.startScreens = &StartGameScreens;
    ASSERT_TRUE(game.InitGame(params)) << qmtest::LogText();
    KeepGlDriversLoaded();
    screens = static_cast<ScreenManager*>(game.GetScreenManager());
    ui = GetUserInterface();
    if (!menu) {
      ASSERT_TRUE(screens->Open(kScreenGame)) << qmtest::LogText();
      screens->Update(0);
    }
  }
  void Key(int scanCode) {
    game.OnKeyDown(scanCode, keys);
    game.OnKeyUp(scanCode, keys);
  }
  GameScreen& Screen() { return *static_cast<GameScreen*>(screens->Find(kScreenGame)); }
  SlotScreen& Slots(int id) { return *static_cast<SlotScreen*>(screens->Find(id)); }
  int TopId() const { return screens->Top() ? screens->Top()->id() : -1; }
  bool TopOpen(int id) const { return TopId() == id && screens->Top()->state() == kScreenOpen; }

  void Replay(const std::string& name, const std::string& events) {
    std::ofstream(name) << events;
    ASSERT_TRUE(platform::LoadInputReplay(name));
  }
  // Frames until done() holds; false after two minutes of real time or when the game ends.
  template <class Done>
  ::testing::AssertionResult FramesUntil(Done done, const char* what) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return ::testing::AssertionFailure() << what;
      if (game.Frame() != 0) return ::testing::AssertionFailure() << "the game ended: " << what;
    }
    return ::testing::AssertionSuccess();
  }
  static std::string Press(int ms, const char* key) {
    return std::to_string(ms) + " keydown " + key + "\n" + std::to_string(ms + 50) + " keyup " + key + "\n";
  }
  static std::string Click(int ms, int x, int y) {
    return std::to_string(ms) + " move " + std::to_string(x) + " " + std::to_string(y) + "\n" +
           std::to_string(ms + 100) + " down left\n" + std::to_string(ms + 150) + " up left\n";
  }
  // The pointer to a corner, clear of every button, and Escape; then, once the box takes
  // the keys, the button that many places right of "stay".
  ::testing::AssertionResult ThroughQuitBox(int rightOfStay, int slotsId) {
    Replay("escape.replay", "0 move 5 5\n" + Press(100, "Escape"));
    auto boxUp = [&] {
      const MessageBox* box = ui->messageBox();
      return box && box->shown() && box->focusedIndex() >= 0;
    };
    if (auto up = FramesUntil(boxUp, "the quit box"); !up) return up;
    std::string events;
    for (int i = 0; i < rightOfStay; ++i) events += Press(200 * i, "Right");
    if (rightOfStay < 0) events += Press(0, "Left");
    events += Press(200 * std::abs(rightOfStay), "Return");
    Replay("box.replay", events);
    if (slotsId == 0) return FramesUntil([&] { return TopOpen(kScreenMainMenu); }, "the menu");
    return FramesUntil([&] { return TopOpen(slotsId); }, "the slots from the quit box");
  }
  // What the last frame showed of the tile's picture: how many colours.
  std::size_t PictureColours(const SlotTile& tile) {
    Engine* engine = game.GetEngine();
    Frame32 frame;
    EXPECT_TRUE(engine->BeginScene(game.GetSceneManager()->GetRenderCamera()));
    screens->Render();
    engine->RenderScene();
    EXPECT_TRUE(engine->ReadFrame(&frame.rgba, &frame.width, &frame.height));
    engine->Present();
    std::set<std::uint32_t> colours;
    for (int y = tile.rect().top + 8; y < tile.rect().top + SlotTile::kPictureHeight - 2; ++y) {
      for (int x = tile.rect().left + 8; x < tile.rect().left + SlotTile::kPictureWidth - 2; ++x) {
        const std::uint8_t* p = frame.At(x, y);
        colours.insert(static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2]);
      }
    }
    return colours.size();
  }

  qmtest::TestDirectory dir;
  std::unique_ptr<platform::Window> window;
  Game& game = *CreateGame();
  ScreenManager* screens = nullptr;
  UserInterface* ui = nullptr;
  std::uint8_t keys[256] = {};
};

TEST_P(SaveScreens, F5WaitsForASafePointF9LoadsAndLeavingAutosaves) {
  ASSERT_NO_FATAL_FAILURE(Start(false));
  const std::string quick = SaveFilePath("Demo", GameScreen::kQuickSlot);
  // The story holds the controls: no safe point.
  ui->SetInputEnabled(false);
  Key(kKeyF5);
  EXPECT_TRUE(Screen().saveWanted());
  EXPECT_EQ(ui->note(), L"Saving at the next moment the game allows...");
  screens->Update(kStep);
  EXPECT_FALSE(std::filesystem::exists(quick));
  ui->SetInputEnabled(true);
  for (float t = 0; t < 120 && Screen().saveWanted(); t += kStep) screens->Update(kStep);
  ASSERT_FALSE(Screen().saveWanted()) << Screen().SaveProblem();
  EXPECT_EQ(ui->note(), L"Game saved");
  ASSERT_TRUE(std::filesystem::exists(quick)) << qmtest::LogText();
  // Its picture is the scene without the note, read back from the driver.
  SaveRecord saved;
  std::string error;
  ASSERT_TRUE(ReadSaveFile(quick, "Demo", &saved, &error)) << error;
  SaveThumbnail picture;
  ASSERT_TRUE(ReadThumbnailFile(ThumbnailFilePath(quick), saved.thumbnail, &picture, &error)) << error;
  EXPECT_EQ(picture.width, SaveThumbnail::kWidth);
  EXPECT_EQ(picture.height, SaveThumbnail::kHeight);
  const int savedVerb = ui->GetVerb();

  // The verb moves on; F9 brings back the moment of the save.
  MouseState m;
  game.OnRightButtonDown(m);
  game.OnRightButtonUp(m);
  ASSERT_NE(ui->GetVerb(), savedVerb);
  Key(kKeyF9);
  screens->Update(kStep);
  EXPECT_EQ(ui->GetVerb(), savedVerb);
  EXPECT_EQ(ui->note(), L"Game loaded");
  EXPECT_TRUE(screens->IsOpen(kScreenGame));
  EXPECT_NE(qmtest::LogText().find("[SAVEGAME]: Loading saved game: Scenes/Farm.scn"), std::string::npos);

  // A damaged quick save is refused with a note; the game goes on as it was.
  game.OnRightButtonDown(m);
  const int verb = ui->GetVerb();
  std::ofstream(quick, std::ios::binary | std::ios::trunc) << "[ .FORMAT \"QMSAVE\" .VERSION";
  Key(kKeyF9);
  EXPECT_EQ(ui->note(), L"The saved game cannot be loaded");
  EXPECT_EQ(ui->GetVerb(), verb);
  EXPECT_TRUE(screens->IsOpen(kScreenGame));

  // Leaving through the quit box saves the autosave slot first.
  for (float t = 0; t < 120 && !Screen().SaveProblem().empty(); t += kStep) screens->Update(kStep);
  ASSERT_EQ(Screen().SaveProblem(), "");
  Key(kKeyEscape);
  Key(kKeyLeft);
  Key(kKeyEnter);
  screens->Update(0.01f);
  screens->Update(0.01f);
  EXPECT_FALSE(screens->IsOpen(kScreenGame));
  SaveRecord autosave;
  EXPECT_TRUE(ReadSaveFile(SaveFilePath("Demo", GameScreen::kAutoSlot), "Demo", &autosave, &error)) << error;
  EXPECT_EQ(autosave.scene, "Scenes/Farm.scn");
  EXPECT_TRUE(std::filesystem::exists(ThumbnailFilePath(SaveFilePath("Demo", GameScreen::kAutoSlot))));
}

TEST_P(SaveScreens, TheQuitBoxSavesIntoASlotShowsItsTileAsksBeforeSavingOverItAndLoadsItBack) {
  ASSERT_NO_FATAL_FAILURE(Start(false));
  game.SetTimeScale(8);
  ASSERT_TRUE(FramesUntil([&] { return Screen().SaveProblem().empty(); }, "a safe point")) << Screen().SaveProblem();
  game.SetTimeScale(1);
  const int savedVerb = ui->GetVerb();

  // "Save" is the first button right of "stay"; the third tile (slot 3) is empty.
  ASSERT_TRUE(ThroughQuitBox(1, kScreenSaveSlots));
  SlotScreen& save = Slots(kScreenSaveSlots);
  EXPECT_EQ(save.tile(2).slot().state, SaveSlot::State::kEmpty);
  EXPECT_EQ(save.tile(2).title(), L"3  Empty");
  const ControlRect third = save.tile(2).rect();
  Replay("save.replay", Click(0, third.left + 150, third.top + 30));
  ASSERT_TRUE(FramesUntil([&] { return !screens->IsOpen(kScreenSaveSlots) && !Screen().paused(); },
                          "back in the game"));
  EXPECT_EQ(ui->note(), L"Game saved");
  EXPECT_TRUE(ui->IsInputEnabled());
  const std::string slot3 = SaveFilePath("Demo", "Slot3");
  ASSERT_TRUE(std::filesystem::exists(slot3)) << qmtest::LogText();
  ASSERT_TRUE(std::filesystem::exists(ThumbnailFilePath(slot3)));

  // The tile now: the picture, the camera's place and the date. Saving over it asks,
  // "No" (the focused answer) keeps it, "Yes" replaces it.
  MouseState m;
  game.OnRightButtonDown(m);
  game.OnRightButtonUp(m);
  ASSERT_NE(ui->GetVerb(), savedVerb);
  ASSERT_TRUE(FramesUntil([&] { return Screen().SaveProblem().empty(); }, "a safe point again"));
  ASSERT_TRUE(ThroughQuitBox(1, kScreenSaveSlots));
  const SlotTile& tile = save.tile(2);
  ASSERT_EQ(tile.slot().state, SaveSlot::State::kReady);
  EXPECT_EQ(tile.title(), L"3  Yard");
  EXPECT_EQ(tile.date().size(), std::wstring(L"2027-01-04 15:20").size()) << tile.date();
  EXPECT_TRUE(tile.hasPicture());
  EXPECT_GT(PictureColours(tile), 16u) << "the yard's picture, not a blank tile";
  const auto written = std::filesystem::last_write_time(slot3);
  Replay("ask.replay", Press(0, "Down") + Press(200, "Return"));
  ASSERT_TRUE(FramesUntil([&] { return save.question() && save.question()->shown(); }, "the question"));
  Replay("no.replay", Press(0, "Return"));
  ASSERT_TRUE(FramesUntil([&] { return !save.question(); }, "the answer"));
  EXPECT_TRUE(TopOpen(kScreenSaveSlots));
  EXPECT_EQ(std::filesystem::last_write_time(slot3), written) << "kept";
  Replay("again.replay", Press(0, "Return"));
  ASSERT_TRUE(FramesUntil([&] { return save.question() && save.question()->shown(); }, "the question again"));
  Replay("yes.replay", Press(0, "Left") + Press(200, "Return"));
  ASSERT_TRUE(FramesUntil([&] { return !screens->IsOpen(kScreenSaveSlots) && !Screen().paused(); },
                          "saved over it"));
  SaveRecord record;
  std::string error;
  ASSERT_TRUE(ReadSaveFile(slot3, "Demo", &record, &error)) << error;
  EXPECT_EQ(record.verb, ui->GetVerb()) << "the new moment";

  // The quit box's "Load" clicked (its neighbours' hit boxes overlap it; the nearest
  // wins), then the third tile.
  game.OnRightButtonDown(m);
  game.OnRightButtonUp(m);
  const int playing = ui->GetVerb();
  Replay("escape.replay", "0 move 5 5\n" + Press(100, "Escape"));
  ASSERT_TRUE(FramesUntil([&] { return ui->messageBox() && ui->messageBox()->shown(); }, "the quit box"));
  // "Save" stands before it only when the box opened at a safe point.
  MessageBox& box = *ui->messageBox();
  ASSERT_GE(box.buttonCount(), 3);
  Button& loadButton = box.button(box.buttonCount() - 1);
  ASSERT_EQ(loadButton.GetCaption(), L"Load");
  float x = 0, y = 0, z = 0;
  loadButton.GetPosition(&x, &y, &z);
  Replay("box.replay", Click(0, static_cast<int>(x), static_cast<int>(y)));
  ASSERT_TRUE(FramesUntil([&] { return TopOpen(kScreenLoadSlots); }, "the slots from the quit box's Load"));
  const ControlRect slot3Tile = Slots(kScreenLoadSlots).tile(2).rect();
  Replay("load.replay", Click(0, slot3Tile.left + 150, slot3Tile.top + 30));
  ASSERT_TRUE(FramesUntil([&] { return !screens->IsOpen(kScreenLoadSlots) && TopOpen(kScreenGame); }, "loaded"));
  EXPECT_EQ(ui->note(), L"Game loaded");
  EXPECT_EQ(ui->GetVerb(), record.verb);
  EXPECT_NE(ui->GetVerb(), playing);
  EXPECT_FALSE(Screen().paused());
}

TEST_P(SaveScreens, TheMenuShowsADamagedSaveAndADamagedPictureAsSuchAndContinuePlaysTheNewest) {
  // Slot 1 a good save with a damaged picture, slot 2 a damaged save, slot 4 a good one
  // taken later with its picture.
  SaveRecord record;
  record.project = "Demo";
  record.scene = "Scenes/Farm.scn";
  record.place = "Yard";
  record.camera = 0;
  record.time = 1700000000;
  record.verb = 2;
  std::string error;
  SaveThumbnail picture = ShrinkFrame(std::vector<std::uint8_t>(64 * 48 * 4, 200).data(), 64, 48, 160, 120);
  ASSERT_TRUE(WriteSaveFile(SaveFilePath("Demo", "Slot1"), record, &error, &picture)) << error;
  std::ofstream(ThumbnailFilePath(SaveFilePath("Demo", "Slot1")), std::ios::binary | std::ios::trunc)
      << "\x89PNG\r\n\x1a\n broken";
  std::ofstream(SaveFilePath("Demo", "Slot2"), std::ios::binary) << "[ .FORMAT \"QMSAVE\" .VERSION 1 .PRO";
  record.time += 60;
  record.verb = 3;
  record.place = "Lane";
  ASSERT_TRUE(WriteSaveFile(SaveFilePath("Demo", "Slot4"), record, &error, &picture)) << error;

  ASSERT_NO_FATAL_FAILURE(Start(true));
  screens->Update(0);
  ASSERT_TRUE(TopOpen(kScreenMainMenu));
  auto& menu = *static_cast<MainMenuScreen*>(screens->Find(kScreenMainMenu));
  EXPECT_TRUE(menu.continueButton().visible());
  EXPECT_EQ(menu.newestSlot(), "Slot4");
  EXPECT_EQ(menu.focus(), &menu.continueButton());

  // "Load game" is below "New game", two down from "Continue".
  Replay("menu.replay", Press(0, "Down") + Press(200, "Down") + Press(400, "Return"));
  ASSERT_TRUE(FramesUntil([&] { return TopOpen(kScreenLoadSlots); }, "the slots from the menu"));
  SlotScreen& load = Slots(kScreenLoadSlots);
  EXPECT_EQ(load.tile(0).slot().state, SaveSlot::State::kReady);
  EXPECT_EQ(load.tile(0).title(), L"1  Yard");
  EXPECT_FALSE(load.tile(0).hasPicture()) << "a damaged picture is a blank tile";
  EXPECT_EQ(PictureColours(load.tile(0)), 1u);
  EXPECT_EQ(load.tile(1).slot().state, SaveSlot::State::kDamaged);
  EXPECT_EQ(load.tile(1).title(), L"2  Damaged save");
  EXPECT_TRUE(load.tile(3).hasPicture());

  // The damaged save says so and stays; the one with the damaged picture plays.
  const ControlRect second = load.tile(1).rect();
  Replay("damaged.replay", Click(0, second.left + 150, second.top + 30));
  ASSERT_TRUE(FramesUntil([&] { return !load.status().empty(); }, "the damaged save's line"));
  EXPECT_EQ(load.status(), L"This saved game is damaged and cannot be loaded.");
  EXPECT_TRUE(TopOpen(kScreenLoadSlots));
  const ControlRect first = load.tile(0).rect();
  Replay("good.replay", Click(0, first.left + 150, first.top + 30));
  ASSERT_TRUE(FramesUntil([&] { return TopOpen(kScreenGame); }, "the game from slot 1")) << qmtest::LogText();
  EXPECT_FALSE(screens->IsOpen(kScreenMainMenu));
  EXPECT_EQ(ui->GetVerb(), 2);

  // Back to the menu through the quit box ("leave", left of "stay"), which saves the
  // autosave, the newest now: "Continue" plays it.
  ASSERT_TRUE(FramesUntil([&] { return Screen().SaveProblem().empty(); }, "a safe point"));
  ASSERT_TRUE(ThroughQuitBox(-1, 0));
  EXPECT_EQ(menu.newestSlot(), GameScreen::kAutoSlot);
  EXPECT_EQ(menu.focus(), &menu.continueButton());
  Replay("continue.replay", "0 move 5 5\n" + Press(100, "Return"));
  ASSERT_TRUE(FramesUntil([&] { return TopOpen(kScreenGame); }, "the game from the newest save"));
  EXPECT_EQ(ui->GetVerb(), 2) << "the autosave's verb (slot 1's), not slot 4's";
}

INSTANTIATE_TEST_SUITE_P(Drivers, SaveScreens, ::testing::Values(DriverType::OpenGL, DriverType::DirectX),
                         [](const auto& info) { return info.param == DriverType::OpenGL ? "OpenGL" : "DirectX"; });

}  // namespace
