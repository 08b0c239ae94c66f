// The game started on a real OpenGL engine (Mesa llvmpipe headless).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "audio/audio.h"
#include "core/binary_reader.h"
#include "databases/animation_database.h"
#include "databases/entity_manager.h"
#include "databases/script_database.h"
#include "databases/string_manager.h"
#include "input/event_input_driver.h"
#include "platform/input_events.h"
#include "platform/window.h"
#include "render/engine.h"
#include "support/gl_leak_check.h"
#include "support/test_directory.h"
#include "world/game.h"
#include "world/game_fixtures.h"
#include "world/project.h"

namespace {

// The whole start on a real OpenGL engine, headless.
class GameStart : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    window = platform::Window::Create(platform::WindowConfig{});
    if (!window) GTEST_SKIP() << "no video";
    params.window = window.get();
    params.driver = DriverType::OpenGL;
    params.language = 2;
    params.getLanguageSuffix = &Suffix;
    // InitGameRunsItsStepsInOrder looks for this exact line, so its tag and text must stay as they
    // are spelled here.
    params.setCurrentLanguage = [](int id) { WriteLog(L"LANGUGE", L"LANGUAGE: %d", id); };
    params.startAudio = &StartAudio;
  }
  // The base class destroys the game and the engine while the window still exists; the window,
  // which they were given as a raw pointer, goes last.
  void TearDown() override {
    KeepGlDriversLoaded();  // while the engine's context still holds them
    GameTest::TearDown();
    window.reset();
  }
  std::unique_ptr<platform::Window> window;
  StartupParams params;
};

// Checks one whole life of a game: the start by its log, a few frames, then the stop by its log.
// The log is cleared before the start and again before the stop, so each list is matched against
// its own stage.
TEST_F(GameStart, InitGameRunsItsStepsInOrder) {
  WriteDatabases();
  SampleProject().Save("Projects/Demo.prj");
  params.projectPath = "Projects/Demo.prj";
  qmtest::ClearLogText();
  if (!game->InitGame(params)) {
    if (qmtest::LogText().find("Error initializing graphics engine.") != std::string::npos) {
      GTEST_SKIP() << "no OpenGL here";
    }
    FAIL() << qmtest::LogText();
  }
  std::string log = qmtest::LogText();
  // Both string files appear because language 2 asks for Text_SP.fli, which WriteDatabases does
  // not write, and the base file is opened next.
  const char* order[] = {
      "[GAME]: InitGame",
      "[ENGINE]: Init [Driver = OPENGL]",
      "[AUDIO]: Init",
      "[AUDIO_OPENAL]: Init",
      "[AUDIO_OPENAL]: OpenAL Version ",
      "[LANGUGE]: LANGUAGE: 2",
      "[STRING_MANAGER]: Init. Cache Size: 0",
      "[BDD_ANIMS]: Init.",
      "[ENTITY_MANAGER]: Init.",
      "[GAME]: Loading project: Projects/Demo.prj",
      "[STRING_MANAGER]: Set strings file: Data/Text_SP.fli",
      "[STRING_MANAGER]: Set strings file: Data/Text.fli",
      "[ENTITY_MANAGER]: Set entities file: Data/Entities.edb",
      "[SCRIPT_MANAGER]: Set scripts database: Data/Scripts.sdb",
  };
  std::size_t last = 0;
  for (const char* line : order) {
    // Each search starts where the last match began, so a step logged only too early is not found.
    // An entry must therefore not be a prefix of the next, or both would match at one place.
    std::size_t at = log.find(line, last);
    ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << "\n" << log;
    last = at;
  }
  EXPECT_EQ(game->GetScriptFolder(), "./Scripts/Demo/");
  // The record is written as "Guard", so this also shows that names are matched without regard to
  // case; 0 is the first record.
  EXPECT_EQ(GetEntityManager()->Find("guard"), 0);
  ASSERT_NE(GetAnimationDatabase(), nullptr);
  EXPECT_EQ(GetAnimationDatabase()->FindSet("m.qmm"), 0) << "the project's animation database is loaded";
  ASSERT_NE(game->GetInputDriver(), nullptr);
  EXPECT_EQ(game->GetInputDriver()->listeners().size(), 1u);
  // Released and taken again: the mouse ends enabled.
  const auto* events = dynamic_cast<const EventInputDriver*>(game->GetInputDriver());
  ASSERT_NE(events, nullptr);
  EXPECT_TRUE(events->mouseEnabled());

  // Frames run and let the sounds that ended go; the time scale multiplies dt; the
  // quit flag ends the loop.
  ASSERT_NE(game->GetAudio(), nullptr);
  const std::string click = std::string(QM_GAME_DIR) + "/Sounds/Click.wav";
  GetVfs()->AllowPlayerName(click);  // the demo's, outside the test's game folder
  ASSERT_TRUE(game->GetAudio()->PlaySound(click, true));
  // StopAll ends the sound but leaves it in the playing list, as the count of 1 shows; the next
  // Frame takes it out.
  game->GetAudio()->StopAll();
  ASSERT_EQ(GetAudio()->playing().size(), 1u);
  EXPECT_EQ(game->Frame(), 0);
  EXPECT_TRUE(GetAudio()->playing().empty());
  game->SetTimeScale(0.0f);
  EXPECT_EQ(game->Frame(), 0);
  EXPECT_EQ(game->lastFrameDelta(), 0.0f);
  game->SetRenderEnabled(false);
  EXPECT_EQ(game->Frame(), 0);
  // Frame returns 0 to go on and 1 once a quit was asked for; the modules are released by StopGame
  // below.
  game->RequestQuit();
  EXPECT_EQ(game->Frame(), 1);

  // Stopping releases what the start created, newest first, the engine last.
  qmtest::ClearLogText();
  game->StopGame();
  log = qmtest::LogText();
  const char* stopOrder[] = {
      "[GAME]: StopGame",  "[ENTITY_MANAGER]: ShutDown.", "[BDD_ANIMS]: ShutDown.",
      "[AUDIO]: ShutDown", "[ENGINE]: StopEngine",        "[ENGINE]: ShutDown",
  };
  last = 0;
  for (const char* line : stopOrder) {
    std::size_t at = log.find(line, last);
    ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << "\n" << log;
    last = at;
  }
  EXPECT_EQ(GetEngine(), nullptr);
  EXPECT_EQ(GetAudio(), nullptr);
  EXPECT_EQ(GetEntityManager(), nullptr);
  EXPECT_EQ(GetStringManager(), nullptr);
  EXPECT_EQ(game->GetInputDriver(), nullptr);
}

// Three failing starts run in turn: a driver value the engine refuses, a missing project file and
// no project path.
TEST_F(GameStart, StartFailuresShowTheirBoxes) {
  params.driver = static_cast<DriverType>(7);
  qmtest::ClearLogText();
  EXPECT_FALSE(game->InitGame(params));
  EXPECT_NE(qmtest::LogText().find("[ERROR]: Error initializing graphics engine."), std::string::npos);

  params.driver = DriverType::OpenGL;
  params.projectPath = "Projects/Missing.prj";
  // The new game is built before the assignment destroys the old one. Clearing the log after that
  // keeps whatever the old one wrote out of the searches below.
  game = std::make_unique<Game>();
  qmtest::ClearLogText();
  if (!game->InitGame(params) && qmtest::LogText().find("graphics engine") != std::string::npos) {
    GTEST_SKIP() << "no OpenGL here";
  }
  std::string log = qmtest::LogText();
  EXPECT_NE(log.find("[ERROR]: Error loading project: Projects/Missing.prj"), std::string::npos) << log;
  EXPECT_EQ(log.find("No project specified."), std::string::npos);

  game = std::make_unique<Game>();
  params.projectPath = "";
  qmtest::ClearLogText();
  EXPECT_FALSE(game->InitGame(params));
  log = qmtest::LogText();
  std::size_t none = log.find("[ERROR]: No project specified.");
  std::size_t loading = log.find("[ERROR]: Error loading project: ");
  ASSERT_NE(none, std::string::npos) << log;
  ASSERT_NE(loading, std::string::npos) << log;
  EXPECT_LT(none, loading);
}

// A player that starts and never ends; the player presses Escape right away.
struct EndlessVideo : VideoPlayer {
  // Static, because the factory makes the player and hands it over to the game: the test has no
  // instance to ask.
  static inline int plays = 0;
  bool Init() override { return true; }
  // Queues the key as an input record instead of ending anything itself, so the game must take it
  // from the platform's input to stop the video.
  bool Play(const std::string&, platform::Window*) override {
    ++plays;
    platform::InputRecord escape;
    escape.kind = platform::InputKind::KeyDown;
    escape.scancode = 41;  // USB usage of Escape
    platform::PushInputRecord(escape);
    return true;
  }
  void Stop() override {}
  bool IsFinished() override { return false; }
};

// The introduction plays inside InitGame, so the factory has to be set before it. The named video
// file is not written: this player ignores its path.
TEST_F(GameStart, EscapeEndsTheIntroductoryVideo) {
  SetVideoPlayerFactory([](int) -> std::unique_ptr<VideoPlayer> { return std::make_unique<EndlessVideo>(); });
  WriteDatabases();
  Project p = SampleProject();
  p.introVideo = "Videos/Intro.ogv";
  p.Save("Projects/Demo.prj");
  params.projectPath = "Projects/Demo.prj";
  if (!game->InitGame(params)) {
    if (qmtest::LogText().find("graphics engine") != std::string::npos) GTEST_SKIP() << "no OpenGL here";
    FAIL() << qmtest::LogText();
  }
  EXPECT_EQ(EndlessVideo::plays, 1);
  EXPECT_FALSE(game->videoPlaying());
  SetVideoPlayerFactory(nullptr);
}

}  // namespace
