// The interface through which input reaches the game and the console. Every operation
// has an empty default; a listener overrides what it needs. Keys are DirectInput scan
// codes (1 Escape, 14 Backspace, 15 Tab, 28 Enter, 41 the key left of 1, 57 Space,
// 200 Up, 203 Left, 205 Right, 208 Down).
#pragma once

#include <cstdint>

// The mouse as it was right after the event it comes with.
struct MouseState {
  float dx = 0;  // movement of this event x sensitivity
  float dy = 0;
  std::int32_t wheel = 0;  // movement of the last wheel event
  std::int32_t x = 0;      // in frame pixels, clamped to the mouse rectangle
  std::int32_t y = 0;
  std::uint8_t left = 0;
  std::uint8_t right = 0;
  std::uint8_t middle = 0;
  std::uint8_t doubleClick = 0;  // the last left press was a double click
};

struct JoystickState {
  std::uint8_t buttons[16] = {};      // logical buttons, 1 while down
  float x = 0, y = 0, z = 0, rz = 0;  // -1.0 .. 1.0
};

class InputListener {
 public:
  virtual ~InputListener() = default;
  virtual void Reserved0() {}
  virtual void OnKeyDown(int scanCode, const std::uint8_t* keyState) { (void)scanCode, (void)keyState; }
  virtual void OnKeyUp(int scanCode, const std::uint8_t* keyState) { (void)scanCode, (void)keyState; }
  // One character, a whole code point (wchar_t holds any here).
  virtual void OnChar(wchar_t c) { (void)c; }
  virtual void OnLeftButtonDown(const MouseState& m) { (void)m; }
  virtual void OnLeftButtonUp(const MouseState& m) { (void)m; }
  virtual void OnRightButtonDown(const MouseState& m) { (void)m; }
  virtual void OnRightButtonUp(const MouseState& m) { (void)m; }
  virtual void OnMiddleButtonDown(const MouseState& m) { (void)m; }
  virtual void OnMiddleButtonUp(const MouseState& m) { (void)m; }
  virtual void OnMouseWheel(const MouseState& m) { (void)m; }
  virtual void OnMouseMoveX(const MouseState& m) { (void)m; }
  virtual void OnMouseMoveY(const MouseState& m) { (void)m; }
  virtual void OnJoystickButtonDown(int button, const JoystickState& j) { (void)button, (void)j; }
  virtual void OnJoystickButtonUp(int button, const JoystickState& j) { (void)button, (void)j; }
  // Axis 0 x, 1 y, 2 z, 3 rz.
  virtual void OnJoystickAxis(int axis, const JoystickState& j) { (void)axis, (void)j; }
  virtual void SetFocus(bool focus) { focus_ = focus; }
  virtual bool HasFocus() const { return focus_; }
  virtual void Reserved1() {}

 private:
  bool focus_ = false;
};

// DirectInput scan codes the system reacts to.
inline constexpr int kKeyEscape = 1;
inline constexpr int kKeyBackspace = 14;
inline constexpr int kKeyTab = 15;
inline constexpr int kKeyF5 = 0x3F;
inline constexpr int kKeyF9 = 0x43;
inline constexpr int kKeyEnter = 28;
inline constexpr int kKeyLeftCtrl = 29;
inline constexpr int kKeyGrave = 41;
inline constexpr int kKeyH = 35;
inline constexpr int kKeyPeriod = 52;
inline constexpr int kKeyLeftAlt = 56;
inline constexpr int kKeySpace = 57;
inline constexpr int kKeyRightAlt = 184;
inline constexpr int kKeyUp = 200;
inline constexpr int kKeyLeft = 203;
inline constexpr int kKeyRight = 205;
inline constexpr int kKeyDown = 208;
