/*
 * Lays out a scrolling column of localised texts, tracks which one the mouse is over and records
 * it as picked on a click. AddItem lays out at once, while SetFont, SetRectangle and Clear only
 * mark the layout stale for the next Update or Render. Update handles the arrows, then scrolling
 * and layout, then the hover, which needs the fresh rectangles. Mouse moves just store the
 * position, and a click acts on the hover and arrow that the last Update found.
 */
#include "ui/text_list.h"

#include "render/engine.h"
#include "ui/text_layout.h"
#include "ui/ui_sound.h"

namespace {
constexpr float kLeftMargin = 40.0f;
// Together with the 40-pixel left margin this leaves 9 pixels free on the right: an 800-wide box
// wraps at 751, and 40 + 751 = 791.
constexpr int kWrapMargin = 49;
constexpr int kInset = 10;
constexpr int kItemGap = 5;
constexpr std::size_t kTextCapacity = 4096;
const std::string kOverSound = "Sounds/Over.wav";
const std::string kClickSound = "Sounds/Click.wav";
}  // namespace

TextList::TextList(Engine& engine) : Control(engine), upArrow_(engine), downArrow_(engine) {
  upSprite_ = engine.LoadSprite("Gfx/TextUp.png");
  downSprite_ = engine.LoadSprite("Gfx/TextDown.png");
  for (ImageButton* arrow : {&upArrow_, &downArrow_}) {
    arrow->SetNormalColour({1, 1, 1, 1});
    arrow->SetFocusColour({1, 1, 0, 1});
  }
  upArrow_.SetSprite(upSprite_);
  downArrow_.SetSprite(downSprite_);
}

// The list holds a reference to each arrow sprite, so the engine must outlive it to take them
// back.
TextList::~TextList() {
  if (upSprite_) engine_.ReleaseSprite(upSprite_);
  if (downSprite_) engine_.ReleaseSprite(downSprite_);
}

void TextList::SetRectangle(int left, int right, int top, int bottom) {
  rect_ = {left, right, top, bottom};
  laidOut_ = false;
}

void TextList::SetFont(Font* font) {
  font_ = font;
  laidOut_ = false;
}

void TextList::Clear() {
  items_.clear();
  scroll_ = 0.0f;
  hovered_ = picked_ = -1;
  upShown_ = downShown_ = false;
  laidOut_ = false;
}

// The text is looked up once, here. All items are then laid out again, so glyphs and rectangles
// are current before the next Update.
void TextList::AddItem(const std::string& id) {
  items_.push_back(Item{id, LocalisedText(id, kTextCapacity), {}, {}, {}});
  Layout();
}

// An index out of range, such as the -1 of no pick, gives a static empty string, so the returned
// reference stays valid.
const std::string& TextList::GetItem(int index) const {
  static const std::string none;
  if (index < 0 || index >= static_cast<int>(items_.size())) return none;
  return items_[static_cast<std::size_t>(index)].id;
}

void TextList::Layout() {
  // Set before the font check, so a list without a font is not laid out again each frame; SetFont
  // marks it stale.
  laidOut_ = true;
  if (!font_) return;
  const int lineHeight = font_->GetLineHeight();
  // Scrolling is part of the positions: with the box at 449 and a scroll of 30, the first item
  // starts at 449 + 10 - 30 = 429.
  float top = static_cast<float>(rect_.top + kInset) - scroll_;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    Item& item = items_[i];
    item.glyphs.clear();
    item.lineTops.clear();
    const Colour colour = static_cast<int>(i) == hovered_ ? kHovered : kNormal;
    const float left = static_cast<float>(rect_.left) + kLeftMargin;
    float y = top;
    float widest = left;
    for (const std::wstring& line : WrapText(*font_, item.text, rect_.right - rect_.left - kWrapMargin)) {
      std::wstring_view text = line;
      while (!text.empty() && text.front() == L' ') text.remove_prefix(1);
      item.lineTops.push_back(y);
      widest = std::max(widest, PlaceText(*font_, text, left, y, colour, &item.glyphs));
      y += static_cast<float>(lineHeight);
    }
    item.rect = {static_cast<std::int32_t>(left), static_cast<std::int32_t>(widest),
                 static_cast<std::int32_t>(top), static_cast<std::int32_t>(y)};
    top = y + kItemGap;
  }
}

void TextList::Recolour(int index, const Colour& colour) {
  if (index < 0 || index >= static_cast<int>(items_.size())) return;
  for (PlacedGlyph& glyph : items_[static_cast<std::size_t>(index)].glyphs) glyph.colour = colour;
}

void TextList::Update(float dt) {
  ImageButton* under = nullptr;
  for (ImageButton* arrow : {&upArrow_, &downArrow_}) {
    // These flags come from the previous Update. A hidden arrow cannot take the focus and so gets
    // no clicks.
    const bool shown = arrow == &upArrow_ ? upShown_ : downShown_;
    if (shown && arrow->HitTest(mouseX_, mouseY_)) under = arrow;
  }
  if (under != arrowFocus_) {
    if (arrowFocus_) arrowFocus_->SetFocus(false);
    if (under) under->SetFocus(true);
    arrowFocus_ = under;
  }
  if (upSprite_) {
    upArrow_.SetPosition(static_cast<float>(rect_.left + 20),
                         static_cast<float>(rect_.top + kInset + upSprite_->GetHeight() / 2), 0);
  }
  if (downSprite_) {
    downArrow_.SetPosition(static_cast<float>(rect_.left + 20),
                           static_cast<float>(rect_.bottom - kInset - downSprite_->GetHeight() / 2), 0);
  }
  upArrow_.Update(dt);
  downArrow_.Update(dt);

  const float lineHeight = font_ ? static_cast<float>(font_->GetLineHeight()) : 0.0f;
  const float before = scroll_;
  // An arrow scrolls only while it is shown, and it hides once the first or last item is back
  // inside the inset, so scroll_ overshoots by one frame's step at most.
  if (upShown_ && upArrow_.IsPressed()) scroll_ -= 100.0f * dt + dt * lineHeight;
  if (downShown_ && downArrow_.IsPressed()) scroll_ += 100.0f * dt;
  if (scroll_ != before || !laidOut_) Layout();

  upShown_ = !items_.empty() && items_.front().rect.top < rect_.top + kInset;
  downShown_ = !items_.empty() && items_.back().rect.bottom > rect_.bottom - kInset;

  int hovered = -1;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const ControlRect& r = items_[i].rect;
    if (r.left < mouseX_ && mouseX_ < r.right && r.top < mouseY_ && mouseY_ < r.bottom) {
      hovered = static_cast<int>(i);
      break;
    }
  }
  // Just the two affected items are recoloured, without a new layout; Recolour ignores the -1 that
  // stands for no item.
  if (hovered != hovered_) {
    Recolour(hovered_, kNormal);
    Recolour(hovered, kHovered);
    hovered_ = hovered;
    PlayUiSound(kOverSound);
  }
}

void TextList::Render() {
  if (!laidOut_) Layout();
  engine_.AddFilledRect({static_cast<float>(rect_.left), static_cast<float>(rect_.top)},
                        {static_cast<float>(rect_.right), static_cast<float>(rect_.bottom)}, {0, 0, 0, 0.5f});
  if (font_) {
    const float lineHeight = static_cast<float>(font_->GetLineHeight());
    const float top = static_cast<float>(rect_.top + kInset);
    const float bottom = static_cast<float>(rect_.bottom - kInset);
    std::vector<PlacedGlyph> shown;
    for (const Item& item : items_) {
      for (const PlacedGlyph& glyph : item.glyphs) {
        // A line is shown whole or not at all: with the box's bottom at 599 and lines of 20, the
        // lowest y drawn is 569.
        if (glyph.y >= top && glyph.y + lineHeight <= bottom) shown.push_back(glyph);
      }
    }
    AddOutlinedText(engine_, font_, shown);
  }
  if (upShown_) upArrow_.Render();
  if (downShown_) downArrow_.Render();
}

void TextList::OnMouseMoveX(const MouseState& m) {
  mouseX_ = m.x;
}
void TextList::OnMouseMoveY(const MouseState& m) {
  mouseY_ = m.y;
}

void TextList::OnLeftButtonDown(const MouseState& m) {
  // A click beside the items stores -1 and so drops an earlier pick.
  picked_ = hovered_;
  if (arrowFocus_) arrowFocus_->OnLeftButtonDown(m);
  if (picked_ >= 0) PlayUiSound(kClickSound);
}

void TextList::OnLeftButtonUp(const MouseState& m) {
  if (arrowFocus_) arrowFocus_->OnLeftButtonUp(m);
}
