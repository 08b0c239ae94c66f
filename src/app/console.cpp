/*
 * Implements an in-game command console. Typed characters gather in input_; releasing Enter runs
 * the line through Execute, which finds the command in a fixed table and hands it to Run, and
 * output is appended to lines_ for Draw. Commands act on the game, engine and overlay given to the
 * constructor; the destructor still uses the first two, so they must outlive the console. history_
 * with historyCursor_ serves recall of earlier lines, while scrollBack_ shifts the drawn output.
 */
#include "app/console.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cwchar>

#include "app/stats_overlay.h"
#include "core/module.h"
#include "core/text.h"
#include "render/engine.h"
#include "ui/text_layout.h"
#include "databases/script_database.h"
#include "world/game.h"
#include "world/game_scene_manager.h"
#include "world/game_scripts.h"

namespace {

constexpr std::size_t kMessageCapacity = 2048;
constexpr std::size_t kNameCapacity = 1024;
constexpr const wchar_t* kVersion = L"1.1";
constexpr float kRadiansPerDegree = 3.14159265358979f / 180.0f;

constexpr Colour kBandColour{0.3f, 0.3f, 0.3f, 0.7f};
constexpr Colour kEdgeColour{1, 0, 0, 1};
constexpr float kTextLeft = 1;
// Pixels between the input line's cell and the red edge, and between two lines.
constexpr int kInputGap = 5;
constexpr int kLineGap = 2;

// Words are separated by one or more spaces; there are no quotes.
std::vector<std::wstring> SplitWords(std::wstring_view line) {
  std::vector<std::wstring> words;
  std::size_t at = 0;
  while (at < line.size()) {
    // Skipping spaces one at a time keeps empty words out, which Run relies on when it reads
    // argument[0]: "  a   1 " gives "a" and "1".
    if (line[at] == L' ') {
      ++at;
      continue;
    }
    std::size_t end = line.find(L' ', at);
    if (end == std::wstring_view::npos) end = line.size();
    words.emplace_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

// Leading digits as an integer, 0 when there are none; out-of-range values are clamped
// rather than left undefined.
int ToInteger(const std::wstring& text) {
  // wcstol reads "12abc" as 12 and saturates at the limits of long, which may be wider than int;
  // hence the two clamps before the cast.
  const long value = std::wcstol(text.c_str(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

// One row of the command table. Execute matches name, PrintHelp shows the three texts, and Run
// checks the typed words against kind before it calls run.
struct Console::Command {
  // How the argument is taken: none (extra words are ignored), a switch that must start
  // with 0 or 1, or any one word the command reads itself.
  enum class Kind { None, Switch, Word };

  const wchar_t* name;
  const wchar_t* argument;  // as help shows it
  const wchar_t* help;
  Kind kind;
  // on has meaning for Switch only and is false otherwise; argument is empty for None. It views a
  // word owned by Execute, so a command that keeps it must copy it.
  void (*run)(Console& console, bool on, std::wstring_view argument);
};

// The table is static, so the returned span stays valid. Its order is that of the help text. The
// array size must follow the number of rows: a larger one would leave rows with null names for
// Execute and PrintHelp to read.
std::span<const Console::Command> Console::Commands() {
  using K = Command::Kind;
  // Switches on the scene manager and the engine do nothing while either is missing.
  static const std::array<Command, 24> kCommands{{
      {L"help", L"", L"Display command console help.", K::None,
       [](Console& c, bool, std::wstring_view) { c.PrintHelp(); }},
      {L"clear", L"", L"Clear the text of the console.", K::None,
       [](Console& c, bool, std::wstring_view) {
         c.lines_.clear();
         c.scrollBack_ = 0;
       }},
      {L"version", L"", L"Show the version of the engine.", K::None,
       [](Console& c, bool, std::wstring_view) { c.Print(kTitleColour, L"Game Version: %ls", kVersion); }},
      {L"driver", L"", L"Get the name of the current graphics driver.", K::None,
       [](Console& c, bool, std::wstring_view) {
         const bool gl = c.engine_ && c.engine_->GetDriverType() == DriverType::OpenGL;
         c.Print(kTitleColour, L"Graphics Driver: %ls", gl ? L"OpenGL" : L"DirectX");
       }},
      {L"scene_info", L"", L"Show the info of the current loaded scene.", K::None,
       [](Console& c, bool, std::wstring_view) { c.PrintSceneInfo(); }},
      // Static geometry is never drawn: the argument is checked and nothing changes.
      {L"scene_showGeometry", L"[0,1]", L"Render the static geometry of the scene.", K::Switch,
       [](Console&, bool, std::wstring_view) {}},
      {L"scene_showImageAreas", L"[0,1]", L"Render the image areas of the current camera.", K::Switch,
       [](Console& c, bool on, std::wstring_view) {
         if (GameSceneManager* s = c.Scenes()) s->SetShowImageAreas(on);
       }},
      {L"scene_showPathPoints", L"[0,1]", L"Render the path points of the current scene.", K::Switch,
       [](Console& c, bool on, std::wstring_view) {
         if (GameSceneManager* s = c.Scenes()) s->SetShowPathPoints(on);
       }},
      {L"scene_setCamera", L"[camera_index]", L"Changes the current scene camera.", K::Word,
       [](Console& c, bool, std::wstring_view arg) { c.SetCamera(arg); }},
      {L"stats_showFps", L"[0,1]", L"Show/hide frame rate.", K::Switch,
       [](Console& c, bool on, std::wstring_view) {
         if (c.overlay_) c.overlay_->SetShowFps(on);
       }},
      {L"stats_showEngine", L"[0,1]", L"Show/hide 3D engine stats.", K::Switch,
       [](Console& c, bool on, std::wstring_view) {
         if (c.overlay_) c.overlay_->SetShowEngine(on);
       }},
      {L"model_showSkeleton", L"[0,1]", L"Show/hide model skeletons.", K::Switch,
       [](Console& c, bool on, std::wstring_view) {
         if (GameSceneManager* s = c.Scenes()) s->SetShowSkeletons(on);
       }},
      {L"model_showWireframe", L"[0,1]", L"Render models in wireframe mode.", K::Switch,
       [](Console& c, bool on, std::wstring_view) {
         if (c.engine_) c.engine_->SetWireframe(on);
       }},
      {L"model_useLOD", L"[0,1]", L"Enables/disables the use of levels of detail.", K::Switch,
       [](Console& c, bool on, std::wstring_view) {
         if (c.engine_) c.engine_->SetUseLod(on);
       }},
      {L"model_showBSphere", L"[0,1]", L"Render the model bounding sphere.", K::Switch,
       [](Console& c, bool on, std::wstring_view) {
         if (GameSceneManager* s = c.Scenes()) s->SetShowBoundingSpheres(on);
       }},
      {L"model_showQuad", L"[0,1]", L"Render the model screen quad.", K::Switch,
       [](Console& c, bool on, std::wstring_view) {
         if (GameSceneManager* s = c.Scenes()) s->SetShowScreenQuads(on);
       }},
      {L"model_showCoModel", L"[0,1]", L"Render the collision model.", K::Switch,
       [](Console& c, bool on, std::wstring_view) {
         if (GameSceneManager* s = c.Scenes()) s->SetShowCollisionModels(on);
       }},
      {L"get_timeFactor", L"", L"Get delta time multiplier.", K::None,
       [](Console& c, bool, std::wstring_view) {
         c.Print(kInfoColour, L"Current time factor: %f", static_cast<double>(c.game_.GetTimeScale()));
       }},
      {L"set_timeFactor", L"[0..+]", L"Set delta time multiplier.", K::Word,
       [](Console& c, bool, std::wstring_view arg) { c.SetTimeFactor(arg); }},
      {L"engine_enableZBuffer", L"[0,1]", L"Enables/disables the Z-Buffer for the background image.",
       K::Switch,
       [](Console& c, bool on, std::wstring_view) {
         if (c.engine_) c.engine_->SetZBufferImageEnabled(on);
       }},
      {L"engine_enableSkining", L"[0,1]", L"Enables/disables skining.", K::Switch,
       [](Console& c, bool on, std::wstring_view) {
         if (c.engine_) c.engine_->SetSkinningEnabled(on);
       }},
      {L"engine_enableImage", L"[0,1]", L"Enables/disables the background image.", K::Switch,
       [](Console& c, bool on, std::wstring_view) {
         if (c.engine_) c.engine_->SetImagesEnabled(on);
       }},
      {L"quit", L"", L"Close command console.", K::None,
       [](Console& c, bool, std::wstring_view) { c.closeRequested_ = true; }},
      {L"scripts_reload", L"", L"Read the scripts and the script data base again.", K::None,
       [](Console& c, bool, std::wstring_view) { c.ReloadScripts(); }},
  }};
  return kCommands;
}

// Without an engine no font is loaded and Draw returns at once; commands and printed lines still
// work.
Console::Console(Game& game, Engine* engine, StatsOverlay* overlay)
    : game_(game), engine_(engine), overlay_(overlay) {
  AppendLine(L"Welcome to Quenmoor command console.", kTitleColour);
  AppendLine(L"Type 'help' to see help on using command console.", kTitleColour);
  if (engine_) font_ = engine_->LoadFont(kFontFile);
  // A script's error shows here at once, not only in Game.log.
  if (GameScripts* scripts = game_.GetScripts()) {
    // The listener captures this console's address, so the destructor has to take it out again, or
    // a later script error would print into a destroyed object.
    scripts->SetErrorListener(
        [this](const std::string& message) { Print(kErrorColour, L"Script error: %ls", Widen(message, 1024).c_str()); });
  }
}

Console::~Console() {
  if (GameScripts* scripts = game_.GetScripts()) scripts->SetErrorListener({});
  if (engine_ && font_) engine_->ReleaseFont(font_);
}

void Console::ReloadScripts() {
  if (!game_.ReloadScripts()) {
    Print(kErrorColour, L"Unable to read the script data base %ls (Game.log says why).",
          Widen(game_.GetProject().scriptDatabase, 1024).c_str());
    return;
  }
  Print(kInfoColour, L"Scripts reloaded: %d records from %ls; the next script started reads its file anew.",
        static_cast<int>(game_.GetScriptDatabase()->records().size()),
        Widen(game_.GetProject().scriptDatabase, 1024).c_str());
}

GameSceneManager* Console::Scenes() const {
  return game_.GetSceneManager();
}

void Console::AppendLine(std::wstring_view text, const Colour& colour) {
  lines_.push_back({Colour{colour.r, colour.g, colour.b, 1}, std::wstring(text)});
}

void Console::Print(const Colour& colour, const wchar_t* format, ...) {
  wchar_t buffer[kMessageCapacity];
  // vswprintf returns a negative value when the text does not fit, and that result is ignored
  // here. The terminators set before and after the call make the buffer readable in either case.
  buffer[0] = L'\0';
  va_list args;
  va_start(args, format);
  // An over-long line is cut, not dropped.
  std::vswprintf(buffer, kMessageCapacity, format, args);
  va_end(args);
  buffer[kMessageCapacity - 1] = L'\0';
  AppendLine(buffer, colour);
}

bool Console::Update(float dt) {
  blinkTimer_ += dt;
  if (blinkTimer_ > kBlinkInterval) {
    // Restarting from 0 drops the excess, so a long dt toggles the cursor once, not several times.
    blinkTimer_ = 0;
    cursorVisible_ = !cursorVisible_;
  }
  return !closeRequested_;
}

void Console::OnKeyDown(int scanCode, const std::uint8_t*) {
  switch (scanCode) {
    case kKeyEscape:
    case kKeyTab:
      closeRequested_ = true;
      break;
    case kKeyBackspace:
      if (!input_.empty()) input_.pop_back();
      break;
    case kKeyLeftCtrl:
      ctrlDown_ = true;
      break;
    default:
      break;
  }
}

void Console::OnKeyUp(int scanCode, const std::uint8_t* keyState) {
  // A Ctrl released while the game had the input never reached the console: the key
  // state the driver hands over says whether it is held now.
  if (keyState && (scanCode == kKeyUp || scanCode == kKeyDown)) ctrlDown_ = keyState[kKeyLeftCtrl] != 0;
  // Only the arrows look at ctrlDown_, which is why only they refresh it from keyState above; with
  // a null keyState the value tracked by the key events is used.
  switch (scanCode) {
    case kKeyEnter:
      Execute();
      break;
    case kKeyLeftCtrl:
      ctrlDown_ = false;
      break;
    case kKeyUp:
      if (!ctrlDown_) {
        BrowseOlder();
      } else if (scrollBack_ > 0) {
        --scrollBack_;
      }
      break;
    case kKeyDown:
      if (!ctrlDown_) {
        BrowseNewer();
      } else if (scrollBack_ + 1 < static_cast<int>(lines_.size())) {
        // scrollBack_ counts the newest lines left out of view and stops one short of the line
        // count, so the oldest line stays visible: with 10 lines the limit is 9, and Draw then
        // begins at index 10 - 1 - 9 = 0.
        ++scrollBack_;
      }
      break;
    default:
      break;
  }
}

void Console::OnChar(wchar_t c) {
  if (input_.size() >= kInputCapacity) return;
  // The low byte, sign-extended to 16 bits: ASCII is entered as typed, other
  // characters become codes the console font does not have.
  const auto low = static_cast<std::int8_t>(static_cast<std::uint32_t>(c) & 0xFFu);
  // 0x41 stays 0x41, while 0xE9 becomes -23 as a signed byte and then 0xFFE9. The step through
  // uint16_t keeps the code positive where wchar_t has 32 bits.
  input_.push_back(static_cast<wchar_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(low))));
}

// historyCursor_ is -1 while no entry is recalled. With three entries, repeated calls give 2, 1, 0
// and then stay at 0, the oldest. The entry replaces input_, so a half-typed line is not kept.
void Console::BrowseOlder() {
  if (history_.empty()) return;
  if (historyCursor_ < 0) {
    historyCursor_ = static_cast<int>(history_.size()) - 1;
  } else if (historyCursor_ > 0) {
    --historyCursor_;
  }
  input_ = history_[static_cast<std::size_t>(historyCursor_)];
}

// Stepping past the newest entry leaves the history with an empty line. When no entry is recalled
// it returns first, so typed text survives.
void Console::BrowseNewer() {
  if (historyCursor_ < 0) return;
  ++historyCursor_;
  if (historyCursor_ >= static_cast<int>(history_.size())) {
    historyCursor_ = -1;
    input_.clear();
    return;
  }
  input_ = history_[static_cast<std::size_t>(historyCursor_)];
}

// Runs the typed line: echo, look-up, command, history, then a reset of the browsing and scrolling
// state. The echo comes first so that the command's output stands below it.
void Console::Execute() {
  if (input_.empty()) return;
  AppendLine(input_, kInfoColour);
  const std::vector<std::wstring> words = SplitWords(input_);
  // A line of spaces only has no command word: it is echoed like any line, runs and
  // reports nothing, and stays out of the history, where browsing would only find
  // blanks.
  if (!words.empty()) {
    const Command* found = nullptr;
    for (const Command& command : Commands()) {
      if (EqualsNoCase(words[0], command.name)) {
        found = &command;
        break;
      }
    }
    if (found) {
      Run(*found, words);
    } else {
      Print(kErrorColour, L"Unknown command: %ls", input_.c_str());
    }
    // Unknown commands and repeats are recorded as well, so a mistyped line can be recalled and
    // corrected.
    history_.push_back(input_);
  }
  // With the cursor at -1 the next Up starts from the line just entered, and a scrollBack_ of 0
  // brings the newest output into view.
  historyCursor_ = -1;
  scrollBack_ = 0;
  input_.clear();
}

// Checks the words against the command's kind, then calls it. words[0] is the name, so Switch and
// Word need exactly two: "scene_setCamera" alone and "scene_setCamera 1 2" are both refused.
void Console::Run(const Command& command, const std::vector<std::wstring>& words) {
  if (command.kind == Command::Kind::None) {
    command.run(*this, false, {});
    return;
  }
  if (words.size() != 2) {
    Print(kErrorColour, L"Wrong number of arguments");
    return;
  }
  const std::wstring& argument = words[1];
  bool on = false;
  if (command.kind == Command::Kind::Switch) {
    // Only the first character is looked at: "1x" switches on and "0.5" switches off.
    if (argument[0] != L'0' && argument[0] != L'1') {
      Print(kErrorColour, L"Ivalid argument, must be [0,1]");
      return;
    }
    on = argument[0] == L'1';
  }
  command.run(*this, on, argument);
}

// Built from the command table, so a new row appears here without further work. Each command takes
// two lines: 24 of them with the title and three closing lines make 1 + 48 + 3 = 52.
void Console::PrintHelp() {
  Print(kTitleColour, L"< Command console help >");
  for (const Command& command : Commands()) {
    Print(kTitleColour, L"  %ls %ls", command.name, command.argument);
    Print(kInfoColour, L"    %ls", command.help);
  }
  Print(kTitleColour, L"Also use:");
  Print(kInfoColour, L"  UP / DOWN - For doskey");
  Print(kInfoColour, L"  Ctrl + UP / DOWN - To scroll the text on the console");
}

void Console::PrintSceneInfo() {
  Print(kTitleColour, L"< Scene Info >");
  GameSceneManager* scenes = Scenes();
  if (!scenes) return;
  const SceneLoader& scene = scenes->GetSceneLoader();
  // A negative version is treated as no scene loaded; the title then stands alone, as it does
  // without a scene manager.
  if (scene.version() < 0) return;
  Print(kInfoColour, L"File name: %ls", Widen(scene.fileName(), kNameCapacity).c_str());
  Print(kInfoColour, L"File version: %d", scene.version());
  Print(kInfoColour, L"Geometry objects: %d", static_cast<int>(scene.GeometryObjectCount()));
  // Clamped before the cast because %d takes an int: a count of 3000000000 is shown as 2147483647.
  Print(kInfoColour, L"Geometry vertices: %d",
        static_cast<int>(std::min<std::uint64_t>(scene.vertexCount(), INT_MAX)));
  Print(kInfoColour, L"Scene cameras: %d", static_cast<int>(scene.CameraCount()));
  for (std::size_t i = 0; i < scene.CameraCount(); ++i) {
    const SceneCamera* camera = scene.GetCamera(i);
    Print(kInfoColour, L"Camera '%ls'", Widen(camera->name, kNameCapacity).c_str());
    // The stored angle is multiplied by pi / 180 before printing: 90 shows as 1.571.
    Print(kInfoColour, L"  FOV         : %.3f", static_cast<double>(camera->fieldOfView * kRadiansPerDegree));
    Print(kInfoColour, L"  Render file : %ls", Widen(camera->renderFile, kNameCapacity).c_str());
  }
}

void Console::SetCamera(std::wstring_view argument) {
  GameSceneManager* scenes = Scenes();
  // No scene manager counts as no cameras, so the range test below refuses every index and a null
  // scenes is never dereferenced.
  const int count = scenes ? static_cast<int>(scenes->GetSceneLoader().CameraCount()) : 0;
  const int index = ToInteger(std::wstring(argument));
  // A negative index is refused as well: the scene manager would ignore it silently.
  if (index < 0 || index >= count) {
    Print(kErrorColour, L"Invalid camera ID. Valid values are in range: 0..%d", count - 1);
    return;
  }
  scenes->SetCamera(index);
}

// An argument that is no number sets the factor to 0, as wcstod returns 0 for it. "1e300" is
// finite as a double but not as a float, which is why both are tested.
void Console::SetTimeFactor(std::wstring_view argument) {
  const std::wstring text(argument);
  double value = std::wcstod(text.c_str(), nullptr);
  // "nan" and "inf" read as numbers but would spread through every dt: they count as
  // text that is not a number.
  if (!std::isfinite(value) || !std::isfinite(static_cast<float>(value))) value = 0;
  game_.SetTimeScale(static_cast<float>(value));
}

// Lays the console over the upper half of the screen: band, one-pixel edge, input line, then
// printed lines upwards. Without a font the band and edge are still drawn.
void Console::Draw() {
  if (!open_ || !engine_) return;
  const int w = static_cast<int>(engine_->GetWidth());
  const int h = static_cast<int>(engine_->GetHeight());
  const float half = static_cast<float>(h / 2);
  engine_->AddFilledRect({0, 0}, {static_cast<float>(w), half}, kBandColour);
  engine_->AddFilledRect({0, half}, {static_cast<float>(w), half + 1}, kEdgeColour);
  if (!font_) return;

  glyphs_.clear();
  const int g = font_->GetLineHeight();
  // With h = 600 and a line height of 16, the input line is at 300 - 16 - 5 = 279. The lines above
  // go up in steps of 18, to 261, 243 and so on; the one at -9 is still partly visible, and the
  // walk ends at -27.
  int y = h / 2 - g - kInputGap;
  float x = PlaceText(*font_, L":>", kTextLeft, static_cast<float>(y), kInfoColour, &glyphs_);
  x = PlaceText(*font_, input_, x, static_cast<float>(y), kInfoColour, &glyphs_);
  PlaceText(*font_, cursorVisible_ ? L"_" : L" ", x, static_cast<float>(y), kInfoColour, &glyphs_);

  // Newest first, upwards; lines wholly above the screen's top would be drawn nowhere,
  // so the walk stops there, however many lines were printed.
  const int step = g + kLineGap;
  for (int i = static_cast<int>(lines_.size()) - 1 - scrollBack_; i >= 0; --i) {
    y -= step;
    if (y + g <= 0) break;
    const Line& line = lines_[static_cast<std::size_t>(i)];
    PlaceText(*font_, line.text, kTextLeft, static_cast<float>(y), line.colour, &glyphs_);
  }
  engine_->AddScreenText(font_, glyphs_);
}

Console* GetConsole() {
  return GetModule<Console>();
}

Console& CreateConsole(ModuleStack& owner, Game& game, Engine* engine, StatsOverlay* overlay) {
  return owner.Start<Console>({}, game, engine, overlay);
}

// The overlay is started first because the console is given its address.
GameConsoleModules StartConsole(ModuleStack& owner, Game& game) {
  StatsOverlay& overlay = CreateStatsOverlay(owner, game.GetEngine());
  Console& console = CreateConsole(owner, game, game.GetEngine(), &overlay);
  return {&console, &overlay};
}
