/*
 * Turns platform input records into key, mouse and joystick events for a listener. Poll empties
 * the queues, takes new records from source_ or the platform and routes each to a Handle method;
 * Dispatch then replays the queues, keys first, then mouse, then joystick. Mouse and joystick
 * entries carry the state as it was when they were queued, so the listener sees each step rather
 * than the final state. Controller buttons are rewritten as mouse or key records, while its stick
 * and directions move the pointer at the end of Poll.
 */
#include "input/event_input_driver.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "input/scan_codes.h"
#include "platform/system.h"
#include "platform/window.h"

namespace {

// Device button -> logical button; -1 where there is none.
constexpr int kJoystickButtons[32] = {4,  7,  5,  6,  9,  11, 8,  10, 13, -1, -1, 12, 0,  3,  1,  2,
                                      -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

constexpr int kAxisRange = 1000;
constexpr float kDeadZone = 0.25f;  // of the half range
constexpr float kAxisUnit = 0.001f;

// Keys whose press never gives a character.
bool GivesNoChar(int code) {
  return code == kKeyEscape || code == kKeyBackspace || code == kKeyTab || code == kKeyEnter ||
         code == kKeyGrave;
}

// Code points of UTF-8 text; malformed bytes are skipped.
std::vector<wchar_t> DecodeUtf8(const char* s) {
  std::vector<wchar_t> out;
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  while (*p) {
    unsigned c = *p;
    // The lead byte tells how many continuation bytes follow: 0x41 gives 0, 0xC3 gives 1, 0xE2
    // gives 2. A stray continuation byte such as 0x82 gives -1.
    int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0) {
      ++p;
      continue;
    }
    // Keeps the lead byte's payload bits: the mask is 0x1F, 0x0F or 0x07 for one, two or three
    // extra bytes. E2 82 AC grows from 0x2 to 0x82 to 0x20AC.
    std::uint32_t cp = extra == 0 ? c : (c & (0x3Fu >> extra));
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      // The closing NUL fails this test too, so a sequence cut off by the end of the string is not
      // read past it.
      if ((p[k] & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (p[k] & 0x3F);
    }
    if (!ok) {
      // Only the lead byte is skipped, so a good character right after a broken sequence is still
      // decoded.
      ++p;
      continue;
    }
    p += extra + 1;
    out.push_back(static_cast<wchar_t>(cp));
  }
  return out;
}

// A frame coordinate as a pixel in [low, high - 1], clamped before the conversion so no
// position, however far off, overflows an int.
int ClampToRange(float v, int low, int high) {
  // For an empty range high - 1 lies below low, and the result is then low.
  double hi = std::max(low, high - 1);
  double p = std::floor(static_cast<double>(v));
  if (!(p >= low)) return low;  // NaN too
  return p > hi ? static_cast<int>(hi) : static_cast<int>(p);
}

}  // namespace

EventInputDriver::EventInputDriver(RecordSource source)
    : source_(std::move(source)), clock_([] {
        return static_cast<double>(platform::MonotonicTicks()) /
               static_cast<double>(platform::MonotonicFrequency());
      }) {}

EventInputDriver::~EventInputDriver() {
  // The capture is held only while the devices are acquired and the mouse is enabled, so only then
  // is there one to give back.
  if (window_ && acquired_ && mouseEnabled_) window_->SetPointerCaptured(false);
  if (hasJoystick_) platform::CloseJoystick();
}

bool EventInputDriver::Init(platform::Window* window, bool exclusiveMouse) {
  (void)exclusiveMouse;  // the pointer is always the game's while acquired
  InputDriver::Init(window, exclusiveMouse);
  // A record source replaces the platform's events, which are then not started.
  if (!source_ && !platform::InitInputEvents()) return false;
  window_ = window;
  mouseEnabled_ = true;
  // With a source no joystick is opened and this stays false; Poll therefore also tests source_
  // before it drops joystick records.
  hasJoystick_ = !source_ && platform::OpenFirstJoystick();
  initialised_ = true;
  keyQueue_.reserve(kQueueSize);
  mouseQueue_.reserve(kQueueSize);
  joystickQueue_.reserve(kQueueSize);
  return true;
}

int EventInputDriver::MapJoystickButton(int button) {
  if (button < 0 || button >= 32) return -1;
  return kJoystickButtons[button];
}

// Output starts from 0 at the edge of the dead zone, so leaving it causes no jump. Raw 16384 is
// about 0.5, and (0.5 - 0.25) / 0.75 * 1000 rounds to 333; raw -32768 is clamped to -1 and gives
// -1000.
int EventInputDriver::ScaleAxis(int raw) {
  float n = std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
  float magnitude = std::fabs(n);
  if (magnitude < kDeadZone) return 0;
  float scaled = (magnitude - kDeadZone) / (1.0f - kDeadZone) * kAxisRange;
  int value = static_cast<int>(std::lround(scaled));
  return n < 0 ? -value : value;
}

// right_ and bottom_ lie one past the last pixel: left 0 and width 640 let x run from 0 to 639.
void EventInputDriver::SetMouseRect(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  right_ = left + width;
  bottom_ = top + height;
}

void EventInputDriver::SetAcquired(bool acquired) {
  // Acquiring twice must not throw away records that are waiting for the next Poll.
  if (acquired == acquired_) return;
  acquired_ = acquired;
  if (acquired) {
    // What came in while the devices were not ours is not delivered.
    records_.clear();
    if (source_) {
      source_(&records_);
    } else {
      platform::DiscardInputRecords();
    }
    records_.clear();
    // The pointer may have come in unseen: the drawn cursor starts where it is, not at
    // the top-left corner.
    platform::InputRecord at;
    at.kind = platform::InputKind::MouseMove;
    // The move entries queued here are lost if Poll runs before Dispatch, but mouse_ keeps the
    // position.
    if (window_ && mouseEnabled_ && window_->PointerPosition(&at.x, &at.y)) HandleMouse(at);
  }
  if (window_ && mouseEnabled_) window_->SetPointerCaptured(acquired);
}

void EventInputDriver::ToggleMouse() {
  mouseEnabled_ = !mouseEnabled_;
  // While the devices are not acquired only the flag changes; SetAcquired applies it to the window
  // later.
  if (window_ && acquired_) window_->SetPointerCaptured(mouseEnabled_);
}

void EventInputDriver::ToFrame(float wx, float wy, float* fx, float* fy) const {
  if (window_) {
    window_->WindowToFrame(wx, wy, fx, fy);
  } else {
    *fx = wx;
    *fy = wy;
  }
}

void EventInputDriver::Poll() {
  keyQueue_.clear();
  keyRecords_ = 0;
  dropNextText_ = false;
  mouseQueue_.clear();
  joystickQueue_.clear();
  records_.clear();
  // Records are taken even while the devices are not acquired, and dropped just below, so they do
  // not pile up.
  if (source_) {
    source_(&records_);
  } else if (initialised_) {
    platform::TakeInputRecords(&records_);
  }
  if (!acquired_) {
    records_.clear();
    return;
  }
  // Record order matters: HandleText attaches a text to the key press queued just before it.
  for (const platform::InputRecord& r : records_) {
    switch (r.kind) {
      case platform::InputKind::KeyDown:
      case platform::InputKind::KeyUp:
        HandleKey(r);
        break;
      case platform::InputKind::Text:
        HandleText(r);
        break;
      case platform::InputKind::MouseMove:
      case platform::InputKind::MouseButtonDown:
      case platform::InputKind::MouseButtonUp:
      case platform::InputKind::MouseWheel:
        if (mouseEnabled_) HandleMouse(r);
        break;
      case platform::InputKind::JoystickAxis:
      case platform::InputKind::JoystickButtonDown:
      case platform::InputKind::JoystickButtonUp:
        if (hasJoystick_ || source_) HandleJoystick(r);
        break;
      case platform::InputKind::ControllerAxis:
      case platform::InputKind::ControllerButtonDown:
      case platform::InputKind::ControllerButtonUp:
      case platform::InputKind::ControllerAdded:
      case platform::InputKind::ControllerRemoved:
        HandleController(r);
        break;
    }
  }
  records_.clear();
  // Called on each acquired Poll, not per record, because a stick held still moves the pointer
  // without sending new records.
  MovePointerWithPad();
}

void EventInputDriver::HandleController(const platform::InputRecord& r) {
  using platform::InputKind;
  if (r.kind == InputKind::ControllerAdded || r.kind == InputKind::ControllerRemoved) {
    // A new controller starts at rest; one that went lets go of what it held.
    padStick_[0] = padStick_[1] = 0;
    for (bool& d : padDirections_) d = false;
    padHeld_ = 0;
    if (r.kind == InputKind::ControllerRemoved && mouseEnabled_) {
      platform::InputRecord release{};
      release.kind = InputKind::MouseButtonUp;
      release.timeMs = r.timeMs;
      for (int button : {platform::kMouseLeft, platform::kMouseRight}) {
        const bool down = button == platform::kMouseLeft ? mouse_.left : mouse_.right;
        release.button = button;
        // The release goes through HandleMouse so that mouse_ changes and the listener is told; a
        // button that is not down gets none.
        if (down) HandleMouse(release);
      }
    }
    return;
  }
  if (r.kind == InputKind::ControllerAxis) {
    // Only stores the tilt. The axis constant is the index, and MovePointerWithPad reads 0 as x
    // and 1 as y.
    if (r.axis == platform::kPadLeftX || r.axis == platform::kPadLeftY)
      padStick_[r.axis] = std::clamp(static_cast<float>(r.value) / 32767.0f, -1.0f, 1.0f);
    return;
  }
  const bool down = r.kind == InputKind::ControllerButtonDown;
  platform::InputRecord as{};
  as.timeMs = r.timeMs;
  switch (r.button) {
    case platform::kPadA:
    case platform::kPadB:
      if (!mouseEnabled_) return;
      as.kind = down ? InputKind::MouseButtonDown : InputKind::MouseButtonUp;
      as.button = r.button == platform::kPadA ? platform::kMouseLeft : platform::kMouseRight;
      // Passing through HandleMouse gives these buttons the same held state and double-click rules
      // as the mouse's own.
      HandleMouse(as);
      return;
    case platform::kPadStart:
    case platform::kPadBack:
      // USB usages of Escape and the period key.
      as.kind = down ? InputKind::KeyDown : InputKind::KeyUp;
      as.scancode = r.button == platform::kPadStart ? 41 : 55;
      HandleKey(as);
      return;
    case platform::kPadY: {
      if (!down || !mouseEnabled_ || mouseQueue_.size() >= kQueueSize) return;
      // Jumps between the top edge and the height the pointer came from; a negative padReturnY_
      // means none is remembered. From y 300 with top_ 0, one press goes to 0 and remembers 300,
      // and the next goes back to 300. The remembered height is clamped because the rectangle may
      // have changed since.
      const int y = std::clamp(padReturnY_ >= 0 ? padReturnY_ : top_, top_, std::max(top_, bottom_ - 1));
      padReturnY_ = padReturnY_ >= 0 ? -1 : mouse_.y;
      mouse_.dy = static_cast<float>(y - mouse_.y) * sensitivity_;
      mouse_.y = y;
      PushMouse(MouseEvent::MoveY);
      return;
    }
    case platform::kPadUp:
    case platform::kPadDown:
    case platform::kPadLeft:
    case platform::kPadRight:
      // Indexed from kPadUp; MovePointerWithPad takes 0 and 1 as up and down, 2 and 3 as left and
      // right.
      padDirections_[r.button - platform::kPadUp] = down;
      return;
    default:
      return;
  }
}

void EventInputDriver::MovePointerWithPad() {
  const double now = clock_ ? clock_() : 0.0;
  // The first call has no earlier time and moves nothing. Later steps are capped at kPadMaxStep,
  // so a long gap between polls does not fling the pointer.
  const float dt =
      lastPollSeconds_ < 0 ? 0.0f : std::clamp(static_cast<float>(now - lastPollSeconds_), 0.0f, kPadMaxStep);
  lastPollSeconds_ = now;
  // The stick past its dead zone, on a curve that gives fine steps near the centre.
  float x = 0, y = 0;
  const float tilt = std::hypot(padStick_[0], padStick_[1]);
  if (tilt > kPadDeadZone) {
    // Runs from 0 at the edge of the dead zone to 1. The cap matters on diagonals, where the tilt
    // can reach about 1.41. Squaring it means that halfway gives a quarter of the speed.
    const float past = std::min((tilt - kPadDeadZone) / (1.0f - kPadDeadZone), 1.0f);
    x = padStick_[0] / tilt * past * past;
    y = padStick_[1] / tilt * past * past;
  }
  x += static_cast<float>(padDirections_[3]) - static_cast<float>(padDirections_[2]);
  y += static_cast<float>(padDirections_[1]) - static_cast<float>(padDirections_[0]);
  const float length = std::hypot(x, y);
  // At rest the speed ramp and the leftover fraction start over, so the next push begins slowly
  // again.
  if (length == 0 || !mouseEnabled_) {
    padHeld_ = 0;
    padRemainder_[0] = padRemainder_[1] = 0;
    return;
  }
  // Keeps diagonals, or stick and direction together, from going faster: right plus down is (1,
  // 1), length 1.41, and becomes about 0.71 on each axis. A slight tilt stays below 1 and keeps
  // its slower speed.
  if (length > 1) {
    x /= length;
    y /= length;
  }
  // Rises in a straight line from kPadSpeed to kPadTopSpeed while a direction is held, reaching
  // the top after kPadRampSeconds.
  const float speed = kPadSpeed + (kPadTopSpeed - kPadSpeed) * std::min(padHeld_ / kPadRampSeconds, 1.0f);
  padHeld_ += dt;
  const float move[2] = {x * speed * dt + padRemainder_[0], y * speed * dt + padRemainder_[1]};
  // Only whole pixels move, and the fraction is carried to the next poll. At 0.4 pixels a poll the
  // sums are 0.4, 0.8 and 1.2, so the third poll moves one pixel and keeps 0.2.
  const int step[2] = {static_cast<int>(move[0]), static_cast<int>(move[1])};
  padRemainder_[0] = move[0] - static_cast<float>(step[0]);
  padRemainder_[1] = move[1] - static_cast<float>(step[1]);
  const int newX = std::clamp(mouse_.x + step[0], left_, std::max(left_, right_ - 1));
  const int newY = std::clamp(mouse_.y + step[1], top_, std::max(top_, bottom_ - 1));
  // Compared after clamping, so pushing against the edge queues no event.
  if (newX != mouse_.x) {
    mouse_.dx = static_cast<float>(newX - mouse_.x) * sensitivity_;
    mouse_.x = newX;
    PushMouse(MouseEvent::MoveX);
  }
  if (newY != mouse_.y) {
    mouse_.dy = static_cast<float>(newY - mouse_.y) * sensitivity_;
    mouse_.y = newY;
    PushMouse(MouseEvent::MoveY);
  }
}

void EventInputDriver::HandleKey(const platform::InputRecord& r) {
  bool press = r.kind == platform::InputKind::KeyDown;
  dropNextText_ = false;
  // Auto-repeat is the platform's; the device reports changes of state only, and a
  // character comes only with a press that is delivered.
  if (r.repeat) {
    dropNextText_ = press;
    return;
  }
  int code = ScanCodeFromUsbUsage(r.scancode);
  if (code == 0) return;
  // Counts key records alone, so character-only entries in keyQueue_ do not use up the room for
  // presses and releases.
  if (keyRecords_ >= kQueueSize) {
    // The press is lost, so the text that follows it must be dropped too, or it would arrive
    // without its key.
    dropNextText_ = press;
    return;
  }
  ++keyRecords_;
  KeyEntry e;
  e.code = code;
  e.pressed = press;
  keyQueue_.push_back(std::move(e));
}

void EventInputDriver::HandleText(const platform::InputRecord& r) {
  if (dropNextText_) {
    dropNextText_ = false;
    return;
  }
  std::vector<wchar_t> chars = DecodeUtf8(r.text);
  if (chars.empty()) return;
  // The text belongs to the press just before it.
  if (!keyQueue_.empty() && keyQueue_.back().pressed && keyQueue_.back().code != 0 &&
      !keyQueue_.back().textTaken) {
    KeyEntry& press = keyQueue_.back();
    // A press takes one text record, even when its characters are discarded; a further one becomes
    // an entry of its own.
    press.textTaken = true;
    if (!GivesNoChar(press.code)) press.chars = std::move(chars);
    return;
  }
  // Text with no key of its own (an input method): characters alone.
  if (keyQueue_.size() >= kQueueSize) return;
  KeyEntry e;
  e.chars = std::move(chars);
  e.textTaken = true;
  keyQueue_.push_back(std::move(e));
}

void EventInputDriver::PushMouse(MouseEvent kind) {
  if (mouseQueue_.size() >= kQueueSize) return;
  mouseQueue_.push_back({kind, mouse_});
}

void EventInputDriver::HandleMouse(const platform::InputRecord& r) {
  if (mouseQueue_.size() >= kQueueSize) return;
  switch (r.kind) {
    case platform::InputKind::MouseMove: {
      float fx, fy, px, py;
      ToFrame(r.x, r.y, &fx, &fy);
      // The earlier point is converted as well, so the movement is measured in frame units like
      // the position.
      ToFrame(r.x - r.dx, r.y - r.dy, &px, &py);
      float deltaX = fx - px, deltaY = fy - py;
      // The pointer's own position, so the drawn cursor stays where the system's is.
      int x = ClampToRange(fx, left_, right_);
      int y = ClampToRange(fy, top_, bottom_);
      // Movement is reported even when the clamped position stays put, so at the edge dx can be
      // non-zero while x does not change.
      if (deltaX != 0 || x != mouse_.x) {
        mouse_.x = x;
        mouse_.dx = deltaX * sensitivity_;
        PushMouse(MouseEvent::MoveX);
      }
      if (deltaY != 0 || y != mouse_.y) {
        mouse_.y = y;
        mouse_.dy = deltaY * sensitivity_;
        PushMouse(MouseEvent::MoveY);
      }
      break;
    }
    case platform::InputKind::MouseWheel:
      mouse_.wheel = r.wheel * kWheelDelta;
      PushMouse(MouseEvent::Wheel);
      break;
    case platform::InputKind::MouseButtonDown:
    case platform::InputKind::MouseButtonUp: {
      std::uint8_t pressed = r.kind == platform::InputKind::MouseButtonDown ? 1 : 0;
      if (r.button == platform::kMouseLeft) {
        mouse_.left = pressed;
        if (pressed) {
          // A press right after a double click is not another one, yet it can begin the next pair:
          // four quick presses on one spot give 0, 1, 0, 1.
          if (mouse_.doubleClick) {
            mouse_.doubleClick = 0;
          } else {
            mouse_.doubleClick = havePress_ && !otherButtonPressed_ &&
                                         r.timeMs - lastPressMs_ < kDoubleClickMs &&
                                         std::abs(mouse_.x - lastPressX_) <= kDoubleClickSlop &&
                                         std::abs(mouse_.y - lastPressY_) <= kDoubleClickSlop
                                     ? 1
                                     : 0;
          }
          havePress_ = true;
          lastPressMs_ = r.timeMs;
          lastPressX_ = mouse_.x;
          lastPressY_ = mouse_.y;
          // Set by a right or middle press and cleared here, so left, right, left is not a double
          // click.
          otherButtonPressed_ = false;
        }
        PushMouse(MouseEvent::Left);
      } else if (r.button == platform::kMouseRight) {
        mouse_.right = pressed;
        if (pressed) otherButtonPressed_ = true;
        PushMouse(MouseEvent::Right);
      } else if (r.button == platform::kMouseMiddle) {
        mouse_.middle = pressed;
        if (pressed) otherButtonPressed_ = true;
        PushMouse(MouseEvent::Middle);
      } else {
        PushMouse(MouseEvent::Ignored);
      }
      break;
    }
    default:
      break;
  }
}

void EventInputDriver::HandleJoystick(const platform::InputRecord& r) {
  if (joystickQueue_.size() >= kQueueSize) return;
  if (r.kind == platform::InputKind::JoystickAxis) {
    if (r.axis < 0 || r.axis > 3) return;
    // Compared after scaling, so jitter inside the dead zone gives 0 each time and queues nothing.
    int value = ScaleAxis(r.value);
    // The device reports an axis only when its value changes.
    if (value == axisValues_[static_cast<std::size_t>(r.axis)]) return;
    axisValues_[static_cast<std::size_t>(r.axis)] = value;
    float* axes[4] = {&joystick_.x, &joystick_.y, &joystick_.z, &joystick_.rz};
    *axes[r.axis] = static_cast<float>(value) * kAxisUnit;
    joystickQueue_.push_back({JoystickEvent::Axis, r.axis, joystick_});
    return;
  }
  // The event number and the state array both use the logical button: device button 0 is reported
  // as 4. Buttons without a logical number are ignored.
  int logical = MapJoystickButton(r.button);
  if (logical < 0) return;
  bool down = r.kind == platform::InputKind::JoystickButtonDown;
  joystick_.buttons[logical] = down ? 1 : 0;
  joystickQueue_.push_back({down ? JoystickEvent::ButtonDown : JoystickEvent::ButtonUp, logical, joystick_});
}

// The queues are not emptied here but in Poll, so a second call before the next Poll delivers the
// same events again.
void EventInputDriver::Dispatch(InputListener* listener) {
  if (!listener) return;
  for (const KeyEntry& e : keyQueue_) {
    if (e.code != 0) {
      // Updated entry by entry, so each callback sees the keys as they stood at that event. An
      // entry with code 0 holds characters alone and changes no key.
      keys_[static_cast<std::size_t>(e.code)] = e.pressed ? 1 : 0;
      if (!e.pressed) {
        listener->OnKeyUp(e.code, keys_.data());
        continue;
      }
      listener->OnKeyDown(e.code, keys_.data());
      if (GivesNoChar(e.code)) continue;
    }
    for (wchar_t c : e.chars) listener->OnChar(c);
  }
  for (const MouseEntry& e : mouseQueue_) {
    const MouseState& m = e.state;
    switch (e.kind) {
      case MouseEvent::Left:
        // The entry's own state tells press from release, so a quick click within one poll still
        // gives both calls.
        m.left ? listener->OnLeftButtonDown(m) : listener->OnLeftButtonUp(m);
        break;
      case MouseEvent::Right:
        m.right ? listener->OnRightButtonDown(m) : listener->OnRightButtonUp(m);
        break;
      case MouseEvent::Middle:
        m.middle ? listener->OnMiddleButtonDown(m) : listener->OnMiddleButtonUp(m);
        break;
      case MouseEvent::MoveX:
        listener->OnMouseMoveX(m);
        break;
      case MouseEvent::MoveY:
        listener->OnMouseMoveY(m);
        break;
      case MouseEvent::Wheel:
        listener->OnMouseWheel(m);
        break;
      case MouseEvent::Ignored:
        break;
    }
  }
  for (const JoystickEntry& e : joystickQueue_) {
    switch (e.kind) {
      case JoystickEvent::ButtonDown:
        listener->OnJoystickButtonDown(e.number, e.state);
        break;
      case JoystickEvent::ButtonUp:
        listener->OnJoystickButtonUp(e.number, e.state);
        break;
      case JoystickEvent::Axis:
        listener->OnJoystickAxis(e.number, e.state);
        break;
    }
  }
}
