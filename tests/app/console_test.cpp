// The developer console on an engine that draws nothing: its commands and their
// argument rules, the switches each one reaches, the history, scrolling, the cursor's
// blink and what Draw lays out; and the statistics overlay's lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/stats_overlay.h"
#include "core/module.h"
#include "core/text.h"
#include "databases/script_database.h"
#include "render/null_engine.h"
#include "support/log_support.h"
#include "support/test_directory.h"
#include "world/game.h"
#include "world/game_scene_manager.h"
#include "world/scene_data.h"

namespace {

// These two go into the font file and come back in the row positions that the drawing tests
// expect.
constexpr int kLineHeight = 14;
constexpr int kAdvance = 6;
const std::uint8_t kNoKeys[256] = {};

// Every printable ASCII character, kAdvance wide, on one page.
void WriteConsoleFont() {
  // Sixteen glyphs to a row in cells of 8 by 16: 'A' (65) has index 33, so it lands at x 8, y 32.
  // The blank is included, so spaces show up among the placed glyphs as well.
  FontFileData font;
  font.charWidth = kAdvance;
  font.lineHeight = kLineHeight;
  font.pages.emplace_back();
  for (int c = 32; c < 127; ++c) {
    const int x = (c - 32) % 16 * 8, y = (c - 32) / 16 * 16;
    font.pages[0].push_back({static_cast<std::uint16_t>(c), x, y, x + 6, y + 12, 0, 12, kAdvance});
  }
  std::filesystem::create_directories("Fonts");
  qmtest::WriteBytes(Console::kFontFile, WriteFontFile(font));
}

// Three cameras and one triangle of geometry.
void WriteThreeCameraScene(const std::string& path) {
  // The counts and names here are what the scene_info test expects back. The field of view of 90
  // degrees is printed there as 1.571, the same angle in radians.
  SceneData scene;
  scene.project = "Test";
  SceneData::Geometry floor;
  floor.name = "Floor";
  floor.vertices = {{0, 0, 0}, {100, 0, 0}, {0, 0, 100}};
  floor.faces = {{0, 1, 2}};
  scene.geometry.push_back(floor);
  for (std::uint32_t i = 0; i < 3; ++i) {
    SceneData::Camera camera;
    camera.number = i;
    camera.name = "Cam" + std::to_string(i);
    camera.position = {0, 100, -500.0f * static_cast<float>(i + 1)};
    camera.fieldOfView = 90;
    camera.renderFile = "Scenes/Cam" + std::to_string(i) + ".png";
    camera.depthFile = "Scenes/Cam" + std::to_string(i) + ".zbf";
    scene.cameras.push_back(camera);
  }
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  qmtest::WriteBytes(path, EncodeScene(scene));
}

// The part of a console line that the tests compare. With equality defined, a command's whole
// output can be checked as one vector.
struct Printed {
  std::wstring text;
  Colour colour;
  bool operator==(const Printed&) const = default;
};
// Lets a failed comparison show readable text. The alpha is compared but not printed, so two
// values that look alike in a message may differ there.
std::ostream& operator<<(std::ostream& out, const Printed& p) {
  return out << ToUtf8(p.text) << " (" << p.colour.r << "," << p.colour.g << "," << p.colour.b << ")";
}

// Replies and headings come in green, the echo and details in white, refusals in red.
constexpr Colour kGreen{0, 1, 0, 1};
constexpr Colour kWhite{1, 1, 1, 1};
constexpr Colour kRed{1, 0, 0, 1};

// Puts a real Game and Console on a NullEngine, with the console already open and a font of known
// metrics. Tests feed it keys and characters as the input driver would, then read its lines,
// input, history and placed glyphs.
class ConsoleTest : public ::testing::Test {
 protected:
  // The order matters: the NullEngine takes the Engine module's place before the game and the
  // console are made, and the font file is written before the console that uses it.
  void SetUp() override {
    qmtest::StartLogAndVfs();
    ReleaseModule<Engine>();
    engine = static_cast<NullEngine*>(CreateModule<Engine, NullEngine>(nullptr, nullptr));
    engine->InitEngine(EngineSettings{});
    WriteConsoleFont();
    game = std::make_unique<Game>();
    game->CreateGameModules();
    scenes = game->GetSceneManager();
    scenes->SetProjectName("Test");
    console = std::make_unique<Console>(*game, engine, &overlay);
    console->SetOpen(true);
  }
  // The console goes first, because it was handed the game and the engine; the game goes before
  // the engine, and the log last.
  void TearDown() override {
    console.reset();
    game.reset();
    ReleaseModule<Engine>();
    ReleaseVfs();
    ReleaseLog();
  }

  // Sends both the press and the release, so a test need not know which of the two the console
  // acts on.
  void Key(int scanCode) {
    console->OnKeyDown(scanCode, kNoKeys);
    console->OnKeyUp(scanCode, kNoKeys);
  }
  // As the input driver hands them over: the key state says Ctrl is held.
  void CtrlKey(int scanCode) {
    // The key is pressed and released while the state still shows Ctrl held. Ctrl itself is
    // released last with an empty state, so that a plain Up or Down afterwards browses again.
    std::uint8_t keys[256] = {};
    keys[kKeyLeftCtrl] = 1;
    console->OnKeyDown(kKeyLeftCtrl, keys);
    console->OnKeyDown(scanCode, keys);
    console->OnKeyUp(scanCode, keys);
    console->OnKeyUp(kKeyLeftCtrl, kNoKeys);
  }
  // Characters arrive apart from key events, so this fills the input line without running it.
  void Type(std::wstring_view text) {
    for (wchar_t c : text) console->OnChar(c);
  }
  // What running line printed after its echo.
  std::vector<Printed> Run(const std::wstring& line) {
    // Remembers the line count, runs the line and collects what was added from there on. This
    // works only while the console's lines grow: "clear" empties them, echo included, and has to
    // be typed and entered by hand.
    const std::size_t before = console->lines().size();
    Type(line);
    Key(kKeyEnter);
    std::vector<Printed> printed;
    for (std::size_t i = before; i < console->lines().size(); ++i) {
      printed.push_back({console->lines()[i].text, console->lines()[i].colour});
    }
    // A function that returns a value cannot use ASSERT, so the check goes on after a failure and
    // the next test keeps front() off an empty vector.
    EXPECT_FALSE(printed.empty()) << "no echo";
    if (!printed.empty()) {
      EXPECT_EQ(printed.front(), (Printed{line, kWhite})) << "the echo";
      printed.erase(printed.begin());
    }
    return printed;
  }
  // The text of the glyphs the last Draw placed on the row at y.
  std::wstring Row(float y) const {
    // The exact comparison of floats holds because the rows lie on small whole numbers. A row
    // without glyphs gives an empty string.
    std::wstring text;
    for (const PlacedGlyph& g : console->glyphs()) {
      if (g.y == y) text.push_back(static_cast<wchar_t>(g.glyph->code));
    }
    return text;
  }
  // The console's frame as the engine receives it.
  void Draw() {
    // The console has to draw between BeginScene and RenderScene, within the frame that the engine
    // is collecting. A failed ASSERT here leaves this helper, not the test that called it.
    ASSERT_TRUE(engine->BeginScene(nullptr));
    console->Draw();
    engine->RenderScene();
  }

  // Members are destroyed in reverse order, so the directory outlasts the rest, and the overlay
  // outlasts the console that holds its address.
  qmtest::TestDirectory dir;
  NullEngine* engine = nullptr;
  std::unique_ptr<Game> game;
  GameSceneManager* scenes = nullptr;
  // It needs no engine here, since the tests of this fixture use its switches and do not draw it.
  StatsOverlay overlay{nullptr};
  std::unique_ptr<Console> console;
};

// SetUp has already opened the console, so a count of two also shows that opening it printed
// nothing more.
TEST_F(ConsoleTest, StartsWithTheWelcomeInGreen) {
  const std::vector<Console::Line>& lines = console->lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, L"Welcome to Quenmoor command console.");
  EXPECT_EQ(lines[1].text, L"Type 'help' to see help on using command console.");
  EXPECT_EQ(lines[1].colour, kGreen);
}

// Command names ignore case. Commands without arguments let extra words pass, while those that
// take one insist on exactly one. A switch accepts text after its digit, so "1abc" means 1, but
// "yes" is refused.
TEST_F(ConsoleTest, CommandsAndTheirArgumentRules) {
  const std::vector<Printed> none;
  const std::vector<Printed> wrongCount{{L"Wrong number of arguments", kRed}};
  const std::vector<Printed> notASwitch{{L"Ivalid argument, must be [0,1]", kRed}};
  struct Case {
    const wchar_t* line;
    std::vector<Printed> printed;
  } cases[] = {
      {L"version", {{L"Game Version: 1.1", kGreen}}},
      {L"VERSION", {{L"Game Version: 1.1", kGreen}}},
      {L"  version   with extra words", {{L"Game Version: 1.1", kGreen}}},
      {L"driver", {{L"Graphics Driver: OpenGL", kGreen}}},
      {L"get_timeFactor", {{L"Current time factor: 1.000000", kWhite}}},
      {L"stats_showFps 1abc", none},
      {L"stats_showFps yes", notASwitch},
      {L"stats_showFps", wrongCount},
      {L"stats_showFps 1 1", wrongCount},
      {L"scene_showGeometry 1", none},
      {L"scene_showGeometry", wrongCount},
      {L"scene_setCamera", wrongCount},
      {L"set_timeFactor", wrongCount},
      {L"frobnicate 1", {{L"Unknown command: frobnicate 1", kRed}}},
      {L"   ", none},
  };
  // The input line must be empty afterwards even when the command was refused or the line was
  // blank.
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.line), c.printed) << ToUtf8(c.line);
    EXPECT_TRUE(console->input().empty()) << ToUtf8(c.line);
  }
  // The rows after "1abc" that were refused must have left the switch on, which this check covers
  // too.
  EXPECT_TRUE(overlay.showFps()) << "1abc switches the frame rate on";
  // The name is looked up when the command runs, so a change of driver shows at once.
  engine->SetDriverType(DriverType::DirectX);
  EXPECT_EQ(Run(L"driver"), (std::vector<Printed>{{L"Graphics Driver: DirectX", kGreen}}));
}

TEST_F(ConsoleTest, HelpInAnyCaseAndWithExtraWordsPrintsTheSameHelp) {
  const std::vector<Printed> help = Run(L"help");
  // A heading, two lines for each of 24 commands and three closing lines make 52. Command n,
  // counted from 0, therefore starts at 1 + 2n: scene_setCamera is number 8 and stands at 17.
  ASSERT_EQ(help.size(), 1u + 24 * 2 + 3);
  EXPECT_EQ(help.front(), (Printed{L"< Command console help >", kGreen}));
  EXPECT_EQ(help[1], (Printed{L"  help ", kGreen}));
  EXPECT_EQ(help[2], (Printed{L"    Display command console help.", kWhite}));
  EXPECT_EQ(help[1 + 8 * 2], (Printed{L"  scene_setCamera [camera_index]", kGreen}));
  EXPECT_EQ(help[1 + 18 * 2], (Printed{L"  set_timeFactor [0..+]", kGreen}));
  EXPECT_EQ(help[1 + 22 * 2], (Printed{L"  quit ", kGreen}));
  EXPECT_EQ(help[help.size() - 3], (Printed{L"Also use:", kGreen}));
  EXPECT_EQ(help.back(), (Printed{L"  Ctrl + UP / DOWN - To scroll the text on the console", kWhite}));
  EXPECT_EQ(Run(L"HELP"), help);
  EXPECT_EQ(Run(L"hElP more words"), help);
}

// A game maker edits the script database while the game runs: the command reads it
// again; a damaged file leaves the records as they were.
TEST_F(ConsoleTest, ScriptsReloadReadsTheScriptDatabaseAgain) {
  // The command takes the file's name from the project, so it must be set although the test opens
  // the database itself.
  game->GetProject().scriptDatabase = "Scripts.sdb";
  auto write = [](const std::string& file) {
    const std::vector<std::uint8_t> bytes = ScriptDatabase::Encode(std::vector<ScriptRecord>{{kScriptLook, "Door", file}});
    qmtest::WriteBytes("Scripts.sdb", bytes);
  };
  write("Door_Look.sc");
  ASSERT_TRUE(game->GetScriptDatabase()->OpenDatabase("Scripts.sdb"));
  // Changes the file on disk while the loaded records still name Door_Look.sc; finding
  // Door_Peek.sc afterwards proves that the file was read again.
  write("Door_Peek.sc");
  const std::vector<Printed> reloaded = Run(L"scripts_reload");
  ASSERT_EQ(reloaded.size(), 1u);
  EXPECT_EQ(reloaded[0].colour, kWhite);
  // rfind from position 0 tests for a prefix, which leaves the rest of the message open.
  EXPECT_EQ(reloaded[0].text.rfind(L"Scripts reloaded: 1 records from Scripts.sdb", 0), 0u) << ToUtf8(reloaded[0].text);
  // The record was written as "Door"; asking for "door" shows that the lookup ignores case.
  const std::string* file = game->GetScriptDatabase()->FindScriptFile(kScriptLook, "door");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(*file, "Door_Peek.sc");

  // Two bytes do not make a database. The lookup is then repeated instead of reusing the old
  // pointer, which a reload need not keep valid.
  qmtest::WriteBytes("Scripts.sdb", std::vector<std::uint8_t>{'Q', 'M'});
  const std::vector<Printed> refused = Run(L"scripts_reload");
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].colour, kRed);
  EXPECT_EQ(*game->GetScriptDatabase()->FindScriptFile(kScriptLook, "door"), "Door_Peek.sc") << "kept";
}

// Pairs each switch command with the getter of the state it should change, so a command wired to
// the wrong target fails.
TEST_F(ConsoleTest, EverySwitchReachesItsTarget) {
  Engine& e = *engine;
  GameSceneManager& s = *scenes;
  struct Case {
    const wchar_t* command;
    std::function<bool()> state;
  } cases[] = {
      {L"scene_showImageAreas", [&] { return s.showImageAreas(); }},
      {L"scene_showPathPoints", [&] { return s.showPathPoints(); }},
      {L"stats_showFps", [&] { return overlay.showFps(); }},
      {L"stats_showEngine", [&] { return overlay.showEngine(); }},
      {L"model_showSkeleton", [&] { return s.showSkeletons(); }},
      {L"model_showWireframe", [&] { return e.GetWireframe(); }},
      {L"model_useLOD", [&] { return e.GetUseLod(); }},
      {L"model_showBSphere", [&] { return s.showBoundingSpheres(); }},
      {L"model_showQuad", [&] { return s.showScreenQuads(); }},
      {L"model_showCoModel", [&] { return s.showCollisionModels(); }},
      {L"engine_enableZBuffer", [&] { return e.GetZBufferImageEnabled(); }},
      {L"engine_enableSkining", [&] { return e.GetSkinningEnabled(); }},
      {L"engine_enableImage", [&] { return e.GetImagesEnabled(); }},
  };
  for (const Case& c : cases) {
    const std::wstring name = c.command;
    // The values alternate between on and off, so a command that does nothing is caught whatever
    // the switch's first state. "0x" counts as 0 and "10" as 1; "2" is refused and must leave the
    // state that "10" set.
    for (const wchar_t* value : {L" 1", L" 0", L" 1", L" 0x", L" 10", L" 2"}) {
      const bool before = c.state();
      const std::vector<Printed> printed = Run(name + value);
      // The digit is at index 1, behind the blank that separates it from the command.
      const bool refused = value[1] == L'2';
      EXPECT_EQ(printed.empty(), !refused) << ToUtf8(name + value);
      EXPECT_EQ(c.state(), refused ? before : value[1] == L'1') << ToUtf8(name + value);
    }
  }
}

TEST_F(ConsoleTest, SceneInfoAndCameraSelectionOnAThreeCameraScene) {
  // Without a scene only the heading is printed, and the camera range runs from 0 to the count
  // minus one, hence 0..-1.
  EXPECT_EQ(Run(L"scene_info"), (std::vector<Printed>{{L"< Scene Info >", kGreen}})) << "no scene loaded";
  EXPECT_EQ(Run(L"scene_setCamera 0"),
            (std::vector<Printed>{{L"Invalid camera ID. Valid values are in range: 0..-1", kRed}}));

  WriteThreeCameraScene("Scenes/Three.scn");
  ASSERT_TRUE(scenes->LoadScene("Scenes/Three.scn")) << qmtest::LogText();
  const std::vector<Printed> info = Run(L"SCENE_INFO");
  const std::vector<std::wstring> expected{
      L"< Scene Info >",      L"File name: Scenes/Three.scn", L"File version: 3",
      L"Geometry objects: 1", L"Geometry vertices: 3",        L"Scene cameras: 3",
      L"Camera 'Cam0'",       L"  FOV         : 1.571",       L"  Render file : Scenes/Cam0.png"};
  // Six lines describe the scene and three each camera. The expected list holds the first six and
  // Cam0's three, so two more cameras bring 9 to 15.
  ASSERT_EQ(info.size(), expected.size() + 2 * 3) << "three lines a camera";
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(info[i].text, expected[i]);
  EXPECT_EQ(info.back().text, L"  Render file : Scenes/Cam2.png");

  const std::vector<Printed> outOfRange{{L"Invalid camera ID. Valid values are in range: 0..2", kRed}};
  struct Case {
    const wchar_t* line;
    bool refused;
    int camera;  // current afterwards
  } cases[] = {
      {L"scene_setCamera 2", false, 2},          {L"scene_setCamera 99", true, 2},
      {L"scene_setCamera 3", true, 2},           {L"scene_setCamera abc", false, 0},
      {L"scene_setCamera 1x", false, 1},         {L"scene_setCamera -1", true, 1},
      {L"scene_setCamera 99999999999", true, 1},
  };
  // The rows build on each other: a refused index must leave the camera chosen by an earlier row.
  // Text without a number reads as 0 and selects camera 0, "1x" reads as 1, and a number too large
  // for 32 bits is refused.
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.line), c.refused ? outOfRange : std::vector<Printed>{}) << ToUtf8(c.line);
    EXPECT_EQ(scenes->GetCamera(), c.camera) << ToUtf8(c.line);
  }
}

TEST_F(ConsoleTest, TimeFactorReadsADecimalNumberAndTextAsZero) {
  struct Case {
    const wchar_t* argument;
    float scale;
  } cases[] = {
      {L"2.5", 2.5f}, {L"0", 0.0f},   {L"abc", 0.0f}, {L"0.5x", 0.5f},
      {L"-1", -1.0f}, {L"nan", 0.0f}, {L"inf", 0.0f}, {L"1e60", 0.0f},
  };
  for (const Case& c : cases) {
    // A value that no row expects, so a command that left the factor alone would be noticed.
    game->SetTimeScale(7);
    // Nothing is refused here: text, "nan", "inf" and 1e60, which is beyond a float, quietly
    // become 0, while -1 is taken as it is.
    EXPECT_TRUE(Run(std::wstring(L"set_timeFactor ") + c.argument).empty());
    EXPECT_EQ(game->GetTimeScale(), c.scale) << ToUtf8(c.argument);
  }
  game->SetTimeScale(0.25f);
  EXPECT_EQ(Run(L"get_timeFactor"), (std::vector<Printed>{{L"Current time factor: 0.250000", kWhite}}));
}

// The timer must go past 0.25, not just reach it: 0.25 keeps the cursor, and 0.26 hides it and
// starts again from 0. Then 0.2 changes nothing and 0.3 shows it once more.
TEST_F(ConsoleTest, TheCursorBlinksOnTheDtItIsGiven) {
  EXPECT_TRUE(console->cursorVisible());
  for (int i = 0; i < 100; ++i) console->Update(0);
  EXPECT_TRUE(console->cursorVisible()) << "a frozen dt freezes the blink";
  console->Update(0.25f);
  EXPECT_TRUE(console->cursorVisible()) << "flips only past a quarter second";
  console->Update(0.01f);
  EXPECT_FALSE(console->cursorVisible());
  console->Update(0.2f);
  EXPECT_FALSE(console->cursorVisible()) << "the timer restarted at the flip";
  console->Update(0.1f);
  EXPECT_TRUE(console->cursorVisible());
}

// Update returning false is the console's request to be closed; the caller then does it with
// SetOpen, as this loop does. Opening must clear the request, or the next round would fail on its
// first Update.
TEST_F(ConsoleTest, EscapeTabAndQuitAskToCloseAndOpeningForgetsIt) {
  for (const char* how : {"Escape", "Tab", "quit", "QUIT now"}) {
    console->SetOpen(true);
    ASSERT_TRUE(console->Update(0)) << how;
    if (how[0] == 'E') {
      Key(kKeyEscape);
    } else if (how[0] == 'T') {
      Key(kKeyTab);
    } else {
      // Widens the text character by character, which is enough for plain ASCII.
      Run(std::wstring(how, how + std::strlen(how)));
    }
    EXPECT_FALSE(console->Update(0)) << how;
    console->SetOpen(false);
    EXPECT_FALSE(console->IsOpen());
  }
  console->SetOpen(true);
  EXPECT_TRUE(console->Update(0));
}

TEST_F(ConsoleTest, HistoryBrowsingAndUnknownCommandsEnterIt) {
  Key(kKeyUp);
  EXPECT_TRUE(console->input().empty()) << "nothing to browse";
  Run(L"version");
  Run(L"frobnicate");
  Run(L"   ");
  Run(L"driver");
  EXPECT_EQ(console->history(), (std::vector<std::wstring>{L"version", L"frobnicate", L"driver"}))
      << "unknown commands enter the history, blank lines do not";

  // With three entries, Up stops at the oldest, and Down past the newest gives an empty line and
  // stays there. The next Up then starts from the newest again.
  struct Step {
    int key;
    const wchar_t* input;
  } steps[] = {{kKeyUp, L"driver"},  {kKeyUp, L"frobnicate"},  {kKeyDown, L"driver"},   {kKeyDown, L""},
               {kKeyDown, L""},      {kKeyUp, L"driver"},      {kKeyUp, L"frobnicate"}, {kKeyUp, L"version"},
               {kKeyUp, L"version"}, {kKeyDown, L"frobnicate"}};
  for (const Step& s : steps) {
    Key(s.key);
    EXPECT_EQ(console->input(), s.input);
  }
  // Ctrl released while the console was closed: Up and Down browse, they do not scroll.
  Key(kKeyDown);
  // The steps ended on "frobnicate", so the first Down reaches "driver" and this one the empty
  // line.
  Key(kKeyDown);
  // Ctrl goes down and its release never arrives. Closing and opening must forget it, or the next
  // Up would scroll instead of browsing.
  console->OnKeyDown(kKeyLeftCtrl, kNoKeys);
  console->SetOpen(false);
  console->SetOpen(true);
  Key(kKeyUp);
  EXPECT_EQ(console->input(), L"driver");
  EXPECT_EQ(console->scrollBack(), 0);
  Key(kKeyUp);
  // A browsed line runs as typed and browsing starts again from the newest.
  Key(kKeyEnter);
  // Running the browsed line adds it again as the newest entry. Had the old position been kept,
  // the next Up would give "version".
  EXPECT_EQ(console->history().back(), L"frobnicate");
  Key(kKeyUp);
  EXPECT_EQ(console->input(), L"frobnicate");
}

TEST_F(ConsoleTest, InputEditingKeepsTheLowByteAndItsCapacity) {
  Type(L"abc");
  Key(kKeyBackspace);
  EXPECT_EQ(console->input(), L"ab");
  // Of each character only the low byte survives, read as signed: 0xE9 becomes 0xFFE9, and 0x263A
  // becomes 0x3A, a colon.
  console->OnChar(L'\xE9');
  console->OnChar(L'\x263A');
  EXPECT_EQ(console->input(), (std::wstring{L'a', L'b', L'\xFFE9', L'\x003A'}))
      << "the low byte sign-extended to 16 bits";
  // Four characters are left, so the fifth Backspace meets an empty line.
  for (int i = 0; i < 5; ++i) Key(kKeyBackspace);
  EXPECT_TRUE(console->input().empty()) << "Backspace on an empty line does nothing";
  // Characters beyond the capacity are dropped, and the input keeps its full length.
  Type(std::wstring(2000, L'x'));
  EXPECT_EQ(console->input().size(), Console::kInputCapacity);
}

TEST_F(ConsoleTest, DrawLaysOutTheBandTheInputAndTheNewestLines) {
  Run(L"version");
  Type(L"dri");
  Draw();
  EXPECT_EQ(engine->draws["filled"], 2) << "the band and its red edge";
  // The input row is at 221 and rows are 16 apart, so going up come the reply at 205, its echo at
  // 189 and the two welcome lines at 173 and 157.
  const float inputY = 240 - kLineHeight - 5;
  const float step = kLineHeight + 2;
  EXPECT_EQ(Row(inputY), L":>dri_");
  EXPECT_EQ(Row(inputY - step), L"Game Version: 1.1");
  EXPECT_EQ(Row(inputY - 2 * step), L"version");
  EXPECT_EQ(Row(inputY - 4 * step), L"Welcome to Quenmoor command console.");
  for (const PlacedGlyph& g : console->glyphs()) {
    if (g.y == inputY - step) {
      EXPECT_EQ(g.colour, kGreen);
    }
  }
  console->Update(0.3f);
  Draw();
  // The hidden cursor is laid out as a blank, so the row keeps its length.
  EXPECT_EQ(Row(inputY), L":>dri ") << "the cursor's off phase";

  console->SetOpen(false);
  // The counts add up over frames, so they are emptied before checking that the closed console
  // adds none.
  engine->draws.clear();
  Draw();
  EXPECT_EQ(engine->draws["filled"], 0) << "a closed console draws nothing";
}

TEST_F(ConsoleTest, ManyLinesLayOutOnlyWhatTheBandShowsAndScrollToTheOldest) {
  for (int i = 0; i < 5000; ++i) console->AppendLine(L"line " + std::to_wstring(i), kWhite);
  // The 5000 lines and the two of the welcome: 5002.
  const int total = static_cast<int>(console->lines().size());
  Draw();
  const float inputY = 240 - kLineHeight - 5;
  const float step = kLineHeight + 2;
  EXPECT_EQ(Row(inputY - step), L"line 4999");
  float top = inputY;
  // Finds the highest row laid out. Rows climb from 205 in steps of 16 to 13 and then -3, which
  // still shows 11 of its 14 pixels; the next, at -19, would be out of sight.
  for (const PlacedGlyph& g : console->glyphs()) top = std::min(top, g.y);
  EXPECT_GT(top + kLineHeight, 0) << "a line wholly above the screen was laid out";
  EXPECT_LE(top, 0) << "the top line is cut by the screen's edge, not left out";

  // Ctrl with Down moves towards older lines, one line a press, so the bottom row goes from 4999
  // to 4997.
  CtrlKey(kKeyDown);
  CtrlKey(kKeyDown);
  Draw();
  EXPECT_EQ(Row(inputY - step), L"line 4997");
  // More presses than there are lines: scrolling stops when the oldest one stands right above the
  // input, with nothing over it.
  for (int i = 0; i < total + 10; ++i) CtrlKey(kKeyDown);
  EXPECT_EQ(console->scrollBack(), total - 1) << "stops at the oldest line";
  Draw();
  EXPECT_EQ(Row(inputY - step), L"Welcome to Quenmoor command console.");
  EXPECT_EQ(Row(inputY - 2 * step), L"");
  CtrlKey(kKeyUp);
  EXPECT_EQ(console->scrollBack(), total - 2);
  Draw();
  EXPECT_EQ(Row(inputY - step), L"Type 'help' to see help on using command console.");
  // Up and Down without Ctrl browse again; a line that runs shows the newest.
  Key(kKeyDown);
  EXPECT_EQ(console->scrollBack(), total - 2);
  Run(L"version");
  EXPECT_EQ(console->scrollBack(), 0);
  for (int i = 0; i < 3; ++i) CtrlKey(kKeyUp);
  EXPECT_EQ(console->scrollBack(), 0) << "nothing newer than the newest";
  // Typed by hand because Run expects to find the echo, which this command removes too.
  Type(L"clear");
  Key(kKeyEnter);
  EXPECT_TRUE(console->lines().empty()) << "its own echo included";
  // With no lines left, the limit of total minus one would be negative; the scroll position must
  // stay at 0.
  CtrlKey(kKeyDown);
  EXPECT_EQ(console->scrollBack(), 0);
}

TEST_F(ConsoleTest, WithoutItsFontOnlyTheBandIsDrawn) {
  // The old console goes before its font file is removed, and the new one is made without it. The
  // band and its edge are still drawn, but no glyphs are placed.
  console.reset();
  std::filesystem::remove(Console::kFontFile);
  console = std::make_unique<Console>(*game, engine, &overlay);
  console->SetOpen(true);
  engine->draws.clear();
  Draw();
  EXPECT_EQ(engine->draws["filled"], 2);
  EXPECT_TRUE(console->glyphs().empty());
  EXPECT_EQ(Run(L"version").size(), 1u) << "commands still run";
}

// Every system-font line, as the overlay hands it to the driver.
struct SystemText {
  std::wstring text;
  Colour colour;
  int x, y;
  bool operator==(const SystemText&) const = default;
};
// Prints the position as well, since a line in the wrong place is as much a failure as a wrong
// text.
std::ostream& operator<<(std::ostream& out, const SystemText& t) {
  return out << ToUtf8(t.text) << " at " << t.x << "," << t.y << " (" << t.colour.r << "," << t.colour.g
             << "," << t.colour.b << ")";
}
// Lets a real Engine run frames while the text calls are written down in the order they arrive.
// The other driver methods stay as the base class has them.
class TextRecordingDriver : public Driver {
 public:
  explicit TextRecordingDriver(std::vector<SystemText>* out) : out_(out) {}
  void DrawSystemTextW(const wchar_t* text, const Colour& colour, int x, int y) override {
    out_->push_back({text, colour, x, y});
  }

 private:
  // Borrowed: the vector must outlive the driver, which is why the test declares it before the
  // engine.
  std::vector<SystemText>* out_;
};

TEST(StatsOverlay, PrintsTheRateAndTheCountersInYellowOverABlackShadow) {
  std::vector<SystemText> printed;
  Engine engine(std::make_unique<TextRecordingDriver>(&printed));
  engine.InitEngine(EngineSettings{});
  StatsOverlay overlay(&engine);
  // A frame of two screen rectangles; see-through or not, they are screen objects.
  ASSERT_TRUE(engine.BeginScene(nullptr));
  engine.AddFilledRect({0, 0}, {10, 10}, {1, 1, 1, 1});
  // Half transparent, yet it must count among the screen objects and not the alpha objects.
  engine.AddFilledRect({0, 0}, {10, 10}, {1, 1, 1, 0.5f});
  engine.RenderScene();
  overlay.Update();
  overlay.Draw();
  EXPECT_TRUE(printed.empty()) << "both switches off";

  overlay.SetShowEngine(true);
  overlay.Update();
  // Switched on after the last Update, with the rate still at 0, so the expected text holds no
  // measured time.
  overlay.SetShowFps(true);
  EXPECT_EQ(overlay.fps(), 0.0f);
  overlay.Draw();
  constexpr Colour kYellow{1, 1, 0, 1}, kBlack{0, 0, 0, 1};
  const int g = 10;  // the system font's cell height
  const std::vector<std::wstring> lines{L"FPS 0.00",
                                        L"-------------------------",
                                        L"- Engine [OpenGL] -",
                                        L"Objects send:            2",
                                        L"  Opaque objects:        0 / 0",
                                        L"  Alpha objects:         0 / 0",
                                        L"  Sky objects:           0 / 0",
                                        L"  Glow pools:            0 / 0",
                                        L"  Screen objects:        2 / 2",
                                        L"  Vertex buffer objects: 0 / 0",
                                        L"-------------------------"};
  ASSERT_EQ(printed.size(), 2 * lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int y = 1 + static_cast<int>(i) * g;
    EXPECT_EQ(printed[2 * i], (SystemText{lines[i], kBlack, 2, y + 1}));
    EXPECT_EQ(printed[2 * i + 1], (SystemText{lines[i], kYellow, 1, y}));
  }

  printed.clear();
  overlay.SetShowFps(false);
  engine.SetDriverType(DriverType::DirectX);
  overlay.Draw();
  ASSERT_FALSE(printed.empty());
  // Index 1 is the first yellow text, after its shadow. With the rate off, the dashes below it go
  // too, and the new driver's name shows without another Update.
  EXPECT_EQ(printed[1], (SystemText{L"- Engine [DirectX] -", kYellow, 1, 1})) << "the engine lines move up";
}

}  // namespace
