#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "input/event_input_driver.h"
#include "input/scan_codes.h"
#include "platform/input_events.h"
#include "platform/window.h"
#include "support/test_directory.h"

namespace {

using platform::InputKind;
using platform::InputRecord;

// USB HID usages of the keys the tests press.
constexpr int kUsbA = 4;
constexpr int kUsbEnter = 40;
constexpr int kUsbEscape = 41;
constexpr int kUsbBackspace = 42;
constexpr int kUsbTab = 43;
constexpr int kUsbGrave = 53;

InputRecord Key(bool down, int usage) {
  InputRecord r;
  r.kind = down ? InputKind::KeyDown : InputKind::KeyUp;
  r.scancode = usage;
  return r;
}
InputRecord Text(const char* utf8) {
  InputRecord r;
  r.kind = InputKind::Text;
  std::strncpy(r.text, utf8, sizeof r.text - 1);
  return r;
}
InputRecord Move(float x, float y, float dx = 0, float dy = 0) {
  InputRecord r;
  r.kind = InputKind::MouseMove;
  r.x = x;
  r.y = y;
  r.dx = dx;
  r.dy = dy;
  return r;
}
InputRecord Button(bool down, int button, std::uint32_t timeMs) {
  InputRecord r;
  r.kind = down ? InputKind::MouseButtonDown : InputKind::MouseButtonUp;
  r.button = button;
  r.timeMs = timeMs;
  return r;
}

// Writes every call as a short line.
struct Recorder : InputListener {
  std::vector<std::string> calls;
  std::vector<MouseState> mice;
  void OnKeyDown(int code, const std::uint8_t* keys) override {
    calls.push_back("down " + std::to_string(code) + (keys[code] ? " held" : " free"));
  }
  void OnKeyUp(int code, const std::uint8_t* keys) override {
    calls.push_back("up " + std::to_string(code) + (keys[code] ? " held" : " free"));
  }
  void OnChar(wchar_t c) override { calls.push_back("char " + std::to_string(static_cast<int>(c))); }
  void OnLeftButtonDown(const MouseState& m) override { Mouse("left down", m); }
  void OnLeftButtonUp(const MouseState& m) override { Mouse("left up", m); }
  void OnRightButtonDown(const MouseState& m) override { Mouse("right down", m); }
  void OnRightButtonUp(const MouseState& m) override { Mouse("right up", m); }
  void OnMiddleButtonDown(const MouseState& m) override { Mouse("middle down", m); }
  void OnMouseMoveX(const MouseState& m) override { Mouse("move x", m); }
  void OnMouseMoveY(const MouseState& m) override { Mouse("move y", m); }
  void OnMouseWheel(const MouseState& m) override { Mouse("wheel", m); }
  void OnJoystickButtonDown(int b, const JoystickState&) override {
    calls.push_back("joy down " + std::to_string(b));
  }
  void OnJoystickAxis(int a, const JoystickState& j) override {
    calls.push_back("joy axis " + std::to_string(a) + " " +
                    std::to_string(static_cast<int>(std::lround(j.x * 1000))));
  }
  void Mouse(const char* what, const MouseState& m) {
    calls.push_back(what);
    mice.push_back(m);
  }
};

// A driver fed from a list the test fills before each Poll.
class Driven : public ::testing::Test {
 protected:
  Driven()
      : driver([this](std::vector<InputRecord>* out) {
          out->insert(out->end(), feed.begin(), feed.end());
          feed.clear();
        }) {}
  void SetUp() override {
    ASSERT_TRUE(driver.Init(nullptr, true));
    driver.SetMouseRect(0, 0, 640, 480);
    driver.AddListener(&listener);
    driver.SetAcquired(true);
    driver.ToggleMouse();
    driver.ToggleMouse();
  }
  std::vector<std::string> Frame(std::vector<InputRecord> records) {
    feed = std::move(records);
    listener.calls.clear();
    listener.mice.clear();
    driver.Poll();
    driver.DispatchAll();
    return listener.calls;
  }
  std::vector<InputRecord> feed;
  EventInputDriver driver;
  Recorder listener;
};

using Calls = std::vector<std::string>;

TEST_F(Driven, DoubleClickRule) {
  Frame({Move(100, 100, 100, 100)});
  Frame({Button(true, platform::kMouseLeft, 1000), Button(false, platform::kMouseLeft, 1050)});
  EXPECT_EQ(listener.mice[0].doubleClick, 0);
  Frame({Button(true, platform::kMouseLeft, 1300)});
  EXPECT_EQ(listener.mice[0].doubleClick, 1) << "two presses 300 ms apart at the same place";
  Frame({Button(false, platform::kMouseLeft, 1320), Button(true, platform::kMouseLeft, 1400)});
  EXPECT_EQ(listener.mice[1].doubleClick, 0) << "a third press clears it";

  // A right press in between prevents it.
  Frame({Button(true, platform::kMouseLeft, 5000), Button(true, platform::kMouseRight, 5100),
         Button(true, platform::kMouseLeft, 5200)});
  EXPECT_EQ(listener.mice[2].doubleClick, 0);
  // Too late, or moved by two pixels.
  Frame({Button(true, platform::kMouseLeft, 9000), Button(true, platform::kMouseLeft, 9500)});
  EXPECT_EQ(listener.mice[1].doubleClick, 0) << "500 ms is too late";
  Frame({Button(true, platform::kMouseLeft, 12000), Move(101, 101, 1, 1),
         Button(true, platform::kMouseLeft, 12100)});
  EXPECT_EQ(listener.mice.back().doubleClick, 1) << "one pixel each way is still the same place";
  Frame({Button(true, platform::kMouseLeft, 15000), Move(103, 101, 2, 0),
         Button(true, platform::kMouseLeft, 15100)});
  EXPECT_EQ(listener.mice.back().doubleClick, 0) << "two pixels away";
}

TEST_F(Driven, PositionIsClampedToTheMouseRectangle) {
  Frame({Move(-500, 200, -500, 200)});
  EXPECT_EQ(driver.GetMouseState().x, 0);
  EXPECT_EQ(driver.GetMouseState().y, 200);
  Frame({Move(5000, 5000, 5500, 4800)});
  EXPECT_EQ(driver.GetMouseState().x, 639) << "x never reaches the right edge";
  EXPECT_EQ(driver.GetMouseState().y, 479);

  driver.SetMouseRect(100, 50, 200, 100);
  Frame({Move(10, 10, -5000, -5000)});
  EXPECT_EQ(driver.GetMouseState().x, 100);
  EXPECT_EQ(driver.GetMouseState().y, 50);
  Frame({Move(400, 400, 390, 390)});
  EXPECT_EQ(driver.GetMouseState().x, 299);
  EXPECT_EQ(driver.GetMouseState().y, 149);

  // Positions beyond any int still land on the far edge, not wrapped to the near one.
  Frame({Move(1e12f, -1e12f, 1e12f, -1e12f)});
  EXPECT_EQ(driver.GetMouseState().x, 299);
  EXPECT_EQ(driver.GetMouseState().y, 50);
}

TEST_F(Driven, MouseEventsCarryTheirState) {
  Calls calls = Frame({Move(10, 20, 10, 20), {}, Button(true, platform::kMouseRight, 5)});
  // The empty record is a key down of usage 0: no key, nothing.
  ASSERT_EQ(calls, (Calls{"move x", "move y", "right down"}));
  EXPECT_FLOAT_EQ(listener.mice[0].dx, 10 * EventInputDriver::kDefaultSensitivity);
  EXPECT_EQ(listener.mice[0].x, 10);
  EXPECT_EQ(listener.mice[0].y, 0) << "the x event is queued before y moves";
  EXPECT_EQ(listener.mice[2].right, 1);
  InputRecord wheel;
  wheel.kind = InputKind::MouseWheel;
  wheel.wheel = -2;
  Frame({wheel});
  EXPECT_EQ(listener.mice[0].wheel, -240);
}

TEST_F(Driven, KeysAndCharacters) {
  EXPECT_EQ(Frame({Key(true, kUsbA), Text("a"), Key(false, kUsbA)}),
            (Calls{"down 30 held", "char 97", "up 30 free"}));

  // Escape, Backspace, Tab, Enter and the key left of 1 give no character, even when
  // the platform sends text for them.
  for (int usage : {kUsbEscape, kUsbBackspace, kUsbTab, kUsbEnter, kUsbGrave}) {
    Calls calls = Frame({Key(true, usage), Text(usage == kUsbTab ? "\t" : "`")});
    ASSERT_EQ(calls.size(), 1u) << "usage " << usage;
    EXPECT_EQ(calls[0].rfind("down ", 0), 0u);
    Frame({Key(false, usage)});
  }
  // Auto-repeat is neither a key event nor a character: a held key types once.
  InputRecord repeat = Key(true, kUsbA);
  repeat.repeat = true;
  EXPECT_EQ(Frame({Key(true, kUsbA), Text("a"), repeat, Text("a"), repeat, Text("a")}),
            (Calls{"down 30 held", "char 97"}));
  // Text without a key of its own (an input method) still arrives, UTF-8 decoded.
  EXPECT_EQ(Frame({Key(false, kUsbA), Text("\xC3\xA9")}), (Calls{"up 30 free", "char 233"}));

  // A press lost past the frame's 64 records loses its character too.
  std::vector<InputRecord> many;
  for (std::size_t i = 0; i < EventInputDriver::kQueueSize; ++i) many.push_back(Key(i % 2 == 0, kUsbA));
  many.push_back(Key(true, kUsbA));
  many.push_back(Text("a"));
  Calls calls = Frame(many);
  EXPECT_EQ(calls.size(), EventInputDriver::kQueueSize);
  EXPECT_EQ(calls.back(), "up 30 free");
}

TEST_F(Driven, AtMost64RecordsPerDevicePerFrame) {
  std::vector<InputRecord> many;
  for (int i = 0; i < 50; ++i) {
    many.push_back(Key(true, kUsbA));
    many.push_back(Key(false, kUsbA));
    many.push_back(Move(float(i), 0, 1, 0));
  }
  Calls calls = Frame(many);
  std::size_t keys = 0, moves = 0;
  for (const std::string& c : calls) {
    keys += c.rfind("down", 0) == 0 || c.rfind("up", 0) == 0;
    moves += c == "move x";
  }
  EXPECT_EQ(keys, EventInputDriver::kQueueSize);
  EXPECT_EQ(moves, 50u);
}

TEST_F(Driven, NothingWhileNotAcquired) {
  driver.SetAcquired(false);
  EXPECT_TRUE(Frame({Key(true, kUsbA)}).empty());
  feed = {Key(true, kUsbA)};
  driver.SetAcquired(true);  // what waited is dropped
  EXPECT_TRUE(Frame({}).empty());
  driver.ToggleMouse();
  EXPECT_FALSE(driver.mouseEnabled());
  EXPECT_EQ(Frame({Move(5, 5, 5, 5), Key(true, kUsbA)}), (Calls{"down 30 held"}));
}

TEST_F(Driven, JoystickAxesButtonsAndOrder) {
  InputRecord axis;
  axis.kind = InputKind::JoystickAxis;
  axis.axis = 0;
  axis.value = 32767;
  InputRecord same = axis;
  InputRecord button;
  button.kind = InputKind::JoystickButtonDown;
  button.button = 12;
  InputRecord unmapped = button;
  unmapped.button = 9;
  // Keyboard first, then mouse, then joystick, whatever the arrival order.
  EXPECT_EQ(Frame({axis, same, button, unmapped, Move(1, 1, 1, 1), Key(true, kUsbA)}),
            (Calls{"down 30 held", "move x", "move y", "joy axis 0 1000", "joy down 0"}));
  EXPECT_EQ(driver.GetJoystickState().buttons[0], 1);

  struct Case {
    int raw, scaled;
  };
  for (Case c : {Case{0, 0}, {8000, 0}, {-8000, 0}, {16384, 333}, {32767, 1000}, {-32768, -1000}}) {
    EXPECT_EQ(EventInputDriver::ScaleAxis(c.raw), c.scaled) << c.raw;
  }
  const int map[32] = {4, 7, 5, 6, 9, 11, 8, 10, 13, -1, -1, 12, 0, 3, 1, 2};
  for (int b = 0; b < 32; ++b) EXPECT_EQ(EventInputDriver::MapJoystickButton(b), b < 16 ? map[b] : -1) << b;
}

InputRecord Pad(InputKind kind, int number, int value = 0) {
  InputRecord r;
  r.kind = kind;
  r.button = r.axis = number;
  r.value = value;
  return r;
}

TEST_F(Driven, AGameControllerMovesThePointerFasterTheLongerItIsHeldAndStandsForButtonsAndKeys) {
  double now = 0;
  driver.SetClock([&] { return now; });
  Frame({Move(0, 240, 0, 240), Pad(InputKind::ControllerAdded, 0)});
  // Inside the dead zone the pointer stays.
  now += 0.1;
  EXPECT_EQ(Frame({Pad(InputKind::ControllerAxis, platform::kPadLeftX, 6000)}), Calls{});
  // Full right: the starting speed, faster once held, never further than a tenth of a
  // second in one frame, and the edge holds it.
  now += 0.01;
  EXPECT_EQ(Frame({Pad(InputKind::ControllerAxis, platform::kPadLeftX, 32767)}), Calls{"move x"});
  const int first = driver.GetMouseState().x;
  EXPECT_EQ(first, static_cast<int>(EventInputDriver::kPadSpeed * 0.01f));
  for (int i = 0; i < 5; ++i) {
    now += 0.1;
    Frame({});
  }
  const int before = driver.GetMouseState().x;
  now += 0.01;
  Frame({});
  EXPECT_GE(driver.GetMouseState().x - before, 2 * first + 1) << "held half a second, faster";
  const int beforeLong = driver.GetMouseState().x;
  now += 5;
  Frame({});
  EXPECT_LE(driver.GetMouseState().x - beforeLong,
            EventInputDriver::kPadTopSpeed * EventInputDriver::kPadMaxStep);
  for (int i = 0; i < 20; ++i) {
    now += 0.1;
    Frame({});
  }
  EXPECT_EQ(driver.GetMouseState().x, 639);

  // The D-pad alone, up, after the stick let go.
  now += 0.1;
  Frame({Pad(InputKind::ControllerAxis, platform::kPadLeftX, 0),
         Pad(InputKind::ControllerButtonDown, platform::kPadUp)});
  const int y = driver.GetMouseState().y;
  EXPECT_LT(y, 240);
  now += 0.1;
  Frame({Pad(InputKind::ControllerButtonUp, platform::kPadUp)});
  now += 0.1;
  EXPECT_EQ(Frame({}), Calls{}) << "nothing held, nothing moves";

  // A and B are the buttons, Start is Escape and Back the period key; Y goes to the top
  // row and back.
  EXPECT_EQ(Frame({Pad(InputKind::ControllerButtonDown, platform::kPadA),
                   Pad(InputKind::ControllerButtonUp, platform::kPadA),
                   Pad(InputKind::ControllerButtonDown, platform::kPadB),
                   Pad(InputKind::ControllerButtonUp, platform::kPadB),
                   Pad(InputKind::ControllerButtonDown, platform::kPadStart),
                   Pad(InputKind::ControllerButtonUp, platform::kPadStart),
                   Pad(InputKind::ControllerButtonDown, platform::kPadBack),
                   Pad(InputKind::ControllerButtonUp, platform::kPadBack)}),
            (Calls{"down 1 held", "up 1 free", "down 52 held", "up 52 free", "left down", "left up",
                   "right down", "right up"}));
  Frame({Pad(InputKind::ControllerButtonDown, platform::kPadY)});
  EXPECT_EQ(driver.GetMouseState().y, 0) << "where the inventory opens";
  Frame({Pad(InputKind::ControllerButtonUp, platform::kPadY),
         Pad(InputKind::ControllerButtonDown, platform::kPadY)});
  EXPECT_EQ(driver.GetMouseState().y, y) << "and back";

  // Unplugged with A held: the button is let go, the stick forgotten.
  Frame({Pad(InputKind::ControllerButtonDown, platform::kPadA),
         Pad(InputKind::ControllerAxis, platform::kPadLeftY, 32767)});
  now += 0.1;
  EXPECT_EQ(Frame({Pad(InputKind::ControllerRemoved, 0)}), Calls{"left up"});
}

TEST_F(Driven, ListenersFocusAndSwapsDuringDispatch) {
  Recorder second;
  driver.AddListener(&second);
  Frame({Key(true, kUsbA)});
  EXPECT_EQ(listener.calls.size(), 1u);
  EXPECT_EQ(second.calls.size(), 1u);

  second.calls.clear();
  driver.SetFocusListener(&second);
  EXPECT_TRUE(second.HasFocus());
  Frame({Key(false, kUsbA)});
  EXPECT_TRUE(listener.calls.empty()) << "only the focus listener hears";
  EXPECT_EQ(second.calls.size(), 1u);
  driver.SetFocusListener(nullptr);
  EXPECT_FALSE(second.HasFocus());
  driver.RemoveListener(&second);

  // A listener that hands over to another on Tab, as the game does for the console.
  struct Handover : Recorder {
    InputDriver* driver;
    InputListener* next;
    void OnKeyDown(int code, const std::uint8_t* keys) override {
      Recorder::OnKeyDown(code, keys);
      if (code == kKeyTab) {
        driver->RemoveListener(this);
        driver->AddListener(next);
      }
    }
  } game;
  Recorder console;
  game.driver = &driver;
  game.next = &console;
  driver.RemoveListener(&listener);
  driver.AddListener(&game);
  feed = {Key(true, kUsbTab), Key(false, kUsbTab)};
  driver.Poll();
  driver.DispatchAll();
  EXPECT_EQ(game.calls.size(), 2u) << "the frame's events go on to the listener that was called";
  EXPECT_TRUE(console.calls.empty());
  ASSERT_EQ(driver.listeners().size(), 1u);
  EXPECT_EQ(driver.listeners()[0], &console);
}

TEST(ScanCodes, EveryKeyOfAFullKeyboard) {
  // The 104 keys of a full keyboard plus the ISO key: each has its own code.
  std::vector<int> usages;
  for (int u = 4; u <= 101; ++u) {
    if (u != 50) usages.push_back(u);  // ISO '#' shares the backslash position
  }
  for (int u = 224; u <= 231; ++u) usages.push_back(u);
  std::set<int> codes;
  for (int u : usages) {
    int code = ScanCodeFromUsbUsage(u);
    EXPECT_NE(code, 0) << "usage " << u << " has no code";
    codes.insert(code);
  }
  EXPECT_EQ(codes.size(), usages.size()) << "two keys share a code";

  struct Case {
    int usage, code;
  };
  for (Case c :
       {Case{41, 1}, {42, 14},   {43, 15},   {40, 28},    {224, 29}, {53, 41},   {44, 57},   {82, 200},
        {80, 203},   {79, 205},  {81, 208},  {20, 16},    {39, 11},  {68, 0x57}, {88, 0x9C}, {228, 0x9D},
        {230, 0xB8}, {84, 0xB5}, {70, 0xB7}, {100, 0x56}, {0, 0},    {-3, 0},    {600, 0}}) {
    EXPECT_EQ(ScanCodeFromUsbUsage(c.usage), c.code) << "usage " << c.usage;
  }
}

// The real path: records pushed into SDL's own queue and read back by the driver.
TEST(PlatformInput, PushedEventsReachTheListenerWithoutAJoystick) {
  EventInputDriver driver;
  ASSERT_TRUE(driver.Init(nullptr, true));
  EXPECT_FALSE(driver.hasJoystick()) << "no controller attached is no error";
  driver.SetMouseRect(0, 0, 640, 480);
  Recorder listener;
  driver.AddListener(&listener);
  driver.SetAcquired(true);
  ASSERT_TRUE(platform::PushInputRecord(Key(true, kUsbA)));
  ASSERT_TRUE(platform::PushInputRecord(Text("a")));
  ASSERT_TRUE(platform::PushInputRecord(Move(30, 40, 30, 40)));
  ASSERT_TRUE(platform::PushInputRecord(Button(true, platform::kMouseLeft, 0)));
  ASSERT_TRUE(platform::PushInputRecord(Button(true, platform::kMouseLeft, 0)));
  driver.Poll();
  driver.DispatchAll();
  EXPECT_EQ(listener.calls, (Calls{"down 30 held", "char 97", "move x", "move y", "left down", "left down"}));
  ASSERT_EQ(listener.mice.size(), 4u);
  EXPECT_EQ(listener.mice[2].x, 30);
  EXPECT_EQ(listener.mice[3].doubleClick, 1);
}

TEST(PlatformInput, ReplayFileIsInjectedWhenItsTimeComes) {
  qmtest::TestDirectory dir;
  {
    std::ofstream f("replay.txt");
    f << "# a click and a key\n0 move 320 200\n0 down left\n5 up left\n10 keydown Escape\n10 keyup 41\n";
  }
  ASSERT_TRUE(platform::LoadInputReplay("replay.txt"));
  EXPECT_EQ(platform::PendingReplayEvents(), 5u);
  EventInputDriver driver;
  ASSERT_TRUE(driver.Init(nullptr, true));
  driver.SetMouseRect(0, 0, 640, 480);
  Recorder listener;
  driver.AddListener(&listener);
  driver.SetAcquired(true);
  // Each call with the time its poll ended, from before the first poll: on a busy machine
  // an event may come any number of polls late, but never before its time.
  struct Seen {
    std::string call;
    double polledByMs;
  };
  std::vector<Seen> seen;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  while ((platform::PendingReplayEvents() > 0 || listener.calls.size() < 6) &&
         Clock::now() - start < std::chrono::seconds(30)) {
    driver.Poll();
    driver.DispatchAll();
    const double polledByMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    for (std::size_t i = seen.size(); i < listener.calls.size(); ++i)
      seen.push_back({listener.calls[i], polledByMs});
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Mouse and keyboard are queued apart, so only each device's own order is fixed.
  struct Due {
    const char* call;
    int atMs;
  };
  auto expectInOrder = [&seen, &listener](const std::string& device, const std::vector<Due>& due) {
    std::vector<Seen> got;
    for (const Seen& s : seen) {
      const bool isMouse = s.call.rfind("move", 0) == 0 || s.call.rfind("left", 0) == 0;
      if (isMouse == (device == "mouse")) got.push_back(s);
    }
    ASSERT_EQ(got.size(), due.size()) << device << ": " << testing::PrintToString(listener.calls);
    for (std::size_t i = 0; i < due.size(); ++i) {
      EXPECT_EQ(got[i].call, due[i].call) << device;
      // The replay's clock counts whole milliseconds: allow for its rounding.
      EXPECT_GE(got[i].polledByMs + 2, due[i].atMs) << got[i].call << " came early";
    }
  };
  expectInOrder("mouse", {{"move x", 0}, {"move y", 0}, {"left down", 0}, {"left up", 5}});
  expectInOrder("keyboard", {{"down 1 held", 10}, {"up 1 free", 10}});
  EXPECT_EQ(driver.GetMouseState().x, 320);

  std::ofstream("bad.txt") << "0 jump 3\n";
  EXPECT_FALSE(platform::LoadInputReplay("bad.txt"));
  std::ofstream("backwards.txt") << "10 down left\n5 up left\n";
  EXPECT_FALSE(platform::LoadInputReplay("backwards.txt"));
}

// A frame that runs long (a loaded machine) still sees the replay's moments one poll
// at a time, so a key that swaps the listeners is handled before the next moment.
TEST(PlatformInput, ALatePollTakesOneMomentOfTheReplay) {
  qmtest::TestDirectory dir;
  std::ofstream("moments.replay") << "0 keydown Tab\n100 keyup Tab\n110 keydown Return\n200 text x\n";
  ASSERT_TRUE(platform::LoadInputReplay("moments.replay"));
  EventInputDriver driver;
  ASSERT_TRUE(driver.Init(nullptr, true));
  Recorder listener;
  driver.AddListener(&listener);
  driver.SetAcquired(true);
  auto poll = [&driver, &listener] {
    listener.calls.clear();
    driver.Poll();
    driver.DispatchAll();
    return listener.calls;
  };
  using Calls = std::vector<std::string>;
  EXPECT_EQ(poll(), (Calls{"down 15 held"}));
  // A long frame: every later event is due by the next poll.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(poll(), (Calls{"up 15 free", "down 28 held"}));
  EXPECT_EQ(poll(), (Calls{"char 120"}));
  EXPECT_EQ(platform::PendingReplayEvents(), 0u);
}

// A typed text is the rest of its line, so lines with spaces can be replayed.
TEST(PlatformInput, ReplayedTextKeepsItsInnerSpaces) {
  qmtest::TestDirectory dir;
  std::ofstream("text.replay") << "0 text a b  # then a comment\n";
  ASSERT_TRUE(platform::LoadInputReplay("text.replay"));
  EventInputDriver driver;
  ASSERT_TRUE(driver.Init(nullptr, true));
  Recorder listener;
  driver.AddListener(&listener);
  driver.SetAcquired(true);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (listener.calls.size() < 3 && std::chrono::steady_clock::now() < deadline) {
    driver.Poll();
    driver.DispatchAll();
  }
  EXPECT_EQ(listener.calls, (std::vector<std::string>{"char 97", "char 32", "char 98"}));

  for (const char* bad : {"0 text\n", "0 text   \n", "0 text 0123456789 0123456789 0123456789 01\n"}) {
    std::ofstream("bad.replay") << bad;
    EXPECT_FALSE(platform::LoadInputReplay("bad.replay")) << bad;
  }
}

// Scaled full screen: window coordinates map back into the 640 x 480 frame.
TEST(PlatformInput, FullScreenPositionsMapIntoTheFrame) {
  platform::WindowConfig config;
  config.fullscreen = true;
  auto window = platform::Window::Create(config);
  if (!window) GTEST_SKIP() << "no video";
  platform::Viewport v = window->FrameViewport();
  float cx = float(v.x) + float(v.width) / 2, cy = float(v.y) + float(v.height) / 2;
  std::vector<InputRecord> feed;
  EventInputDriver driver([&](std::vector<InputRecord>* out) {
    out->insert(out->end(), feed.begin(), feed.end());
    feed.clear();
  });
  ASSERT_TRUE(driver.Init(window.get(), true));
  driver.SetMouseRect(0, 0, 640, 480);
  driver.SetAcquired(true);
  feed = {Move(cx, cy, cx, cy)};
  driver.Poll();
  EXPECT_NEAR(driver.GetMouseState().x, 320, 1);
  EXPECT_NEAR(driver.GetMouseState().y, 240, 1);
}

}  // namespace
