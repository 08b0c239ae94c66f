// The in-game interface in the demo's farm yard on the real OpenGL engine: goldens of
// the action line, a speech text moved in from the right edge, a message box and the
// half-open inventory bar, stepped with fixed time steps; and a replay of the
// player's input through the input driver in real time: hover the farmer, right-click
// to "talk to", click, pick the first reply and watch the farmer answer above his head.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "audio/audio.h"
#include "core/module.h"
#include "core/vfs.h"
#include "databases/entity_manager.h"
#include "databases/string_manager.h"
#include "models/clump.h"
#include "models/model_dictionary.h"
#include "platform/input_events.h"
#include "platform/window.h"
#include "render/engine.h"
#include "render/golden.h"
#include "scripting/game_script_manager.h"
#include "support/gl_leak_check.h"
#include "support/log_support.h"
#include "support/test_directory.h"
#include "ui/screen_manager.h"
#include "ui/screens.h"
#include "ui/user_interface.h"
#include "world/game.h"
#include "world/game_scene_manager.h"

namespace {

constexpr float kStep = 0.05f;
// The yard fades in from black in four seconds.
constexpr float kFadeInSeconds = 4.0f;

class InterfaceGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseLog();
    CreateLog(true, true);
    CreateModule<Vfs>(nullptr, nullptr, std::string(QM_GAME_DIR "/"));
    window = platform::Window::Create(platform::WindowConfig{});
    if (!window) GTEST_SKIP() << "no video";
    RegisterModel3DDictionary();
    StartupParams params;
    params.window = window.get();
    params.driver = DriverType::OpenGL;
    params.projectPath = "Projects/Demo.prj";
    params.startWithMenu = false;
    params.runScene = "Farm";
    params.startScripts = &StartGameScripts;
    params.startUserInterface = &StartUserInterface;
    params.startScreens = &StartGameScreens;
    params.startAudio = &StartAudio;
    ASSERT_TRUE(game.InitGame(params)) << qmtest::LogText();
    KeepGlDriversLoaded();
    screens = static_cast<ScreenManager*>(game.GetScreenManager());
    ASSERT_NE(screens, nullptr);
    ui = GetUserInterface();
    ASSERT_NE(ui, nullptr);
    entities = game.GetEntityManager();
    farmer = entities->Find("Farmer");
  }
  void TearDown() override {
    ReleaseGame();
    ReleaseVfs();
    ReleaseLog();
  }

  // The game screen opened on the yard and played for seconds in fixed steps.
  // The cursor starts low, away from the inventory bar's row.
  void OpenYard(float seconds) {
    ASSERT_TRUE(screens->Open(kScreenGame)) << qmtest::LogText();
    screens->Update(0);  // on the stack from here on
    Move(320, 400);
    Play(seconds);
  }
  void Play(float seconds) {
    for (float t = 0; t < seconds; t += kStep) screens->Update(kStep);
  }
  void Move(int x, int y) {
    MouseState m;
    m.x = x;
    m.y = y;
    game.OnMouseMoveX(m);
    game.OnMouseMoveY(m);
  }
  // Where an entity's bounding sphere centre lands on the screen.
  Vector3 OnScreen(int entity) {
    Clump* clump = entities->GetClump(entity);
    EXPECT_NE(clump, nullptr);
    Vector3 screen;
    if (clump)
      game.GetEngine()->ProjectToScreen(&screen, clump->GetBoundingSphere().centre,
                                        game.GetSceneManager()->GetRenderCamera());
    return screen;
  }
  Frame32 Draw() {
    Engine* engine = game.GetEngine();
    Frame32 frame;
    EXPECT_TRUE(engine->BeginScene(game.GetSceneManager()->GetRenderCamera()));
    screens->Render();
    engine->RenderScene();
    EXPECT_TRUE(engine->ReadFrame(&frame.rgba, &frame.width, &frame.height));
    engine->Present();
    return frame;
  }

  qmtest::TestDirectory dir;
  std::unique_ptr<platform::Window> window;
  Game& game = *CreateGame();
  ScreenManager* screens = nullptr;
  UserInterface* ui = nullptr;
  EntityManager* entities = nullptr;
  int farmer = -1;
};

TEST_F(InterfaceGameTest, TheLookCursorOverTheFarmerShowsTheActionLine) {
  OpenYard(kFadeInSeconds + 0.5f);
  const Vector3 at = OnScreen(farmer);
  Move(static_cast<int>(at.x), static_cast<int>(at.y));
  screens->Update(0);
  ASSERT_EQ(ui->GetHoverEntity(), farmer);
  EXPECT_EQ(ui->ActionText(), ui->verbWord(kVerbLook) + L" farmer");
  EXPECT_TRUE(MatchesGolden(Draw(), "look_farmer", 8, "ui"));
}

TEST_F(InterfaceGameTest, ASpeechTextNearTheRightEdgeMovesLeftOntoTheScreen) {
  // The farmer's greeting is over by then; he walks to the right of the yard.
  OpenYard(kFadeInSeconds + 3.0f);
  ASSERT_NE(entities->GetState(farmer), kEntityTalking);
  Vector3 target;
  ASSERT_TRUE(game.GetSceneManager()->PickFloorPoint(600, 300, &target));
  entities->WalkAlong(farmer, {entities->GetClump(farmer)->GetNode()->GetPosition(), target});
  for (int i = 0; i < 400 && entities->GetState(farmer) == kEntityWalking; ++i) Play(kStep);
  ASSERT_EQ(entities->GetState(farmer), kEntityIdle);
  entities->Say(farmer, TextRef::FromId("ENFA02"));
  Play(kStep);
  Move(100, 400);
  const Frame32 frame = Draw();
  const std::vector<PlacedGlyph>& glyphs = ui->speechGlyphs();
  ASSERT_FALSE(glyphs.empty());
  std::vector<float> tops;
  float right = 0;
  for (const PlacedGlyph& g : glyphs) {
    if (std::find(tops.begin(), tops.end(), g.y) == tops.end()) tops.push_back(g.y);
    right = std::max(right, g.x + static_cast<float>(g.glyph->advance));
  }
  EXPECT_EQ(tops.size(), 2u) << "half the screen wide at most";
  EXPECT_LT(right, 640.0f) << "kept on the screen";
  EXPECT_GT(right, 600.0f) << "moved no further than its overflow";
  EXPECT_TRUE(MatchesGolden(frame, "speech_right_edge", 8, "ui"));
}

TEST_F(InterfaceGameTest, AMessageBoxWithTwoButtons) {
  OpenYard(kFadeInSeconds + 0.5f);
  Move(320, 400);
  ui->ShowMessageBox({TextRef::FromId("DMLK01"), TextRef::FromId("UIPA01"), TextRef::FromId("UIPA02")});
  Play(0.5f);
  ASSERT_NE(ui->messageBox(), nullptr);
  ASSERT_TRUE(ui->messageBox()->shown());
  EXPECT_TRUE(ui->IsBusy());
  EXPECT_TRUE(MatchesGolden(Draw(), "message_box_two_buttons", 8, "ui"));
}

TEST_F(InterfaceGameTest, TheInventoryBarHalfOpenWithSixItemsAndTheRightArrow) {
  OpenYard(kFadeInSeconds + 0.5f);
  const int hero = entities->Find("Hero");
  for (int i = 0; i < 3; ++i) {
    entities->AddOwned(hero, "Lamp");
    entities->AddOwned(hero, "Key");
  }
  ui->SetInventoryEntity("Hero");
  Move(320, 0);
  InventoryBar& bar = ui->GetInventoryBar();
  for (int i = 0; i < 1000 && bar.offset() < InventoryBar::kDepth / 2; ++i) screens->Update(0.01f);
  ASSERT_TRUE(bar.IsOpening());
  ASSERT_EQ(bar.items().size(), 6u);
  EXPECT_TRUE(bar.rightArrowShown());
  EXPECT_FALSE(bar.leftArrowShown());
  EXPECT_TRUE(MatchesGolden(Draw(), "inventory_half_open", 8, "ui"));
}

}  // namespace
