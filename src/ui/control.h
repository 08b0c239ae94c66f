// The retained-mode widgets screens and the in-game interface are built from. Each
// draws through the engine's 2D primitives in screen pixels and gets the input events
// its owner forwards (DirectInput scan codes, the mouse state after the event).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "input/input_listener.h"
#include "render/font.h"
#include "render/types.h"

class Engine;
class Sprite;

struct ControlRect {
  std::int32_t left = 0, right = 0, top = 0, bottom = 0;
};

class Control {
 public:
  explicit Control(Engine& engine) : engine_(engine) {}
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  virtual void Update(float dt) = 0;
  virtual void Render() = 0;
  virtual void SetFocus(bool focus) { focused_ = focus; }
  virtual void OnKeyDown(int scanCode, const std::uint8_t* keys) { (void)scanCode, (void)keys; }
  virtual void OnKeyUp(int scanCode, const std::uint8_t* keys) { (void)scanCode, (void)keys; }
  virtual void OnMouseMoveX(const MouseState& m) { (void)m; }
  virtual void OnMouseMoveY(const MouseState& m) { (void)m; }
  virtual void OnRightButtonDown(const MouseState& m) { (void)m; }
  virtual void OnLeftButtonDown(const MouseState& m) { (void)m; }
  virtual void OnRightButtonUp(const MouseState& m) { (void)m; }
  virtual void OnLeftButtonUp(const MouseState& m) { (void)m; }

  // Edges excluded; only visible, enabled controls are hit.
  bool HitTest(int x, int y) const {
    return visible_ && enabled_ && rect_.left < x && x < rect_.right && rect_.top < y && y < rect_.bottom;
  }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  bool visible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }
  bool focused() const { return focused_; }
  const ControlRect& rect() const { return rect_; }

  // Neighbours for arrow-key navigation.
  Control* up = nullptr;
  Control* down = nullptr;
  Control* left = nullptr;
  Control* right = nullptr;

 protected:
  Engine& engine_;
  bool enabled_ = true;
  bool visible_ = true;
  bool focused_ = false;
  ControlRect rect_;
};

// While a control has the focus its colour breathes between the focus colour and a
// paler tint of it, always opaque: a focused item never reads darker than the others.
struct FocusPulse {
  static constexpr float kLow = 0.25f;
  // How far towards white the palest tint goes.
  static constexpr float kPaleShare = 0.5f;
  float level = 1.0f;  // 1: the focus colour itself, kLow: the palest tint
  float speed = 2.0f;
  void Restart() {
    level = 0.5f;
    speed = 2.0f;
  }
  void Advance(float dt);
  Colour Apply(const Colour& focus) const;
};

// A sprite that shows it is pressed; the owner reads IsPressed every update.
class ImageButton : public Control {
 public:
  using Control::Control;
  void SetSprite(Sprite* sprite) { sprite_ = sprite; }  // borrowed
  void SetPosition(float x, float y, float z) { x_ = x, y_ = y, z_ = z; }
  void SetNormalColour(const Colour& c) { normalColour_ = c; }
  void SetFocusColour(const Colour& c) { focusColour_ = c; }
  bool IsPressed() const { return pressed_; }
  Sprite* sprite() const { return sprite_; }

  void Update(float dt) override;
  void Render() override;
  void SetFocus(bool focus) override;
  void OnKeyDown(int scanCode, const std::uint8_t* keys) override;
  void OnKeyUp(int scanCode, const std::uint8_t* keys) override;
  void OnLeftButtonDown(const MouseState& m) override;
  void OnLeftButtonUp(const MouseState& m) override;

 private:
  Sprite* sprite_ = nullptr;
  float x_ = 0, y_ = 0, z_ = 0;
  Colour normalColour_;
  Colour focusColour_;
  bool pressed_ = false;
  bool hovered_ = false;
  FocusPulse pulse_;
};

// A caption (or a sprite) with a click handler, called when the press is released.
class Button : public Control {
 public:
  using ClickHandler = std::function<void(Button&)>;
  using Control::Control;

  void SetFont(Font* font);  // borrowed
  void SetCaption(const std::wstring& caption);
  void SetCaptionColour(const Colour& c);
  void SetNormalColour(const Colour& c) { normalColour_ = c; }
  void SetFocusColour(const Colour& c) { focusColour_ = c; }
  void SetPosition(float x, float y, float z);
  void SetSprite(Sprite* sprite) { sprite_ = sprite; }  // borrowed
  void SetOverSound(const std::string& file) { overSound_ = file; }
  void SetClickSound(const std::string& file) { clickSound_ = file; }
  void SetClickHandler(ClickHandler handler) { onClick_ = std::move(handler); }
  void GetPosition(float* x, float* y, float* z) const {
    *x = x_;
    *y = y_;
    *z = z_;
  }
  const std::wstring& GetCaption() const { return caption_; }
  const std::vector<PlacedGlyph>& glyphs() const { return glyphs_; }
  bool pressed() const { return pressed_; }

  void Update(float dt) override;
  void Render() override;
  void SetFocus(bool focus) override;
  void OnKeyDown(int scanCode, const std::uint8_t* keys) override;
  void OnKeyUp(int scanCode, const std::uint8_t* keys) override;
  void OnLeftButtonDown(const MouseState& m) override;
  void OnLeftButtonUp(const MouseState& m) override;

 private:
  void Layout();
  void Press();
  void Release();

  Font* font_ = nullptr;
  std::wstring caption_;
  std::vector<PlacedGlyph> glyphs_;
  Colour captionColour_{1, 1, 1, 1};
  Colour normalColour_{1, 1, 1, 1};
  Colour focusColour_;
  Sprite* sprite_ = nullptr;
  float x_ = 0, y_ = 0, z_ = 0;
  std::string overSound_;
  std::string clickSound_;
  ClickHandler onClick_;
  bool pressed_ = false;
  // The glyphs are drawn moved by (+2, +2) since the press was seen by an update.
  bool shownPressed_ = false;
  // A release waiting for the next update, which calls the handler: a press and its
  // release within one frame still click.
  bool releasePending_ = false;
  bool wasFocused_ = false;
  FocusPulse pulse_;
};
