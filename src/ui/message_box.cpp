/*
 * Lays out and runs a modal-looking box with wrapped text, an optional icon and a row of buttons.
 * Prepare comes first and builds the content; captions are then set one by one, and StartOpening
 * begins the growing animation. Text layout fixes the box's height and text edge, which button
 * placement reads, so the two run in that order. Input goes to the focused button, and a click
 * comes back through that button's Update as a result index and a closed flag.
 */
#include "ui/message_box.h"

#include <algorithm>
#include <cmath>

#include "render/engine.h"
#include "ui/text_layout.h"

namespace {
constexpr Colour kBackdrop{0, 0, 0, 0.5f};
constexpr Colour kBox{0, 0, 0, 0.8f};
constexpr Colour kWhite{1, 1, 1, 1};
constexpr Colour kFocus{1, 1, 0, 1};
}  // namespace

void MessageBox::Prepare(int width, const std::string& textId, Font* font, int buttonCount, int screenWidth,
                         int screenHeight, Sprite* icon) {
  text_ = LocalisedText(textId, kTextCapacity);
  font_ = font;
  icon_ = icon;
  screenWidth_ = screenWidth;
  screenHeight_ = screenHeight;
  rect_.left = screenWidth / 2 - width / 2;
  rect_.right = rect_.left + width;
  buttons_.clear();
  focusIndex_ = -1;
  closed_ = false;
  result_ = -1;
  // A negative count gives a box without buttons. Captions are still empty here, so the places set
  // below are provisional until SetButtonCaption places the row again.
  for (int i = 0; i < std::max(buttonCount, 0); ++i) {
    auto button = std::make_unique<Button>(engine_);
    button->SetFont(font);
    button->SetCaptionColour(kWhite);
    button->SetFocusColour(kFocus);
    button->SetOverSound("Sounds/Over.wav");
    button->SetClickSound("Sounds/Click.wav");
    // Only records the answer, because it runs while Update is walking the buttons. It holds the
    // box's address, so the box must stay where it is while the buttons live.
    button->SetClickHandler([this, i](Button&) {
      result_ = i;
      closed_ = true;
    });
    buttons_.push_back(std::move(button));
  }
  LayoutText();
  PlaceButtons();
}

// Wraps the text, sizes the box around it and centres it vertically, then places every glyph.
// Without a font only the text's left edge is set, and the box keeps its former top and bottom.
void MessageBox::LayoutText() {
  glyphs_.clear();
  textStart_ = icon_ ? rect_.left + icon_->GetWidth() + 10 : rect_.left;
  int lines = 0;
  if (font_) {
    const int lineHeight = font_->GetLineHeight();
    // A box 400 wide with a 64-pixel icon starts its text 74 pixels in and leaves 400 - 74 - 19 =
    // 307 for a line.
    std::vector<std::wstring> wrapped = WrapText(*font_, text_, rect_.right - textStart_ - 19);
    for (std::wstring& line : wrapped) {
      // Spaces left at the start of a wrapped line would indent it and count towards justifying; a
      // line of spaces alone becomes empty.
      line.erase(
          0, line.find_first_not_of(L' ') == std::wstring::npos ? line.size() : line.find_first_not_of(L' '));
    }
    lines = static_cast<int>(wrapped.size());
    // Three lines of 16 with buttons give 48 + 20 + 32 = 100: ten pixels above and below the text,
    // and two line heights for the buttons.
    int height = lineHeight * lines + 20 + (buttons_.empty() ? 0 : 2 * lineHeight);
    rect_.top = screenHeight_ / 2 - height / 2;
    rect_.bottom = rect_.top + height;
    int longest = 0;
    for (const std::wstring& line : wrapped) longest = std::max(longest, TextWidth(*font_, line));
    // Several lines are centred as a block as wide as the longest; a single line starts at the
    // left margin.
    const float blockLeft = lines > 1 ? static_cast<float>((textStart_ + rect_.right) / 2 - longest / 2)
                                      : static_cast<float>(textStart_ + 10);
    float y = static_cast<float>(rect_.top + 10);
    for (int i = 0; i < lines; ++i) {
      const std::wstring& line = wrapped[static_cast<std::size_t>(i)];
      const bool justify = lines > 1 && i + 1 < lines;
      const int spaces = static_cast<int>(std::count(line.begin(), line.end(), L' '));
      // Spreads the missing width over the spaces: a line of 280 under a longest of 300 with four
      // spaces gets 5 pixels more at each. The last line keeps its natural width.
      const float extra = justify && spaces > 0 ? static_cast<float>(longest - TextWidth(*font_, line)) /
                                                      static_cast<float>(spaces)
                                                : 0;
      float x = blockLeft;
      for (wchar_t c : line) {
        const Glyph* g = FindGlyph(*font_, c);
        // A character the font lacks is skipped and takes up no room.
        if (!g) continue;
        glyphs_.push_back(PlacedGlyph{g, x, y, kWhite});
        x += static_cast<float>(g->advance) + (c == L' ' ? extra : 0.0f);
      }
      y += static_cast<float>(lineHeight);
    }
  }
}

void MessageBox::PlaceButtons() {
  if (!font_ || buttons_.empty()) return;
  // Captions are centred on this height, the middle of the two line heights LayoutText reserved.
  const float y = static_cast<float>(rect_.bottom - font_->GetLineHeight());
  const float w = static_cast<float>(font_->GetCharWidth());
  if (buttons_.size() == 1) {
    buttons_[0]->SetPosition(static_cast<float>((textStart_ + rect_.right) / 2), y, 0);
    return;
  }
  // Estimates half a caption from its character count: six characters of width 10 give 30, so the
  // first button's centre lies 30 pixels in from the left margin.
  const auto half = [&](Button& b) { return static_cast<float>(b.GetCaption().size()) / 2 * w; };
  const float left = static_cast<float>(textStart_ + 10);
  const float right = static_cast<float>(rect_.right - 10);
  if (buttons_.size() == 2) {
    buttons_[0]->SetPosition(left + half(*buttons_[0]), y, 0);
    buttons_[1]->SetPosition(right - half(*buttons_[1]), y, 0);
    return;
  }
  // More than two share the row by their drawn widths, with even gaps between them.
  float used = 0;
  for (const auto& button : buttons_) used += static_cast<float>(TextWidth(*font_, button->GetCaption()));
  // In a row of 380, captions of 80, 100 and 50 leave 150, which makes two gaps of 75. Captions
  // wider than the row get no gap rather than a negative one.
  const float gap = std::max(0.0f, (right - left - used) / static_cast<float>(buttons_.size() - 1));
  float x = left;
  for (const auto& button : buttons_) {
    const auto width = static_cast<float>(TextWidth(*font_, button->GetCaption()));
    button->SetPosition(x + width / 2, y, 0);
    x += width + gap;
  }
}

void MessageBox::SetText(const std::wstring& text) {
  text_ = text;
  // A different number of lines changes the box's height, so the buttons have to follow its new
  // bottom edge.
  LayoutText();
  PlaceButtons();
}

void MessageBox::SetButtonCaption(int index, const std::wstring& caption) {
  if (index < 0 || index >= buttonCount()) return;
  buttons_[static_cast<std::size_t>(index)]->SetCaption(caption);
  // Places the whole row again, since one caption's width can shift its neighbours. An index out
  // of range changes nothing.
  PlaceButtons();
}

void MessageBox::StartOpening() {
  scale_ = 0.0f;
  // At 3 per second the box reaches full size in a third of a second. The result and the closed
  // flag are left alone; Prepare resets those.
  scaleSpeed_ = 3.0f;
  shown_ = false;
}

void MessageBox::FocusButton(int index) {
  // The old button loses the focus even if it is the one chosen again, which ends its press and
  // restarts its pulse. An index out of range leaves no button focused.
  if (Button* old = Focused()) old->SetFocus(false);
  focusIndex_ = -1;
  if (index < 0 || index >= buttonCount()) return;
  focusIndex_ = index;
  buttons_[static_cast<std::size_t>(index)]->SetFocus(true);
}

void MessageBox::Update(float dt) {
  if (!shown_) {
    scale_ += scaleSpeed_ * dt;
    if (scale_ >= 1.0f) {
      scale_ = 1.0f;
      shown_ = true;
    }
  }
  // A lone button needs no pointer to be focused, so Enter works on it at once.
  if (buttons_.size() == 1 && focusIndex_ < 0) {
    FocusButton(0);
  } else {
    // Captions' hit boxes are wide and may overlap: the nearest one under the pointer
    // takes the focus, or two would hand it back and forth every frame.
    int nearest = -1;
    float distance = 0;
    for (int i = 0; i < buttonCount(); ++i) {
      const Button& button = *buttons_[static_cast<std::size_t>(i)];
      if (!button.HitTest(mouseX_, mouseY_)) continue;
      float x = 0, y = 0, z = 0;
      button.GetPosition(&x, &y, &z);
      // Only the horizontal distance counts. With the pointer at 200 over buttons centred at 150
      // and 230, the second wins by 30 to 50; a tie keeps the lower index. With no button under
      // the pointer the focus stays where it is.
      const float d = std::fabs(x - static_cast<float>(mouseX_));
      if (nearest < 0 || d < distance) {
        nearest = i;
        distance = d;
      }
    }
    if (nearest >= 0 && nearest != focusIndex_) FocusButton(nearest);
  }
  // Runs after the focus is settled, so a newly focused button reacts in the same frame. Click
  // handlers are called from here, also while the box is still growing.
  for (auto& button : buttons_) button->Update(dt);
}

void MessageBox::Render() {
  engine_.AddFilledRect({0, 0}, {static_cast<float>(screenWidth_), static_cast<float>(screenHeight_)},
                        kBackdrop);
  const float left = static_cast<float>(rect_.left), right = static_cast<float>(rect_.right);
  const float top = static_cast<float>(rect_.top), bottom = static_cast<float>(rect_.bottom);
  if (!shown_) {
    // While opening, an empty box grows from its centre: at scale 0.5 one of 400 by 100 is drawn
    // as 200 by 50. Text, icon and buttons wait for full size.
    const float cx = (left + right) / 2, cy = (top + bottom) / 2;
    const float hw = (right - left) / 2 * scale_, hh = (bottom - top) / 2 * scale_;
    engine_.AddFilledRect({cx - hw, cy - hh}, {cx + hw, cy + hh}, kBox);
    engine_.AddRectOutline({cx - hw, cy - hh}, {cx + hw, cy + hh}, kWhite);
    return;
  }
  engine_.AddFilledRect({left, top}, {right, bottom}, kBox);
  engine_.AddRectOutline({left - 1, top - 1}, {right + 1, bottom + 1}, kWhite);
  if (icon_) engine_.AddScreenSprite(icon_, {left + 10, top + 10, 0}, kWhite);
  if (font_ && !glyphs_.empty()) engine_.AddScreenText(font_, glyphs_);
  for (auto& button : buttons_) button->Render();
}

void MessageBox::OnKeyDown(int scanCode, const std::uint8_t* keys) {
  if (Button* focused = Focused()) focused->OnKeyDown(scanCode, keys);
  const int count = buttonCount();
  if (scanCode == kKeyEscape) {
    // Escape answers with the focused button's index, or -1 if none has the focus, and closes at
    // once without waiting for an Update.
    result_ = focusIndex_;
    closed_ = true;
  } else if (scanCode == kKeyLeft && count > 0) {
    // Wraps round at both ends. With nothing focused the index is -1, so left picks the last
    // button and right the first.
    FocusButton(focusIndex_ <= 0 ? count - 1 : focusIndex_ - 1);
  } else if (scanCode == kKeyRight && count > 0) {
    FocusButton(focusIndex_ + 1 >= count ? 0 : focusIndex_ + 1);
  }
}

void MessageBox::OnKeyUp(int scanCode, const std::uint8_t* keys) {
  if (Button* focused = Focused()) focused->OnKeyUp(scanCode, keys);
}
void MessageBox::OnMouseMoveX(const MouseState& m) {
  // The box keeps the position itself, because Update tests it against every button and not just
  // the focused one.
  mouseX_ = m.x;
  if (Button* focused = Focused()) focused->OnMouseMoveX(m);
}
void MessageBox::OnMouseMoveY(const MouseState& m) {
  mouseY_ = m.y;
  if (Button* focused = Focused()) focused->OnMouseMoveY(m);
}
void MessageBox::OnRightButtonDown(const MouseState& m) {
  if (Button* focused = Focused()) focused->OnRightButtonDown(m);
}
void MessageBox::OnLeftButtonDown(const MouseState& m) {
  if (Button* focused = Focused()) focused->OnLeftButtonDown(m);
}
void MessageBox::OnRightButtonUp(const MouseState& m) {
  if (Button* focused = Focused()) focused->OnRightButtonUp(m);
}
void MessageBox::OnLeftButtonUp(const MouseState& m) {
  // If the focus moved between press and release, the newly focused button was never pressed and
  // ignores this, so no click follows.
  if (Button* focused = Focused()) focused->OnLeftButtonUp(m);
}
