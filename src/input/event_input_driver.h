// The input driver on the platform's input records (SDL underneath): keys through the
// scan-code table, text as OnChar after its key's OnKeyDown, the mouse kept in the
// 640 x 480 frame and clamped to the mouse rectangle, the first joystick with its axes
// scaled to -1.0..1.0 outside a quarter-range dead zone and its buttons remapped.
// At most kQueueSize records per device per frame; the rest of a frame's are lost.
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
  static constexpr int kDoubleClickSlop = 1;  // pixels, each axis
  static constexpr int kWheelDelta = 120;     // per notch

  // By default records come from the platform's event queue; tests may feed their own.
  explicit EventInputDriver(RecordSource source = {});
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
};
