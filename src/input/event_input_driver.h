// The input driver on the platform's input records (SDL underneath): keys through the
// scan-code table, text as OnChar after its key's OnKeyDown, the mouse kept in the
// 640 x 480 frame and clamped to the mouse rectangle, the first joystick with its axes
// scaled to -1.0..1.0 outside a quarter-range dead zone and its buttons remapped.
// At most kQueueSize records per device per frame; the rest of a frame's are lost.
//
// A game controller stands in for the mouse and two keys: its left stick and D-pad move
// the pointer (past a dead zone, faster the longer they are held), A is the left button,
// B the right one, Y takes the pointer to the top row (where the inventory opens) and
// back, Start is Escape and Back the period key. Without one nothing changes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "input/input_driver.h"
#include "platform/input_events.h"

class EventInputDriver : public InputDriver {
 public:
  using RecordSource = std::function<void(std::vector<platform::InputRecord>*)>;

  static constexpr std::size_t kQueueSize = 64;
  static constexpr float kDefaultSensitivity = 0.2f;
  static constexpr std::uint32_t kDoubleClickMs = 500;
  static constexpr int kDoubleClickSlop = 1;   // pixels, each axis
  static constexpr int kWheelDelta = 120;      // per notch
  static constexpr float kPadDeadZone = 0.2f;  // of the stick's half range
  static constexpr float kPadSpeed = 240.0f;   // pixels per second, as the stick starts
  static constexpr float kPadTopSpeed = 960.0f;
  static constexpr float kPadRampSeconds = 1.0f;  // held this long, the top speed
  static constexpr float kPadMaxStep = 0.1f;      // seconds; a longer frame moves no further

  // By default records come from the platform's event queue; tests may feed their own.
  explicit EventInputDriver(RecordSource source = {});
  // Seconds on a steady clock, for the controller's pointer; tests may set their own.
  void SetClock(std::function<double()> clock) { clock_ = std::move(clock); }
  ~EventInputDriver() override;

  bool Init(platform::Window* window, bool exclusiveMouse) override;
  void Poll() override;
  JoystickState GetJoystickState() const override { return joystick_; }
  void SetAcquired(bool acquired) override;
  void ToggleMouse() override;
  void SetMouseSensitivity(float sensitivity) override { sensitivity_ = sensitivity; }
  void SetMouseRect(int left, int top, int width, int height) override;
  MouseState GetMouseState() const override { return mouse_; }
  void Dispatch(InputListener* listener) override;

  bool acquired() const { return acquired_; }
  bool mouseEnabled() const { return mouseEnabled_; }
  bool hasJoystick() const { return hasJoystick_; }
  const std::uint8_t* keyState() const { return keys_.data(); }

  // Logical joystick button for a device button, -1 when it is not mapped.
  static int MapJoystickButton(int button);
  // A raw axis value (-32768..32767) in the -1000..1000 range, dead zone applied.
  static int ScaleAxis(int raw);

 private:
  enum class MouseEvent : std::uint8_t { MoveX, MoveY, Wheel, Left, Right, Middle, Ignored };
  enum class JoystickEvent : std::uint8_t { ButtonDown, ButtonUp, Axis };

  struct KeyEntry {
    int code = 0;  // 0 for a character without a key of its own
    bool pressed = false;
    bool textTaken = false;
    std::vector<wchar_t> chars;
  };
  struct MouseEntry {
    MouseEvent kind;
    MouseState state;
  };
  struct JoystickEntry {
    JoystickEvent kind;
    int number;  // logical button or axis
    JoystickState state;
  };

  void HandleKey(const platform::InputRecord& r);
  void HandleText(const platform::InputRecord& r);
  void HandleMouse(const platform::InputRecord& r);
  void HandleJoystick(const platform::InputRecord& r);
  void HandleController(const platform::InputRecord& r);
  // The pointer moved by the stick and the D-pad for the time since the last poll.
  void MovePointerWithPad();
  void PushMouse(MouseEvent kind);
  void ToFrame(float wx, float wy, float* fx, float* fy) const;

  RecordSource source_;
  platform::Window* window_ = nullptr;
  bool initialised_ = false;
  bool acquired_ = false;
  bool mouseEnabled_ = false;
  bool hasJoystick_ = false;
  float sensitivity_ = kDefaultSensitivity;
  int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;

  std::array<std::uint8_t, 256> keys_{};
  MouseState mouse_;
  JoystickState joystick_;
  std::array<int, 4> axisValues_{};

  bool havePress_ = false;
  std::uint32_t lastPressMs_ = 0;
  int lastPressX_ = 0, lastPressY_ = 0;
  bool otherButtonPressed_ = false;

  std::vector<platform::InputRecord> records_;
  std::vector<KeyEntry> keyQueue_;
  std::size_t keyRecords_ = 0;
  // The next text belongs to a key press that is not delivered (an auto-repeat, or a
  // press past the frame's limit): it gives no character either.
  bool dropNextText_ = false;
  std::vector<MouseEntry> mouseQueue_;
  std::vector<JoystickEntry> joystickQueue_;

  std::function<double()> clock_;
  double lastPollSeconds_ = -1;
  float padStick_[2] = {};      // left stick, -1..1
  bool padDirections_[4] = {};  // D-pad up, down, left, right
  float padHeld_ = 0;           // seconds the pointer has been moving
  float padRemainder_[2] = {};  // the part of a pixel not moved yet
  int padReturnY_ = -1;         // where Y takes the pointer back to
};
