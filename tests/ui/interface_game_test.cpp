// The in-game interface in the demo's farm yard on the real engines: goldens of the
// action line, a speech text moved in from the right edge, a message box and the
// half-open inventory bar, stepped with fixed time steps, drawn by OpenGL and held to
// the same pictures on Direct3D 9; and, on each driver, a replay of the
// player's input through the input driver in real time: hover the farmer, right-click
// to "talk to", click, pick the offer of help among the replies and watch the farmer
// answer above his head.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "audio/audio.h"
#include "audio/wave_file.h"
#include "core/module.h"
#include "core/vfs.h"
#include "databases/entity_manager.h"
#include "databases/string_manager.h"
#include "input/event_input_driver.h"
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
#include "world/game_entity.h"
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
    params.driver = Driver();
    params.projectPath = "Projects/Demo.prj";
    params.startWithMenu = false;
    params.runScene = "Farm";
    params.startScripts = &StartGameScripts;
    params.startUserInterface = &StartUserInterface;
    params.startScreens = &StartGameScreens;
    params.startAudio = &StartAudio;
    params.language = Language();
    params.getLanguageSuffix = [](int id) -> const char* { return id == 1 ? "_EK" : ""; };
    ASSERT_TRUE(game.InitGame(params)) << qmtest::LogText();
    KeepGlDriversLoaded();
    screens = static_cast<ScreenManager*>(game.GetScreenManager());
    ASSERT_NE(screens, nullptr);
    ui = GetUserInterface();
    ASSERT_NE(ui, nullptr);
    entities = game.GetEntityManager();
    farmer = entities->Find("Farmer");
  }
  // Named here, so a change of the default driver leaves these runs alone.
  virtual DriverType Driver() const { return DriverType::OpenGL; }
  // The base language's lines have no voices in the demo.
  virtual int Language() const { return 0; }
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

  // OpenGL draws the goldens; Direct3D 9 rasterises and filters a little differently.
  void ExpectGolden(const Frame32& frame, const std::string& name) {
    if (Driver() == DriverType::OpenGL) {
      EXPECT_TRUE(MatchesGolden(frame, name, 8, "ui"));
      return;
    }
    const double agreement = GoldenAgreement(frame, name, 24, "ui");
    std::printf("%s: %.2f %% of the pixels agree with the OpenGL frame\n", name.c_str(), agreement * 100);
    EXPECT_GE(agreement, 0.98) << name;
  }

  qmtest::TestDirectory dir;
  std::unique_ptr<platform::Window> window;
  Game& game = *CreateGame();
  ScreenManager* screens = nullptr;
  UserInterface* ui = nullptr;
  EntityManager* entities = nullptr;
  int farmer = -1;
};

class InterfaceFrames : public InterfaceGameTest, public ::testing::WithParamInterface<DriverType> {
 protected:
  DriverType Driver() const override { return GetParam(); }
};

TEST_P(InterfaceFrames, TheLookCursorOverTheFarmerShowsTheActionLine) {
  OpenYard(kFadeInSeconds + 0.5f);
  const Vector3 at = OnScreen(farmer);
  Move(static_cast<int>(at.x), static_cast<int>(at.y));
  screens->Update(0);
  ASSERT_EQ(ui->GetHoverEntity(), farmer);
  EXPECT_EQ(ui->ActionText(), ui->verbWord(kVerbLook) + L" farmer");
  ExpectGolden(Draw(), "look_farmer");
}

TEST_P(InterfaceFrames, ASpeechTextNearTheRightEdgeMovesLeftOntoTheScreen) {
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
  ExpectGolden(frame, "speech_right_edge");
}

TEST_P(InterfaceFrames, ASpeechTextNearTheLeftEdgeStaysALetterInsideIt) {
  // The hero stands by the gate at the yard's left edge.
  OpenYard(kFadeInSeconds + 3.0f);
  const int hero = entities->Find("Hero");
  entities->Say(hero, TextRef::FromId("ENFA02"));
  Play(kStep);
  Draw();
  const std::vector<PlacedGlyph>& glyphs = ui->speechGlyphs();
  ASSERT_FALSE(glyphs.empty());
  float left = 640;
  for (const PlacedGlyph& g : glyphs) left = std::min(left, g.x);
  EXPECT_FLOAT_EQ(left, static_cast<float>(ui->speechFont()->GetCharWidth())) << "not cut at the edge";
}

// In English the demo's lines have voices.
class InterfaceVoicesTest : public InterfaceGameTest {
 protected:
  int Language() const override { return 1; }
};

TEST_F(InterfaceVoicesTest, AVoicedLineLastsItsVoiceAndWithSubtitlesOffOnlyALineWithoutOneIsWritten) {
  OpenYard(kFadeInSeconds + 3.0f);
  const int hero = entities->Find("Hero");
  std::vector<std::uint8_t> bytes;
  WaveInfo voice;
  ASSERT_TRUE(ReadWaveFile(QM_GAME_DIR "/Speech/_EK/ENFA02.wav", &bytes) && CheckWave(bytes, &voice));
  const float voiceSeconds =
      static_cast<float>(voice.dataSize / (voice.format.channels * voice.format.bitsPerSample / 8u)) /
      static_cast<float>(voice.format.sampleRate);
  struct Case {
    bool subtitles;
    const char* line;
    bool voiced, written;
  };
  for (const Case c : {Case{true, "ENFA02", true, true}, Case{false, "ENFA02", true, false},
                       Case{false, "ENHE01", false, true}}) {
    game.SetSubtitles(c.subtitles);
    entities->Say(hero, TextRef::FromId(c.line));
    Play(kStep);
    Draw();
    const Entity& speaker = *entities->Get(hero);
    EXPECT_EQ(speaker.IsSpeechVoiced(), c.voiced) << c.line;
    EXPECT_EQ(!ui->speechGlyphs().empty(), c.written) << c.line << ", subtitles " << c.subtitles;
    const float duration = static_cast<const GameEntity&>(speaker).GetTalkDuration();
    if (c.voiced) {
      EXPECT_NEAR(duration, voiceSeconds + GameEntity::kVoicePause, 0.01f) << "the voice's length, not the text's";
    } else {
      EXPECT_FLOAT_EQ(duration, GameEntity::kMinTalkTime) << "a short line without a voice";
    }
  }
  // The hero talks while his voice sounds and listens through the pause after it.
  entities->Say(hero, TextRef::FromId("DMUS01"));
  Play(kStep);
  EXPECT_EQ(entities->Get(hero)->GetAnimationName(), "TALK");
  const GameVoice* heard = static_cast<const GameEntity*>(entities->Get(hero))->GetVoice();
  ASSERT_NE(heard, nullptr);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (heard->IsPlaying() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_FALSE(heard->IsPlaying());
  screens->Update(0.01f);
  EXPECT_EQ(entities->GetState(hero), kEntityTalking);
  EXPECT_EQ(entities->Get(hero)->GetAnimationName(), "IDLE");
  // A click ends a voiced line and lets its voice go at once.
  entities->Say(hero, TextRef::FromId("ENFA02"));
  Play(kStep);
  ASSERT_EQ(static_cast<Audio*>(game.GetAudio())->voiceCount(), 1u);
  MouseState click;
  game.OnLeftButtonDown(click);
  game.OnLeftButtonUp(click);
  EXPECT_EQ(entities->GetState(hero), kEntityIdle);
  EXPECT_EQ(static_cast<Audio*>(game.GetAudio())->voiceCount(), 0u) << "nothing left sounding";
}

TEST_P(InterfaceFrames, AMessageBoxWithTwoButtons) {
  OpenYard(kFadeInSeconds + 0.5f);
  Move(320, 400);
  ui->ShowMessageBox({TextRef::FromId("DMLK01"), TextRef::FromId("UIPA01"), TextRef::FromId("UIPA02")});
  Play(0.5f);
  ASSERT_NE(ui->messageBox(), nullptr);
  ASSERT_TRUE(ui->messageBox()->shown());
  EXPECT_TRUE(ui->IsBusy());
  ExpectGolden(Draw(), "message_box_two_buttons");
}

TEST_P(InterfaceFrames, TheInventoryBarHalfOpenWithSixItemsAndTheRightArrow) {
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
  ExpectGolden(Draw(), "inventory_half_open");
}

TEST_P(InterfaceFrames, HoldingHOrTheMiddleButtonMarksTheYardsAreasAndEntitiesWithTheirNames) {
  OpenYard(kFadeInSeconds + 0.5f);
  Move(320, 400);
  const std::uint8_t keys[256] = {};
  game.OnKeyDown(kKeyH, keys);
  screens->Update(0);
  ASSERT_TRUE(ui->hotspotsShown());
  const std::vector<UserInterface::Hotspot> spots = ui->Hotspots();
  const Vector3 at = OnScreen(farmer);
  const auto farmerSpot =
      std::find_if(spots.begin(), spots.end(), [](const auto& s) { return s.name == L"farmer"; });
  ASSERT_NE(farmerSpot, spots.end()) << "the farmer can be picked";
  EXPECT_NEAR(farmerSpot->x, at.x, 1);
  EXPECT_NEAR(farmerSpot->y, at.y, 1);
  EXPECT_GT(spots.size(), 1u) << "and the yard's image areas";
  EXPECT_TRUE(std::none_of(spots.begin(), spots.end(), [](const auto& s) { return s.name == L"hero"; }))
      << "the hero cannot be picked";
  EXPECT_TRUE(std::none_of(spots.begin(), spots.end(), [](const auto& s) { return s.name == L"rope"; }))
      << "the rope in the barn stands behind its painted wall";
  ExpectGolden(Draw(), "hotspots");

  game.OnKeyUp(kKeyH, keys);
  EXPECT_FALSE(ui->hotspotsShown()) << "only while held";
  MouseState middle;
  game.OnMiddleButtonDown(middle);
  EXPECT_TRUE(ui->hotspotsShown());
  game.OnKeyDown(kKeyH, keys);
  game.OnKeyUp(kKeyH, keys);
  EXPECT_TRUE(ui->hotspotsShown()) << "the button still holds them";
  game.OnMiddleButtonUp(middle);
  EXPECT_FALSE(ui->hotspotsShown());
}

INSTANTIATE_TEST_SUITE_P(Drivers, InterfaceFrames, ::testing::Values(DriverType::OpenGL, DriverType::DirectX),
                         [](const auto& info) {
                           return info.param == DriverType::OpenGL ? "OpenGL" : "DirectX";
                         });

// Real frames on the real clock, the input replayed through SDL's queue and the input
// driver. Each replay is written once the game shows what it aims at, and every wait
// is for the game's own state, with a generous deadline.
class InterfaceReplayTest : public InterfaceGameTest, public ::testing::WithParamInterface<DriverType> {
 protected:
  DriverType Driver() const override { return GetParam(); }
  void Replay(const std::string& name, const std::string& events) {
    std::ofstream(name) << events;
    ASSERT_TRUE(platform::LoadInputReplay(name));
  }
  // Runs frames until done() holds; false after a minute of real time.
  template <class Done>
  bool FramesUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline || game.Frame() != 0) return false;
    }
    return true;
  }
  static std::string MoveTo(int ms, float x, float y) {
    return std::to_string(ms) + " move " + std::to_string(static_cast<int>(x)) + " " +
           std::to_string(static_cast<int>(y)) + "\n";
  }
  static std::string Press(int ms, const char* button) {
    return std::to_string(ms) + " down " + button + "\n" + std::to_string(ms + 50) + " up " + button + "\n";
  }
  bool Running(const char* script) const {
    for (const auto& s : GetGameScriptManager()->GetScripts()) {
      if (s->GetName() == script) return true;
    }
    return false;
  }
};

TEST_P(InterfaceReplayTest, TalkingToTheFarmerPutsUpTheRepliesAndHisAnswerStaysAboveHisHeadForItsTime) {
  ASSERT_TRUE(FramesUntil([&] { return screens->IsOpen(kScreenGame) && entities->GetClump(farmer); }))
      << qmtest::LogText();
  ASSERT_TRUE(FramesUntil([&] { return game.GetSceneManager()->GetCamera() >= 0; }));
  // The greeting over: a click while the farmer speaks ends his line instead of talking
  // to him, and on a slow machine the replay's click could fall into it.
  ASSERT_TRUE(FramesUntil([&] { return !Running("Farm"); })) << qmtest::LogText();
  game.Frame();
  const Vector3 at = OnScreen(farmer);
  // Hover the farmer, three right clicks from "look" to "talk to", then click.
  Replay("talk.replay", MoveTo(0, at.x, at.y) + Press(300, "right") + Press(500, "right") +
                            Press(700, "right") + Press(1000, "left"));
  ASSERT_TRUE(FramesUntil([&] { return ui->verb() == kVerbTalk && ui->GetHoverEntity() == farmer; }))
      << "verb " << ui->verb() << ", hovering " << ui->GetHoverEntity();
  EXPECT_EQ(ui->ActionText(), ui->verbWord(kVerbTalk) + L" farmer");
  ASSERT_TRUE(FramesUntil([&] { return Running("Farmer_Talk"); })) << qmtest::LogText();

  ASSERT_TRUE(FramesUntil([&] { return ui->mode() == kModeChoosing && ui->choices().itemCount() == 3; }))
      << qmtest::LogText();
  EXPECT_TRUE(ui->IsBusy());
  EXPECT_TRUE(ui->GetSelectedChoice().IsNone());
  const PlacedGlyph& offer = ui->choices().itemGlyphs(1).front();
  Replay("pick.replay", MoveTo(0, offer.x + 4, offer.y + 6) + Press(300, "left"));
  ASSERT_TRUE(FramesUntil([&] { return ui->mode() == kModeNormal; }));
  EXPECT_EQ(ui->GetSelectedChoice().Id(), "ST0003");

  // The hero answers first, then the farmer.
  ASSERT_TRUE(FramesUntil([&] {
    return entities->GetState(farmer) == kEntityTalking && entities->GetSpokenTextId(farmer).Id() == "ST0004";
  })) << qmtest::LogText();
  const Rgba colour = entities->GetTextColour(farmer);
  TextRef answer = TextRef::FromId("ST0004");
  const std::string line = GetStringManager()->Lookup(answer);
  const float expected = std::max(1.0f, 1.0f * static_cast<float>(line.size()) * 0.08f);
  float talked = 0, longestFrame = 0;
  int framesDrawn = 0, framesAbove = 0;
  ASSERT_TRUE(FramesUntil([&] {
    if (entities->GetState(farmer) != kEntityTalking) return true;
    // An entity takes a long frame (a loaded machine's) as its longest step only.
    const float step = std::min(game.lastFrameDelta(), GameEntity::kMaxFrameTime);
    talked += step;
    longestFrame = std::max(longestFrame, step);
    Vector3 head;
    game.GetEngine()->ProjectToScreen(&head, entities->GetHeadPosition(farmer),
                                      game.GetSceneManager()->GetRenderCamera());
    bool drawn = false, above = true;
    for (const PlacedGlyph& g : ui->speechGlyphs()) {
      if (g.colour.r != colour.r || g.colour.g != colour.g || g.colour.b != colour.b) continue;
      drawn = true;
      above = above && g.y + static_cast<float>(g.glyph->height) <= head.y + 1;
    }
    framesDrawn += drawn;
    framesAbove += drawn && above;
    return false;
  }));
  EXPECT_GT(framesDrawn, 0);
  EXPECT_EQ(framesAbove, framesDrawn) << "the line sits above the farmer's head";
  EXPECT_NEAR(talked, expected, 2 * longestFrame + 0.05f) << "text speed x length x 0.08 seconds";
  EXPECT_TRUE(FramesUntil([&] { return !Running("Farmer_Talk"); })) << "the talk script ends";
  EXPECT_TRUE(ui->IsInputEnabled()) << "the script gives the controls back";
}

TEST_P(InterfaceReplayTest, AClickSkipsTheFarmersLineAndTheRepliesComeAtOnce) {
  ASSERT_TRUE(FramesUntil([&] { return screens->IsOpen(kScreenGame) && entities->GetClump(farmer); }))
      << qmtest::LogText();
  // The yard's greeting is over and the player has the controls.
  ASSERT_TRUE(FramesUntil([&] {
    return GetGameScriptManager()->GetScripts().empty() && ui->IsInputEnabled() &&
           game.GetSceneManager()->IsFadeEnded();
  })) << qmtest::LogText();
  const Vector3 at = OnScreen(farmer);
  Replay("talk.replay", MoveTo(0, at.x, at.y) + Press(100, "right") + Press(200, "right") +
                            Press(300, "right") + Press(500, "left"));
  ASSERT_TRUE(FramesUntil([&] {
    return entities->GetState(farmer) == kEntityTalking && entities->GetSpokenTextId(farmer).Id() == "ENFA02";
  })) << qmtest::LogText();
  const float lineTime = static_cast<GameEntity*>(entities->Get(farmer))->GetTalkDuration();
  ASSERT_GT(lineTime, 3.0f);

  Replay("skip.replay", Press(0, "left"));
  float talked = 0, waited = 0;
  ASSERT_TRUE(FramesUntil([&] {
    talked += game.lastFrameDelta();
    return entities->GetState(farmer) != kEntityTalking;
  }));
  EXPECT_LT(talked, lineTime / 2) << "the click ended the line";
  ASSERT_TRUE(FramesUntil([&] {
    waited += game.lastFrameDelta();
    return ui->mode() == kModeChoosing;
  })) << qmtest::LogText();
  // The script polls every tenth of a second; the line had most of its time to go.
  EXPECT_LT(waited, lineTime / 2) << "the replies follow the skipped line at once";
  EXPECT_EQ(ui->verb(), kVerbTalk) << "the click did nothing else";
}

TEST_P(InterfaceReplayTest, InAResizedWindowAClickLandsOnTheSamePicturePixelAndAltEnterSwitchesFullScreen) {
  ASSERT_TRUE(FramesUntil([&] { return screens->IsOpen(kScreenGame) && entities->GetClump(farmer); }))
      << qmtest::LogText();
  ASSERT_TRUE(FramesUntil([&] { return game.GetSceneManager()->GetCamera() >= 0; }));
  game.Frame();
  const Vector3 at = OnScreen(farmer);
  // Twice as wide as the picture shown: bars left and right, the picture 1.25 times its size.
  window->SetClientSize(1000, 600);
  Replay("resized.replay", MoveTo(0, 100 + 1.25f * at.x, 1.25f * at.y));
  ASSERT_TRUE(FramesUntil([&] { return ui->GetHoverEntity() == farmer; }))
      << "the pointer at " << game.GetInputDriver()->GetMouseState().x << ", "
      << game.GetInputDriver()->GetMouseState().y << " for the farmer at " << at.x << ", " << at.y;
  EXPECT_NEAR(game.GetInputDriver()->GetMouseState().x, at.x, 1);
  EXPECT_NEAR(game.GetInputDriver()->GetMouseState().y, at.y, 1);
  const Frame32 frame = Draw();
  EXPECT_EQ(frame.width, 640) << "drawn at the game's size, scaled to the window only when shown";
  EXPECT_EQ(frame.height, 480);

  // Left Alt (226) and right Alt (230) with Return.
  Replay("fullscreen.replay", "0 keydown 226\n0 keydown Return\n50 keyup Return\n50 keyup 226\n");
  ASSERT_TRUE(FramesUntil([&] { return platform::PendingReplayEvents() == 0; }));
  game.Frame();
  EXPECT_TRUE(window->IsFullscreen());
  EXPECT_TRUE(game.GetSettings().fullscreen);
  EXPECT_EQ(ui->mode(), kModeNormal) << "the Enter was the window's";
  Replay("windowed.replay", "0 keydown 230\n0 keydown Return\n50 keyup Return\n50 keyup 230\n");
  ASSERT_TRUE(FramesUntil([&] { return !window->IsFullscreen(); }));
  EXPECT_FALSE(game.GetSettings().fullscreen);
}

TEST_P(InterfaceReplayTest, AControllerPluggedInDuringPlayStickOntoTheFarmerBThriceToTalkAThenTheDialogue) {
  ASSERT_TRUE(FramesUntil([&] { return screens->IsOpen(kScreenGame) && entities->GetClump(farmer); }))
      << qmtest::LogText();
  ASSERT_TRUE(FramesUntil([&] {
    return GetGameScriptManager()->GetScripts().empty() && ui->IsInputEnabled() &&
           game.GetSceneManager()->IsFadeEnded();
  })) << qmtest::LogText();
  Replay("plug.replay", "0 pad attach\n");
  ASSERT_TRUE(FramesUntil([&] { return platform::HasController(); }));

  // The stick leans towards the farmer, less as the pointer nears him, and is let go on him.
  const Vector3 at = OnScreen(farmer);
  ASSERT_TRUE(FramesUntil([&] {
    const MouseState m = game.GetInputDriver()->GetMouseState();
    const float dx = at.x - static_cast<float>(m.x), dy = at.y - static_cast<float>(m.y);
    const float way = std::hypot(dx, dy);
    if (way < 3) {
      platform::SetVirtualControllerAxis(platform::kPadLeftX, 0);
      platform::SetVirtualControllerAxis(platform::kPadLeftY, 0);
      return ui->GetHoverEntity() == farmer;
    }
    const float tilt = EventInputDriver::kPadDeadZone + 0.8f * std::sqrt(std::min(way / 300.0f, 1.0f));
    platform::SetVirtualControllerAxis(platform::kPadLeftX, static_cast<int>(dx / way * tilt * 32767));
    platform::SetVirtualControllerAxis(platform::kPadLeftY, static_cast<int>(dy / way * tilt * 32767));
    return false;
  })) << "the pointer at "
      << game.GetInputDriver()->GetMouseState().x << ", " << game.GetInputDriver()->GetMouseState().y
      << " for the farmer at " << at.x << ", " << at.y;

  Replay("pad.replay",
         "0 pad down b\n50 pad up b\n200 pad down b\n250 pad up b\n400 pad down b\n450 pad up b\n"
         "700 pad down a\n750 pad up a\n");
  ASSERT_TRUE(FramesUntil([&] { return Running("Farmer_Talk"); })) << "verb " << ui->verb();
  EXPECT_EQ(ui->verb(), kVerbTalk);
  ASSERT_TRUE(FramesUntil([&] { return ui->mode() == kModeChoosing; })) << qmtest::LogText();

  Replay("unplug.replay", "0 pad detach\n");
  EXPECT_TRUE(FramesUntil([&] { return !platform::HasController(); }));
}

INSTANTIATE_TEST_SUITE_P(Drivers, InterfaceReplayTest,
                         ::testing::Values(DriverType::OpenGL, DriverType::DirectX), [](const auto& info) {
                           return info.param == DriverType::OpenGL ? "OpenGL" : "DirectX";
                         });

}  // namespace
