/*
 * Holds the controls, focus, background, pointer and colour fade that the screens are built on.
 * Keys and button events go to the focused control, and the focus follows both the arrow links
 * between controls and the pointer, whose position the move handlers store and Update tests each
 * frame. controls_ owns the controls, while focus_ is a raw pointer to one of them.
 */
#include "ui/screen.h"

#include "render/engine.h"

Screen::~Screen() {
  controls_.clear();
  if (pointer_) engine_.ReleaseSprite(pointer_);
  if (background_) engine_.ReleaseImage(background_);
}

void Screen::LoadBackground(const std::string& name) {
  if (background_) engine_.ReleaseImage(background_);
  background_ = name.empty() ? nullptr : engine_.LoadImage(name);
}

void Screen::LoadPointer(const std::string& name) {
  if (pointer_) engine_.ReleaseSprite(pointer_);
  pointer_ = engine_.LoadSprite(name);
}

Control& Screen::AddControl(std::unique_ptr<Control> control) {
  controls_.push_back(std::move(control));
  return *controls_.back();
}

// Null takes the focus from everything. The early return matters because Update calls this each
// frame while the pointer rests on a control.
void Screen::MoveFocus(Control* control) {
  if (control == focus_) return;
  if (focus_) focus_->SetFocus(false);
  focus_ = control;
  if (focus_) focus_->SetFocus(true);
}

bool Screen::Open() {
  state_ = kScreenOpen;
  Control* first = nullptr;
  for (auto& control : controls_) {
    if (control->enabled() && control->visible()) {
      first = control.get();
      break;
    }
  }
  MoveFocus(first);
  return true;
}

bool Screen::Close() {
  // Just a mark: the manager drops finished screens from its stack at the end of its update.
  state_ = kScreenFinished;
  return true;
}

void Screen::Update(float dt) {
  // Where controls overlap, the one added first wins.
  for (auto& control : controls_) {
    if (control->HitTest(mouseX_, mouseY_)) {
      MoveFocus(control.get());
      break;
    }
  }
  for (auto& control : controls_) {
    if (control->visible()) control->Update(dt);
  }
  if (fadeSpeed_ != 0.0f) {
    fadeLevel_ += fadeSpeed_ * dt;
    // The overshoot is cut off and the speed set to zero; PictureScreen reads zero speed as the
    // end of its fade.
    if (fadeSpeed_ > 0 && fadeLevel_ >= 1.0f) {
      fadeLevel_ = 1.0f;
      fadeSpeed_ = 0.0f;
    } else if (fadeSpeed_ < 0 && fadeLevel_ <= 0.0f) {
      fadeLevel_ = 0.0f;
      fadeSpeed_ = 0.0f;
    }
  }
}

void Screen::RenderBackground() {
  if (background_) engine_.Submit(background_);
}

void Screen::RenderControls() {
  for (auto& control : controls_) {
    if (control->enabled()) control->Render();
  }
}

void Screen::RenderFade() {
  if (fadeLevel_ == 0.0f) return;
  Colour colour = fadeColour_;
  colour.a = fadeLevel_;
  engine_.AddFilledRect(
      {0, 0}, {static_cast<float>(engine_.GetWidth()), static_cast<float>(engine_.GetHeight())}, colour);
}

void Screen::RenderPointer() {
  if (!pointer_) return;
  engine_.AddScreenSprite(pointer_,
                          {static_cast<float>(mouseX_ - pointer_->GetWidth() / 2),
                           static_cast<float>(mouseY_ - pointer_->GetHeight() / 2), 0},
                          pointerColour_);
}

void Screen::Render() {
  // Back to front: the fade covers the controls, and the pointer stays visible over the fade.
  RenderBackground();
  RenderControls();
  RenderFade();
  RenderPointer();
}

void Screen::FadeOut(const Colour& colour) {
  fadeColour_ = colour;
  fadeLevel_ = 0.0f;
  fadeSpeed_ = 2.0f;
}

void Screen::FadeIn(const Colour& colour) {
  fadeColour_ = colour;
  fadeLevel_ = 1.0f;
  fadeSpeed_ = -2.0f;
}

void Screen::OnCloseRequest() {
  // An Escape press and its release with no other key held, so a screen that overrides OnKeyDown
  // treats both requests alike.
  static const std::uint8_t kNoKeys[256] = {};
  OnKeyDown(kKeyEscape, kNoKeys);
  OnKeyUp(kKeyEscape, kNoKeys);
}

void Screen::OnKeyDown(int scanCode, const std::uint8_t* keys) {
  if (!focus_) return;
  focus_->OnKeyDown(scanCode, keys);
  // The links are read after the control has had the key. A missing link leaves the focus where it
  // is.
  Control* next = nullptr;
  switch (scanCode) {
    case kKeyUp:
      next = focus_->up;
      break;
    case kKeyDown:
      next = focus_->down;
      break;
    case kKeyLeft:
      next = focus_->left;
      break;
    case kKeyRight:
      next = focus_->right;
      break;
    default:
      break;
  }
  if (next) MoveFocus(next);
}

void Screen::OnKeyUp(int scanCode, const std::uint8_t* keys) {
  if (focus_) focus_->OnKeyUp(scanCode, keys);
}
void Screen::OnMouseMoveX(const MouseState& m) {
  mouseX_ = m.x;
  if (focus_) focus_->OnMouseMoveX(m);
}
void Screen::OnMouseMoveY(const MouseState& m) {
  mouseY_ = m.y;
  if (focus_) focus_->OnMouseMoveY(m);
}
void Screen::OnRightButtonDown(const MouseState& m) {
  if (focus_) focus_->OnRightButtonDown(m);
}
void Screen::OnLeftButtonDown(const MouseState& m) {
  if (focus_) focus_->OnLeftButtonDown(m);
}
void Screen::OnRightButtonUp(const MouseState& m) {
  if (focus_) focus_->OnRightButtonUp(m);
}
void Screen::OnLeftButtonUp(const MouseState& m) {
  if (focus_) focus_->OnLeftButtonUp(m);
}
