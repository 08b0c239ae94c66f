// The input driver: reads keyboard, mouse and the first joystick once per frame (Poll)
// and delivers what it read to its listeners (DispatchAll), in the order keyboard,
// mouse, joystick. With a focus listener only that one hears the events.
#pragma once

#include <cstdint>
#include <vector>

#include "input/input_listener.h"

namespace platform {
class Window;
}

class InputDriver {
 public:
  InputDriver() = default;
  virtual ~InputDriver() = default;
  InputDriver(const InputDriver&) = delete;
  InputDriver& operator=(const InputDriver&) = delete;

  virtual bool Init(platform::Window* window, bool exclusiveMouse);
  virtual void Poll() = 0;
  virtual JoystickState GetJoystickState() const = 0;
  virtual bool IsAvailable() const { return true; }
  virtual void SetAcquired(bool acquired) { (void)acquired; }
  virtual void ToggleMouse() {}
  virtual void SetMouseSensitivity(float sensitivity) { (void)sensitivity; }
  // right = left + width, bottom = top + height.
  virtual void SetMouseRect(int left, int top, int width, int height) {
    (void)left, (void)top, (void)width, (void)height;
  }
  virtual MouseState GetMouseState() const { return {}; }
  virtual void Dispatch(InputListener* listener) = 0;

  void AddListener(InputListener* listener) { listeners_.push_back(listener); }
  void RemoveListener(InputListener* listener);  // its first occurrence
  void SetFocusListener(InputListener* listener);
  InputListener* focusListener() const { return focus_; }
  const std::vector<InputListener*>& listeners() const { return listeners_; }
  void DispatchAll();

 private:
  std::vector<InputListener*> listeners_;
  InputListener* focus_ = nullptr;
};
