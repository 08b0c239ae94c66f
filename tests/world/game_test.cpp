#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "core/binary_reader.h"
#include "databases/animation_database.h"
#include "databases/entity_manager.h"
#include "databases/script_database.h"
#include "databases/string_manager.h"
#include "databases/test_support.h"
#include "platform/input_events.h"
#include "platform/window.h"
#include "render/engine.h"
#include "world/game.h"
#include "world/project.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const char* Suffix(int id) {
  static const char* kSuffixes[] = {"", "_EK", "_SP", "_FR", "_GE", "_IT"};
  return id >= 0 && id < 6 ? kSuffixes[id] : nullptr;
}

Project SampleProject() {
  Project p;
  p.title = "Demo";
  p.stringDatabase = "Data/Text.fli";
  p.entityDatabase = "Data/Entities.edb";
  p.scriptDatabase = "Data/Scripts.sdb";
  p.animationDatabase = "Data/Anims.adb";
  const char* verbs[] = {"UIVB01", "UIVB02", "UIVB03", "UIVB04"};
  for (int i = 0; i < 4; ++i) p.verbTexts[i] = TextRef::FromId(verbs[i]);
  p.menuTexts[0] = TextRef::FromId("UIMN01");
  p.mainMenuFont = "Fonts/Menu.fnt";
  p.optionsImage = "Gfx/Options.png";
  p.menuColour = {0.5f, 0.25f, 1.0f, 0.5f};
  p.menuHighlightColour = {1, 1, 0, 0.25f};
  p.pauseTexts = {TextRef::FromId("UIPA01"), TextRef::FromId("UIPA02"), TextRef::FromId("UIPA03")};
  return p;
}

void WriteDatabases(bool withEntities = true) {
  std::filesystem::create_directories("Data");
  std::filesystem::create_directories("Projects");
  qmtest::WriteBytes("Data/Text.fli",
                     StringManager::Encode(std::vector<StringRecord>{
                         {"UIVB01", "look"}, {"UIVB02", "walk to"}, {"UIMN01", "New game"}}));
  if (withEntities) {
    qmtest::WriteBytes("Data/Entities.edb",
                       EntityManager::Encode(std::vector<EntityRecord>{{"Guard", {}, "", 1, {}, "", 1}}));
  }
  qmtest::WriteBytes("Data/Scripts.sdb",
                     ScriptDatabase::Encode(std::vector<ScriptRecord>{{4, "Hall", "Hall.sc"}}));
  qmtest::WriteBytes("Data/Anims.adb", AnimationDatabase::Encode(std::vector<AnimationSet>{{"M.qmm", {}}}));
}

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qmtest::StartLogAndVfs();
    std::filesystem::remove_all("Data");
    std::filesystem::remove_all("Projects");
  }
  void TearDown() override {
    game.reset();
    ReleaseScriptDatabase();
    ReleaseEntityManager();
    ReleaseAnimationDatabase();
    ReleaseStringManager();
    DestroyEngine();
    ReleaseVfs();
    ReleaseLog();
  }
  void CreateDatabaseModules() {
    CreateStringManager(0);
    CreateAnimationDatabase();
    CreateEntityManager();
    CreateScriptDatabase();
  }
  std::unique_ptr<Game> game = std::make_unique<Game>();
};

TEST_F(GameTest, SpanishFallsBackToTheBaseStringDatabase) {
  WriteDatabases();
  SampleProject().Save("Projects/Demo.prj");
  CreateDatabaseModules();
  game->SetLanguage(2, &Suffix);
  qmtest::ClearLogText();
  ASSERT_TRUE(game->LoadProject("Projects/Demo.prj"));
  std::string log = qmtest::LogText();
  std::size_t asked = log.find("[STRING_MANAGER]: Set strings file: Data/Text_SP.fli");
  std::size_t fellBack =
      log.find("[GAME]: Unable to load string data base for current language. Swith to default data base...");
  std::size_t base = log.find("[STRING_MANAGER]: Set strings file: Data/Text.fli");
  ASSERT_NE(asked, std::string::npos) << log;
  ASSERT_NE(fellBack, std::string::npos) << log;
  ASSERT_NE(base, std::string::npos) << log;
  EXPECT_LT(asked, fellBack);
  EXPECT_LT(fellBack, base);
  EXPECT_EQ(log.find("Unable to load strings data base."), std::string::npos);
  EXPECT_EQ(GetStringManager()->path(), "Data/Text.fli");

  // With the Spanish file present it is the one opened.
  qmtest::WriteBytes("Data/Text_SP.fli",
                     StringManager::Encode(std::vector<StringRecord>{{"UIVB01", "mirar"}}));
  qmtest::ClearLogText();
  ASSERT_TRUE(game->LoadProject("Projects/Demo.prj"));
  EXPECT_EQ(qmtest::LogText().find("Swith to default"), std::string::npos);
  TextRef look = game->GetProject().verbTexts[0];
  EXPECT_STREQ(GetStringManager()->Lookup(look), "mirar");

  // "Development" has no suffix: the localised name is the database itself.
  game->SetLanguage(0, &Suffix);
  qmtest::ClearLogText();
  ASSERT_TRUE(game->LoadProject("Projects/Demo.prj"));
  EXPECT_EQ(qmtest::CountOf(qmtest::LogText(), "Set strings file: Data/Text.fli"), 1u);
}

TEST_F(GameTest, MissingDatabasesAreReportedAndTheGameGoesOn) {
  WriteDatabases(false);
  std::filesystem::remove("Data/Text.fli");
  SampleProject().Save("Projects/Demo.prj");
  CreateDatabaseModules();
  qmtest::ClearLogText();
  ASSERT_TRUE(game->LoadProject("Projects/Demo.prj"));
  std::string log = qmtest::LogText();
  EXPECT_NE(log.find("[ERROR]: Unable to load strings data base."), std::string::npos) << log;
  EXPECT_NE(log.find("[ERROR]: Unable to load entity data base."), std::string::npos) << log;
  EXPECT_EQ(log.find("Unable to load animation data base."), std::string::npos);
  EXPECT_EQ(log.find("Unable to load script data base."), std::string::npos);
  EXPECT_NE(GetScriptDatabase()->FindScriptFile(kScriptScene, "hall"), nullptr);

  // A project naming no databases skips them without a word.
  Project bare = SampleProject();
  bare.stringDatabase.clear();
  bare.entityDatabase.clear();
  bare.scriptDatabase.clear();
  bare.animationDatabase.clear();
  bare.Save("Projects/Bare.prj");
  qmtest::ClearLogText();
  ASSERT_TRUE(game->LoadProject("Projects/Bare.prj"));
  log = qmtest::LogText();
  EXPECT_EQ(log.find("Unable"), std::string::npos) << log;
  EXPECT_EQ(log.find("Set entities file"), std::string::npos) << log;
  EXPECT_EQ(log.find("Set scripts database"), std::string::npos) << log;

  qmtest::ClearLogText();
  EXPECT_FALSE(game->LoadProject(""));
  EXPECT_NE(qmtest::LogText().find("[ERROR]: No project specified."), std::string::npos);
  EXPECT_FALSE(game->LoadProject("Projects/Missing.prj"));
}

TEST_F(GameTest, ProjectFileFields) {
  Project p = SampleProject();
  Bytes bytes = p.Encode();
  Project read;
  read.name = "Demo";
  ASSERT_TRUE(read.LoadFromMemory(bytes));
  EXPECT_EQ(read.GetName(), "Demo") << "the name is not stored in the file";
  EXPECT_EQ(read.menuColour, (Rgba{0.5f, 0.25f, 1.0f, 1.0f})) << "alpha 0.5 is used as 1.0";
  EXPECT_EQ(read.menuHighlightColour.a, 1.0f);
  EXPECT_EQ(read.pauseTexts[2].Id(), "UIPA03");
  EXPECT_TRUE(read.hasPauseTexts());
  EXPECT_EQ(read.mainMenuFont, "Fonts/Menu.fnt");
  EXPECT_TRUE(read.introVideo.empty());

  // Ending right after optionsImage: no quit-box texts. Every other cut is refused and
  // leaves the project as it was.
  const std::size_t withoutPause = bytes.size() - 3 * kTextRefFileSize;
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    Project q;
    q.title = "untouched";
    bool ok = q.LoadFromMemory(cut);
    if (n == withoutPause) {
      ASSERT_TRUE(ok);
      EXPECT_FALSE(q.hasPauseTexts());
      for (const TextRef& t : q.pauseTexts) EXPECT_TRUE(t.IsNone());
      EXPECT_EQ(q.optionsImage, "Gfx/Options.png");
    } else {
      EXPECT_FALSE(ok) << "cut at " << n;
      EXPECT_EQ(q.title, "untouched") << "cut at " << n;
    }
  }
  // A string of 1024 bytes is refused.
  Project longName = SampleProject();
  longName.speechFont = std::string(1024, 'f');
  EXPECT_FALSE(read.LoadFromMemory(longName.Encode()));
}

TEST_F(GameTest, StaleCacheIndexInTheProjectIsCorrected) {
  WriteDatabases();
  Bytes bytes = SampleProject().Encode();
  // The first verb's index sits after five strings and its eight characters.
  std::size_t at = 0;
  BinaryReader r(bytes);
  for (int i = 0; i < 5; ++i) r.String();
  at = r.position() + 8;
  const std::int32_t stale = 2;  // the cache position of another text
  std::memcpy(&bytes[at], &stale, 4);
  qmtest::WriteBytes("Projects/Demo.prj", bytes);
  CreateDatabaseModules();
  ASSERT_TRUE(game->LoadProject("Projects/Demo.prj"));
  Project& p = game->GetProject();
  EXPECT_EQ(p.verbTexts[0].cacheIndex, stale) << "the stored index is kept";

  StringManager* strings = GetStringManager();
  TextRef menu = p.menuTexts[0], walk = p.verbTexts[1];
  ASSERT_STREQ(strings->Lookup(menu), "New game");
  ASSERT_STREQ(strings->Lookup(walk), "walk to");
  ASSERT_STREQ(strings->Lookup(p.verbTexts[0]), "look");
  EXPECT_EQ(p.verbTexts[0].cacheIndex, 2) << "the search found the text and stored its own index";
  ASSERT_STREQ(strings->Lookup(p.verbTexts[0]), "look");
}

// The whole start on a real OpenGL engine, headless.
class GameStart : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    window = platform::Window::Create(platform::WindowConfig{});
    if (!window) GTEST_SKIP() << "no video";
    params.window = window.get();
    params.driver = kDriverOpenGL;
    params.language = 2;
    params.getLanguageSuffix = &Suffix;
    params.setCurrentLanguage = [](int id) { WriteLog(L"LANGUGE", L"LANGUAGE: %d", id); };
  }
  void TearDown() override {
    GameTest::TearDown();
    window.reset();
  }
  std::unique_ptr<platform::Window> window;
  StartupParams params;
};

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
  const char* order[] = {
      "[GAME]: InitGame",
      "[ENGINE]: Init [Driver = OPENGL]",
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
    std::size_t at = log.find(line, last);
    ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << "\n" << log;
    last = at;
  }
  EXPECT_EQ(game->GetScriptFolder(), "./Scripts/Demo/");
  EXPECT_EQ(GetEntityManager()->Find("guard"), 0);
  ASSERT_NE(game->GetInputDriver(), nullptr);
  EXPECT_EQ(game->GetInputDriver()->listeners().size(), 1u);

  // Frames run; the time scale multiplies dt; the quit flag ends the loop.
  EXPECT_EQ(game->Frame(), 0);
  game->SetTimeScale(0.0f);
  EXPECT_EQ(game->Frame(), 0);
  EXPECT_EQ(game->lastFrameDelta(), 0.0f);
  game->SetRenderEnabled(false);
  EXPECT_EQ(game->Frame(), 0);
  game->RequestQuit();
  EXPECT_EQ(game->Frame(), 1);
}

TEST_F(GameStart, StartFailuresShowTheirBoxes) {
  params.driver = 7;
  qmtest::ClearLogText();
  EXPECT_FALSE(game->InitGame(params));
  EXPECT_NE(qmtest::LogText().find("[ERROR]: Error initializing graphics engine."), std::string::npos);

  params.driver = kDriverOpenGL;
  params.projectPath = "Projects/Missing.prj";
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
  static inline int plays = 0;
  bool Init() override { return true; }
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

TEST_F(GameStart, EscapeEndsTheIntroductoryVideo) {
  SetVideoPlayerFactory([](int) -> std::unique_ptr<VideoPlayer> { return std::make_unique<EndlessVideo>(); });
  WriteDatabases();
  Project p = SampleProject();
  p.introVideo = "Videos/Intro.ogv";
  p.Save("Projects/Demo.prj");
  params.projectPath = "Projects/Demo.prj";
  if (!game->InitGame(params)) GTEST_SKIP() << "no OpenGL here";
  EXPECT_EQ(EndlessVideo::plays, 1);
  EXPECT_FALSE(game->videoPlaying());
  SetVideoPlayerFactory(nullptr);
}

}  // namespace
