/*
 * Turns SDL input events into InputRecords and back, and plays a scripted input file along the
 * same path. TakeInputRecords pumps SDL, pushes the script's events that are due, then converts
 * what the pump set aside followed by what is left in SDL's queue. Scripted keys and mouse actions
 * become ordinary SDL events, while scripted controller actions drive a virtual device that SDL
 * reports like a real one. The open joystick, the controller, the virtual device and the script
 * are state shared by these functions; converting a controller's arrival or removal opens or
 * closes it.
 */
#include "platform/input_events.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/sdl_internal.h"
#include "platform/window.h"

namespace platform {

namespace {

SDL_Joystick* gJoystick = nullptr;
SDL_GameController* gController = nullptr;
SDL_Joystick* gVirtual = nullptr;  // the virtual controller's device, while attached

enum class PadAction : std::uint8_t { None, Attach, Detach, Axis, Down, Up };

bool OpenController(int deviceIndex) {
  if (gController || !SDL_IsGameController(deviceIndex)) return false;
  gController = SDL_GameControllerOpen(deviceIndex);
  return gController != nullptr;
}

// Events name a device by instance id, which stays the same while it is attached; device indices
// shift as others come and go.
SDL_JoystickID ControllerId() {
  return gController ? SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gController)) : -1;
}

struct ReplayEvent {
  std::uint32_t atMs;
  InputRecord record;
  bool close = false;               // the window's close request instead of input
  PadAction pad = PadAction::None;  // the virtual controller instead of input
  int padNumber = 0;                // its button or axis
  int padValue = 0;
};

// next is the index of the first event not pushed yet. atMs counts from startTicks, which is set
// at the first poll that finds events waiting.
struct Replay {
  std::vector<ReplayEvent> events;
  std::size_t next = 0;
  bool started = false;
  std::uint32_t startTicks = 0;
  bool environmentTried = false;
  float x = 0, y = 0;  // the replayed pointer position
};

Replay& GetReplay() {
  static Replay replay;
  return replay;
}

std::uint32_t WindowId() {
  SDL_Window* w = detail::GameWindow();
  return w ? SDL_GetWindowID(w) : 0;
}

// A coordinate for an SDL event field; a replay line may give any number, and a float
// beyond the int range does not convert.
Sint32 ToCoordinate(float v) {
  // 1.0e9 is exact as a float and below the int limit of 2147483647: 3.0e9 comes out as 1000000000
  // and NaN as -1000000000.
  constexpr float kLimit = 1.0e9f;
  if (!(v > -kLimit)) return static_cast<Sint32>(-kLimit);  // NaN too
  return static_cast<Sint32>(v < kLimit ? v : kLimit);
}

// False means the event holds nothing for the game, such as input from a joystick or controller
// other than the opened one.
bool ToRecord(const SDL_Event& e, InputRecord* r) {
  *r = InputRecord{};
  r->timeMs = e.common.timestamp;
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      r->kind = e.type == SDL_KEYDOWN ? InputKind::KeyDown : InputKind::KeyUp;
      r->scancode = static_cast<int>(e.key.keysym.scancode);
      r->repeat = e.key.repeat != 0;
      return true;
    case SDL_TEXTINPUT:
      r->kind = InputKind::Text;
      std::memcpy(r->text, e.text.text, sizeof r->text);
      r->text[sizeof r->text - 1] = 0;
      return true;
    case SDL_MOUSEMOTION:
      // SDL makes mouse events out of touches as well and marks them with this id; they are left
      // out, here and for buttons.
      if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
      r->kind = InputKind::MouseMove;
      r->x = static_cast<float>(e.motion.x);
      r->y = static_cast<float>(e.motion.y);
      r->dx = static_cast<float>(e.motion.xrel);
      r->dy = static_cast<float>(e.motion.yrel);
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID) return false;
      r->kind = e.type == SDL_MOUSEBUTTONDOWN ? InputKind::MouseButtonDown : InputKind::MouseButtonUp;
      r->button = e.button.button;
      r->x = static_cast<float>(e.button.x);
      r->y = static_cast<float>(e.button.y);
      return true;
    case SDL_MOUSEWHEEL:
      // Sideways scrolling: the game's wheel is the vertical one only.
      if (e.wheel.y == 0) return false;
      r->kind = InputKind::MouseWheel;
      // A flipped wheel reports the opposite sign: y of -1 with the flipped mark becomes 1.
      r->wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      return true;
    case SDL_JOYAXISMOTION:
      if (!gJoystick || e.jaxis.which != SDL_JoystickInstanceID(gJoystick)) return false;
      r->kind = InputKind::JoystickAxis;
      r->axis = e.jaxis.axis;
      r->value = e.jaxis.value;
      return true;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
      if (!gJoystick || e.jbutton.which != SDL_JoystickInstanceID(gJoystick)) return false;
      r->kind = e.type == SDL_JOYBUTTONDOWN ? InputKind::JoystickButtonDown : InputKind::JoystickButtonUp;
      r->button = e.jbutton.button;
      return true;
    case SDL_CONTROLLERDEVICEADDED:
      // For an arrival, which is a device index; in the other controller events it is an instance
      // id.
      if (!OpenController(e.cdevice.which)) return false;
      r->kind = InputKind::ControllerAdded;
      return true;
    case SDL_CONTROLLERDEVICEREMOVED: {
      if (!gController || e.cdevice.which != ControllerId()) return false;
      SDL_GameControllerClose(gController);
      // Cleared before the search below, since OpenController refuses while a controller is held.
      gController = nullptr;
      r->kind = InputKind::ControllerRemoved;
      // Another one still attached takes its place; its own arrival is not announced.
      for (int i = 0, n = SDL_NumJoysticks(); i < n && !gController; ++i) OpenController(i);
      return true;
    }
    case SDL_CONTROLLERAXISMOTION:
      if (!gController || e.caxis.which != ControllerId()) return false;
      r->kind = InputKind::ControllerAxis;
      r->axis = e.caxis.axis;
      r->value = e.caxis.value;
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (!gController || e.cbutton.which != ControllerId()) return false;
      r->kind = e.type == SDL_CONTROLLERBUTTONDOWN ? InputKind::ControllerButtonDown
                                                   : InputKind::ControllerButtonUp;
      r->button = e.cbutton.button;
      return true;
    default:
      return false;
  }
}

// Events still in SDL's queue (pushed by the replay or by tests after the pump's last
// pass) are taken too, input types only, in their order.
void TakeFromSdlQueue(std::vector<SDL_Event>* out) {
  // Keyboard, text and mouse types are drained first, then joystick and controller types, in
  // batches of 64 until one comes back short.
  if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
  SDL_Event batch[64];
  for (;;) {
    int n = SDL_PeepEvents(batch, 64, SDL_GETEVENT, SDL_KEYDOWN, SDL_MOUSEWHEEL);
    int m = n > 0 ? n : 0;
    for (int i = 0; i < m; ++i) out->push_back(batch[i]);
    if (n < 64) break;
  }
  for (;;) {
    int n = SDL_PeepEvents(batch, 64, SDL_GETEVENT, SDL_JOYAXISMOTION, SDL_CONTROLLERDEVICEREMAPPED);
    int m = n > 0 ? n : 0;
    for (int i = 0; i < m; ++i) out->push_back(batch[i]);
    if (n < 64) break;
  }
}

void PushDueReplayEvents() {
  Replay& replay = GetReplay();
  if (replay.next >= replay.events.size()) return;
  std::uint32_t now = SDL_GetTicks();
  if (!replay.started) {
    replay.started = true;
    replay.startTicks = now;
  }
  // A replay stands for a person at the controls: moments the file keeps apart reach
  // separate polls even when a frame runs long, so what one moment changes (Tab handing
  // the input to the console) has happened before the next moment arrives.
  constexpr std::uint32_t kMomentMs = 16;
  // Unsigned subtraction gives the right span even when the tick counter has wrapped past zero in
  // between.
  const std::uint32_t elapsed = now - replay.startTicks;
  // With events at 100, 110, 116 and 130 ms and 500 ms elapsed, this poll pushes the first three
  // (116 - 100 is within 16) and leaves 130 for the next one.
  const std::size_t first = replay.next;
  while (replay.next < replay.events.size() && replay.events[replay.next].atMs <= elapsed &&
         replay.events[replay.next].atMs - replay.events[first].atMs <= kMomentMs) {
    const ReplayEvent& due = replay.events[replay.next];
    if (due.close) {
      PushCloseRequest();
    } else if (due.pad == PadAction::Attach) {
      AttachVirtualController();
    } else if (due.pad == PadAction::Detach) {
      DetachVirtualController();
    } else if (due.pad == PadAction::Axis) {
      SetVirtualControllerAxis(due.padNumber, due.padValue);
    } else if (due.pad != PadAction::None) {
      SetVirtualControllerButton(due.padNumber, due.pad == PadAction::Down);
    } else {
      PushInputRecord(due.record);
    }
    ++replay.next;
  }
}

// A word made up of digits is a scancode, other words are SDL key names. So 4 means scancode 4,
// the A key, and not the key labelled 4. A name with a space, such as Left Shift, has to be given
// by number because the caller reads one word.
bool ParseKey(const std::string& word, int* scancode) {
  char* end = nullptr;
  long n = std::strtol(word.c_str(), &end, 10);
  if (!word.empty() && end && !*end) {
    if (n <= 0 || n >= SDL_NUM_SCANCODES) return false;
    *scancode = static_cast<int>(n);
    return true;
  }
  SDL_Scancode sc = SDL_GetScancodeFromName(word.c_str());
  if (sc == SDL_SCANCODE_UNKNOWN) return false;
  *scancode = static_cast<int>(sc);
  return true;
}

bool ParseButton(const std::string& word, int* button) {
  if (word == "left")
    *button = kMouseLeft;
  else if (word == "right")
    *button = kMouseRight;
  else if (word == "middle")
    *button = kMouseMiddle;
  else
    return false;
  return true;
}

// A controller's button or axis by its name in the mapping, or by its number.
bool ParsePadNumber(const std::string& word, bool axis, int* number) {
  // A name's place in the table is its SDL number, so the order must follow SDL's enums: start
  // gives 6 and lefttrigger 4. Buttons that SDL numbers beyond these fifteen can be given by
  // number.
  static const char* const kButtons[] = {"a",
                                         "b",
                                         "x",
                                         "y",
                                         "back",
                                         "guide",
                                         "start",
                                         "leftstick",
                                         "rightstick",
                                         "leftshoulder",
                                         "rightshoulder",
                                         "up",
                                         "down",
                                         "left",
                                         "right"};
  static const char* const kAxes[] = {"leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger"};
  const int count =
      axis ? static_cast<int>(SDL_CONTROLLER_AXIS_MAX) : static_cast<int>(SDL_CONTROLLER_BUTTON_MAX);
  char* end = nullptr;
  long n = std::strtol(word.c_str(), &end, 10);
  if (!word.empty() && end && !*end) {
    if (n < 0 || n >= count) return false;
    *number = static_cast<int>(n);
    return true;
  }
  const char* const* names = axis ? kAxes : kButtons;
  // These must match the lengths of the two tables.
  const int named = axis ? 6 : 15;
  for (int i = 0; i < named; ++i) {
    if (word == names[i]) {
      *number = i;
      return true;
    }
  }
  return false;
}

}  // namespace

bool InitInputEvents() {
  if (!SDL_WasInit(SDL_INIT_EVENTS) && SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) return false;
  // None is no error. Controllers present now arrive as plugged ones do.
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  return true;
}

bool HasController() {
  return gController != nullptr;
}

// Adds a software device to SDL and opens it so that the setters below have a handle to write to.
// The game learns of it through the arrival event that ToRecord converts.
bool AttachVirtualController() {
  if (gVirtual) return true;
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER) && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                              SDL_CONTROLLER_BUTTON_MAX, 0);
  if (index < 0) return false;
  gVirtual = SDL_JoystickOpen(index);
  if (!gVirtual) SDL_JoystickDetachVirtual(index);
  return gVirtual != nullptr;
}

void DetachVirtualController() {
  if (!gVirtual) return;
  // The id is read before closing, as the handle is invalid afterwards. Detaching takes a device
  // index, and that may have changed since the device was attached, so the loop finds it by id.
  const SDL_JoystickID id = SDL_JoystickInstanceID(gVirtual);
  SDL_JoystickClose(gVirtual);
  gVirtual = nullptr;
  for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i) {
    if (SDL_JoystickGetDeviceInstanceID(i) == id) {
      SDL_JoystickDetachVirtual(i);
      break;
    }
  }
}

bool SetVirtualControllerAxis(int axis, int value) {
  if (!gVirtual || axis < 0 || axis >= SDL_CONTROLLER_AXIS_MAX) return false;
  // SDL axes are 16-bit: 40000 becomes 32767 instead of wrapping to a negative value in the cast.
  const int clamped = value < -32768 ? -32768 : value > 32767 ? 32767 : value;
  // The value is stored in the device; SDL turns it into an event at its next joystick update,
  // which happens during event pumping. The button setter works the same way.
  return SDL_JoystickSetVirtualAxis(gVirtual, axis, static_cast<Sint16>(clamped)) == 0;
}

bool SetVirtualControllerButton(int button, bool down) {
  if (!gVirtual || button < 0 || button >= SDL_CONTROLLER_BUTTON_MAX) return false;
  return SDL_JoystickSetVirtualButton(gVirtual, button, down ? 1 : 0) == 0;
}

void TakeInputRecords(std::vector<InputRecord>* out) {
  LoadInputReplayFromEnvironment();
  // Gathers what the system has for us even when the pump is not running (the
  // introductory video blocks it); other events wait in SDL's queue for the pump.
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_PumpEvents();
  // After the pump and before the queue is read, so keys and mouse actions due now come out in
  // this same call. Changed axes and buttons of the virtual controller follow at a later pump.
  PushDueReplayEvents();
  std::vector<SDL_Event> events;
  // What the pump set aside is older than what still waits in SDL's queue, so it goes first;
  // emptying the list keeps it from being delivered twice.
  auto& pending = detail::PendingInputEvents();
  events.assign(pending.begin(), pending.end());
  pending.clear();
  TakeFromSdlQueue(&events);
  for (const SDL_Event& e : events) {
    InputRecord r;
    if (ToRecord(e, &r)) out->push_back(r);
  }
}

// Drops waiting input without converting it. Scripted events not pushed yet are unaffected and
// arrive at later polls.
void DiscardInputRecords() {
  detail::PendingInputEvents().clear();
  std::vector<SDL_Event> events;
  TakeFromSdlQueue(&events);
}

// The reverse of ToRecord, through SDL's queue. False when the event system is down, when SDL did
// not accept the event, or when the record needs a joystick and none is open.
bool PushInputRecord(const InputRecord& r) {
  if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
  SDL_Event e;
  // Zeroing also leaves the mouse device id at 0, which differs from SDL_TOUCH_MOUSEID, so
  // ToRecord accepts pushed mouse events.
  std::memset(&e, 0, sizeof e);
  Replay& replay = GetReplay();
  switch (r.kind) {
    case InputKind::KeyDown:
    case InputKind::KeyUp:
      e.type = r.kind == InputKind::KeyDown ? SDL_KEYDOWN : SDL_KEYUP;
      e.key.windowID = WindowId();
      e.key.state = r.kind == InputKind::KeyDown ? SDL_PRESSED : SDL_RELEASED;
      e.key.repeat = r.repeat ? 1 : 0;
      e.key.keysym.scancode = static_cast<SDL_Scancode>(r.scancode);
      e.key.keysym.sym = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(r.scancode));
      break;
    case InputKind::Text:
      e.type = SDL_TEXTINPUT;
      e.text.windowID = WindowId();
      std::memcpy(e.text.text, r.text, sizeof e.text.text);
      e.text.text[sizeof e.text.text - 1] = 0;
      break;
    case InputKind::MouseMove:
      e.type = SDL_MOUSEMOTION;
      e.motion.windowID = WindowId();
      e.motion.x = ToCoordinate(r.x);
      e.motion.y = ToCoordinate(r.y);
      e.motion.xrel = ToCoordinate(r.dx);
      e.motion.yrel = ToCoordinate(r.dy);
      replay.x = r.x;
      replay.y = r.y;
      break;
    case InputKind::MouseButtonDown:
    case InputKind::MouseButtonUp:
      e.type = r.kind == InputKind::MouseButtonDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      e.button.windowID = WindowId();
      e.button.button = static_cast<Uint8>(r.button);
      e.button.state = r.kind == InputKind::MouseButtonDown ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = ToCoordinate(r.x);
      e.button.y = ToCoordinate(r.y);
      break;
    case InputKind::MouseWheel:
      e.type = SDL_MOUSEWHEEL;
      e.wheel.windowID = WindowId();
      e.wheel.y = r.wheel;
      e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
      break;
    case InputKind::JoystickAxis:
      if (!gJoystick) return false;
      e.type = SDL_JOYAXISMOTION;
      e.jaxis.which = SDL_JoystickInstanceID(gJoystick);
      e.jaxis.axis = static_cast<Uint8>(r.axis);
      e.jaxis.value = static_cast<Sint16>(r.value);
      break;
    case InputKind::ControllerAxis:
    case InputKind::ControllerButtonDown:
    case InputKind::ControllerButtonUp:
    case InputKind::ControllerAdded:
    case InputKind::ControllerRemoved:
      return false;  // a controller's input comes from a device (SetVirtualController*)
    case InputKind::JoystickButtonDown:
    case InputKind::JoystickButtonUp:
      if (!gJoystick) return false;
      e.type = r.kind == InputKind::JoystickButtonDown ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
      e.jbutton.which = SDL_JoystickInstanceID(gJoystick);
      e.jbutton.button = static_cast<Uint8>(r.button);
      e.jbutton.state = r.kind == InputKind::JoystickButtonDown ? SDL_PRESSED : SDL_RELEASED;
      break;
  }
  // SDL stamps the event with the current time here, so r.timeMs has no effect. A result of 0
  // would mean an event filter swallowed it.
  return SDL_PushEvent(&e) == 1;
}

bool OpenFirstJoystick() {
  if (gJoystick) return true;
  if (!SDL_WasInit(SDL_INIT_JOYSTICK)) return false;
  int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i) {
    gJoystick = SDL_JoystickOpen(i);
    if (gJoystick) return true;
  }
  return false;
}

void CloseJoystick() {
  if (gJoystick) SDL_JoystickClose(gJoystick);
  gJoystick = nullptr;
}

bool HasJoystick() {
  return gJoystick != nullptr;
}

// Reads one event a line: milliseconds, an action, its arguments, as in 500 keydown 4 or 900 pad
// axis leftx -32768. Lines go into a separate Replay that replaces the current one once the whole
// file is understood, so a bad line leaves the current script as it was.
bool LoadInputReplay(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "input replay: cannot read %s\n", path.c_str());
    return false;
  }
  Replay parsed;
  std::string line;
  int lineNo = 0;
  std::uint32_t last = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    // A # starts a comment wherever it stands, in typed text too: text a#b types a.
    std::size_t hash = line.find('#');
    std::string body = line.substr(0, hash);
    std::istringstream words(body);
    std::string timeWord, what;
    if (!(words >> timeWord)) continue;
    char* end = nullptr;
    unsigned long at = std::strtoul(timeWord.c_str(), &end, 10);
    // Times may repeat but not go back. PushDueReplayEvents depends on this: it stops at the first
    // event not yet due and subtracts times as unsigned numbers.
    bool ok = end && !*end && (words >> what) && at >= last;
    ReplayEvent ev{static_cast<std::uint32_t>(at), InputRecord{}};
    InputRecord& r = ev.record;
    std::string a, b;
    if (ok && (what == "keydown" || what == "keyup")) {
      r.kind = what == "keydown" ? InputKind::KeyDown : InputKind::KeyUp;
      ok = (words >> a) && ParseKey(a, &r.scancode);
    } else if (ok && what == "text") {
      // The rest of the line, inner spaces included, so a line with spaces can be typed.
      r.kind = InputKind::Text;
      std::getline(words >> std::ws, a);
      // Drops trailing blanks and the return of a CRLF file. With nothing to type the search gives
      // npos, and npos + 1 is 0, so the erase is valid on the empty string and the next check
      // refuses the line.
      a.erase(a.find_last_not_of(" \t\r") + 1);
      ok = !a.empty() && a.size() < sizeof r.text;
      if (ok) std::memcpy(r.text, a.c_str(), a.size() + 1);
    } else if (ok && what == "move") {
      r.kind = InputKind::MouseMove;
      ok = static_cast<bool>(words >> r.x >> r.y);
      // The file gives absolute positions and the step is derived: move 100 50 and then move 130
      // 40 gives 30 and -10. The first move counts from 0, 0.
      r.dx = r.x - parsed.x;
      r.dy = r.y - parsed.y;
      parsed.x = r.x;
      parsed.y = r.y;
    } else if (ok && (what == "down" || what == "up")) {
      r.kind = what == "down" ? InputKind::MouseButtonDown : InputKind::MouseButtonUp;
      ok = (words >> a) && ParseButton(a, &r.button);
      r.x = parsed.x;
      r.y = parsed.y;
    } else if (ok && what == "wheel") {
      r.kind = InputKind::MouseWheel;
      ok = static_cast<bool>(words >> r.wheel);
    } else if (ok && what == "close") {
      ev.close = true;
    } else if (ok && what == "pad") {
      ok = static_cast<bool>(words >> a);
      if (ok && (a == "attach" || a == "detach")) {
        ev.pad = a == "attach" ? PadAction::Attach : PadAction::Detach;
      } else if (ok && (a == "down" || a == "up")) {
        ev.pad = a == "down" ? PadAction::Down : PadAction::Up;
        ok = (words >> b) && ParsePadNumber(b, false, &ev.padNumber);
        b.clear();
      } else if (ok && a == "axis") {
        ev.pad = PadAction::Axis;
        ok = (words >> b) && ParsePadNumber(b, true, &ev.padNumber) && (words >> ev.padValue) &&
             ev.padValue >= -32768 && ev.padValue <= 32767;
        b.clear();
      } else {
        ok = false;
      }
    } else {
      ok = false;
    }
    // A word left over after the arguments makes the line invalid, so 100 keydown 4 5 is refused.
    if (!ok || (words >> b)) {
      std::fprintf(stderr, "input replay: %s:%d: not understood: %s\n", path.c_str(), lineNo, line.c_str());
      return false;
    }
    last = ev.atMs;
    parsed.events.push_back(ev);
  }
  // Set field by field, as assigning the whole struct would clear environmentTried and the next
  // poll would load QM_INPUT_REPLAY over this file. Clearing started makes the times count from
  // the next poll.
  Replay& replay = GetReplay();
  replay.events = std::move(parsed.events);
  replay.next = 0;
  replay.started = false;
  return true;
}

// Marked as tried before loading, so a file that fails is reported once and not at every poll.
// False comes from a failed load on the first call; an unset or empty variable gives true.
bool LoadInputReplayFromEnvironment() {
  Replay& replay = GetReplay();
  if (replay.environmentTried) return true;
  replay.environmentTried = true;
  const char* path = std::getenv("QM_INPUT_REPLAY");
  if (!path || !*path) return true;
  return LoadInputReplay(path);
}

std::size_t PendingReplayEvents() {
  const Replay& replay = GetReplay();
  return replay.events.size() - replay.next;
}

}  // namespace platform
