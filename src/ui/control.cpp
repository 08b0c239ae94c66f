/*
 * Draws and drives two kinds of button, both coloured by a pulse that runs while they hold the
 * focus. Input events only change the pressed state; Update then refreshes the hit rectangle,
 * advances the pulse and, for a captioned button, moves the glyphs and runs the click handler.
 * Caption glyphs are laid out once by the setters and adjusted in place afterwards, so drawing
 * needs no new layout.
 */
#include "ui/control.h"

#include "render/engine.h"
#include "ui/text_layout.h"
#include "ui/ui_sound.h"

// The level swings between kLow and 1 at 2 per second, so one way takes 0.75 / 2 = 0.375 s.
// Overshoot from a long step is cut off at the bound before the direction turns.
void FocusPulse::Advance(float dt) {
  level += speed * dt;
  if (speed > 0 && level >= 1.0f) {
    level = 1.0f;
    speed = -2.0f;
  } else if (speed < 0 && level <= kLow) {
    level = kLow;
    speed = 2.0f;
  }
}

// Mixes each colour channel towards white and keeps the alpha. At level 0.25 the share is 0.75 *
// 0.5 = 0.375, so a channel of 0 becomes 0.375 while one of 1 stays 1.
Colour FocusPulse::Apply(const Colour& focus) const {
  const float pale = (1.0f - level) * kPaleShare;
  return {focus.r + (1 - focus.r) * pale, focus.g + (1 - focus.g) * pale, focus.b + (1 - focus.b) * pale,
          focus.a};
}

void ImageButton::Update(float dt) {
  const int width = sprite_ ? sprite_->GetWidth() : 0;
  const int height = sprite_ ? sprite_->GetHeight() : 0;
  // The position is the sprite's centre. Without a sprite the rectangle has no area, and HitTest,
  // which excludes edges, cannot hit it.
  rect_.left = static_cast<std::int32_t>(x_) - width / 2;
  rect_.right = rect_.left + width;
  rect_.top = static_cast<std::int32_t>(y_) - height / 2;
  rect_.bottom = rect_.top + height;
  if (!focused_) pressed_ = false;
  // Mouse presses test this copy, so they count only after an Update has seen the focus; Enter
  // tests the focus directly.
  hovered_ = focused_;
  if (focused_) pulse_.Advance(dt);
}

void ImageButton::Render() {
  if (!sprite_) return;
  const float offset = pressed_ ? 2.0f : 0.0f;
  engine_.AddScreenSprite(
      sprite_, {static_cast<float>(rect_.left) + offset, static_cast<float>(rect_.top) + offset, z_},
      focused_ ? pulse_.Apply(focusColour_) : normalColour_);
}

void ImageButton::SetFocus(bool focus) {
  Control::SetFocus(focus);
  if (focus) pulse_.Restart();
}

void ImageButton::OnKeyDown(int scanCode, const std::uint8_t*) {
  if (scanCode == kKeyEnter) pressed_ = focused_;
}
void ImageButton::OnKeyUp(int scanCode, const std::uint8_t*) {
  if (scanCode == kKeyEnter) pressed_ = false;
}
void ImageButton::OnLeftButtonDown(const MouseState&) {
  pressed_ = hovered_;
}
void ImageButton::OnLeftButtonUp(const MouseState&) {
  pressed_ = false;
}

void Button::SetFont(Font* font) {
  font_ = font;
  Layout();
}
void Button::SetCaption(const std::wstring& caption) {
  caption_ = caption;
  Layout();
}
void Button::SetCaptionColour(const Colour& c) {
  captionColour_ = c;
  Layout();
}
void Button::SetPosition(float x, float y, float z) {
  x_ = x, y_ = y, z_ = z;
  Layout();
}

// Includes the pressed offset, because Update later moves the glyphs by a relative step: a caption
// changed while held down must still return to its resting place.
void Button::Layout() {
  glyphs_.clear();
  if (!font_) return;
  const float offset = shownPressed_ ? 2.0f : 0.0f;
  const float x = x_ - static_cast<float>(TextWidth(*font_, caption_)) / 2 + offset;
  const float y = y_ - static_cast<float>(font_->GetLineHeight()) / 2 + offset;
  PlaceText(*font_, caption_, x, y, focused_ ? pulse_.Apply(focusColour_) : captionColour_, &glyphs_);
}

void Button::Update(float dt) {
  if (font_) {
    const auto n = static_cast<std::int32_t>(glyphs_.size());
    const std::int32_t w = font_->GetCharWidth();
    const std::int32_t h = font_->GetLineHeight();
    const auto x = static_cast<std::int32_t>(x_);
    const auto y = static_cast<std::int32_t>(y_);
    // Reaches a full text width and line height to each side of the centre. Four glyphs of width
    // 10 and height 16 at (100, 50) give 60 to 140 across and 34 to 66 down.
    rect_ = {x - n * w, x + n * w, y - h, y + h};
  } else if (sprite_) {
    const int width = sprite_->GetWidth();
    const int height = sprite_->GetHeight();
    rect_.left = static_cast<std::int32_t>(x_) - width / 2;
    rect_.right = rect_.left + width;
    rect_.top = static_cast<std::int32_t>(y_) - height / 2;
    rect_.bottom = rect_.top + height;
  }
  if (focused_ && !wasFocused_) PlayUiSound(overSound_);
  wasFocused_ = focused_;
  if (focused_) pulse_.Advance(dt);
  const Colour colour = focused_ ? pulse_.Apply(focusColour_) : captionColour_;
  for (PlacedGlyph& glyph : glyphs_) glyph.colour = colour;

  // Moves the glyphs only when the state changes, otherwise they would drift by 2 pixels every
  // frame.
  if (pressed_ != shownPressed_) {
    const float step = pressed_ ? 2.0f : -2.0f;
    for (PlacedGlyph& glyph : glyphs_) {
      glyph.x += step;
      glyph.y += step;
    }
    shownPressed_ = pressed_;
  }
  if (releasePending_) {
    // Cleared first: the handler may open screens that update this one again.
    releasePending_ = false;
    if (onClick_) onClick_(*this);
  }
}

void Button::Render() {
  if (sprite_) {
    const float offset = shownPressed_ ? 2.0f : 0.0f;
    const int width = sprite_->GetWidth();
    const int height = sprite_->GetHeight();
    engine_.AddScreenSprite(
        sprite_,
        {x_ - static_cast<float>(width / 2) + offset, y_ - static_cast<float>(height / 2) + offset, z_},
        focused_ ? pulse_.Apply(focusColour_) : normalColour_);
  }
  if (font_ && !glyphs_.empty()) engine_.AddScreenText(font_, glyphs_);
}

void Button::SetFocus(bool focus) {
  Control::SetFocus(focus);
  if (focus) pulse_.Restart();
  // Losing the focus ends a press without a click.
  if (!focus) pressed_ = false;
}

// The pressed test ignores repeated key-down events, so holding Enter plays the sound once.
void Button::Press() {
  if (!focused_ || pressed_) return;
  pressed_ = true;
  PlayUiSound(clickSound_);
}

// Does nothing without a press before it, so a release begun elsewhere never clicks.
void Button::Release() {
  if (!pressed_) return;
  pressed_ = false;
  releasePending_ = true;
}

void Button::OnKeyDown(int scanCode, const std::uint8_t*) {
  if (scanCode == kKeyEnter) Press();
}
void Button::OnKeyUp(int scanCode, const std::uint8_t*) {
  if (scanCode == kKeyEnter) Release();
}
void Button::OnLeftButtonDown(const MouseState&) {
  Press();
}
void Button::OnLeftButtonUp(const MouseState&) {
  Release();
}
