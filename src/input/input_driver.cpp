#include "input/input_driver.h"

#include <algorithm>

namespace {
constexpr std::size_t kListenerRoom = 5;
}

bool InputDriver::Init(platform::Window*, bool) {
  listeners_.reserve(kListenerRoom);
  return true;
}

void InputDriver::RemoveListener(InputListener* listener) {
  auto it = std::find(listeners_.begin(), listeners_.end(), listener);
  if (it != listeners_.end()) listeners_.erase(it);
}

void InputDriver::SetFocusListener(InputListener* listener) {
  if (focus_) focus_->SetFocus(false);
  focus_ = listener;
  if (focus_) focus_->SetFocus(true);
}

void InputDriver::DispatchAll() {
  InputListener* focus = focus_;
  if (focus) {
    if (std::find(listeners_.begin(), listeners_.end(), focus) != listeners_.end()) Dispatch(focus);
    return;
  }
  // A listener may add or remove listeners while it is called (the console swap): walk
  // a copy, and stop once a focus listener appears.
  std::vector<InputListener*> walk = listeners_;
  for (InputListener* l : walk) {
    if (focus_ != focus) break;
    if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) continue;
    Dispatch(l);
  }
}
