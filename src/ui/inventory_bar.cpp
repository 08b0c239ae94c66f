/*
 * Runs a sliding strip of item icons from the last cursor position that the mouse events stored.
 * Update moves the slide offset, has Place derive the rectangles from it, and then settles arrow
 * focus, scrolling and the hovered item, in that order. The item list is a snapshot: it is read
 * from the entity manager only when an entity is set or the bar scrolls. Each item holds its own
 * counted icon reference, given back when the list is replaced, reset or destroyed. Init and
 * SetEntities belong before the first SetEntity, so that the arrows and the items can be found.
 */
#include "ui/inventory_bar.h"

#include <algorithm>

#include "databases/entity_manager.h"
#include "render/engine.h"

namespace {
constexpr Colour kWhite{1, 1, 1, 1};
constexpr Colour kBackground{0, 0, 0, 0};
constexpr float kItemTopMargin = 10.0f;
constexpr float kRightArrowX = 470.0f;
// Growing by 50 per second towards a step of 10, a held arrow scrolls one item every 0.2 s.
constexpr float kScrollRate = 50.0f;  // accumulator growth per second while an arrow is held
constexpr float kScrollStep = 10.0f;  // one item each time the accumulator reaches it
constexpr float kHighlightLow = 0.5f;
constexpr float kHighlightHigh = 1.0f;
const char* const kItemIcon = "Gfx/Item.png";
}  // namespace

InventoryBar::InventoryBar(Engine& engine, int screenWidth)
    : Control(engine), screenWidth_(screenWidth), leftArrow_(engine), rightArrow_(engine) {
  for (ImageButton* arrow : {&leftArrow_, &rightArrow_}) {
    arrow->SetNormalColour(kWhite);
    arrow->SetFocusColour({1, 1, 0, 1});
  }
}

// The arrows only borrow their sprites, so the bar gives those references back itself.
InventoryBar::~InventoryBar() {
  ReleaseItems();
  for (Sprite* sprite : {itemIcon_, leftSprite_, rightSprite_}) {
    if (sprite) engine_.ReleaseSprite(sprite);
  }
}

// Sprites that did load are kept even when another is missing, and the destructor releases them.
// Call it once, since it overwrites the pointers it holds.
bool InventoryBar::Init() {
  itemIcon_ = engine_.LoadSprite(kItemIcon);
  leftSprite_ = engine_.LoadSprite("Gfx/Left.png");
  rightSprite_ = engine_.LoadSprite("Gfx/Right.png");
  leftArrow_.SetSprite(leftSprite_);
  rightArrow_.SetSprite(rightSprite_);
  return itemIcon_ && leftSprite_ && rightSprite_;
}

void InventoryBar::ReleaseItems() {
  for (Item& item : items_) {
    if (item.icon) engine_.ReleaseSprite(item.icon);
  }
  items_.clear();
}

// Setting the same name again is not skipped: it reads the inventory afresh and returns to the
// first item.
void InventoryBar::SetEntity(const std::string& name) {
  entityName_ = name;
  firstVisible_ = 0;
  Rebuild();
}

// The entity manager, the arrow sprites and the stored cursor position survive, so a cursor still
// on the top row opens the bar again at the next Update.
void InventoryBar::ResetState() {
  ReleaseItems();
  entityName_.clear();
  firstVisible_ = 0;
  open_ = opening_ = closing_ = false;
  offset_ = 0.0f;
  slideSpeed_ = kStartSpeed;
  hoverItem_ = -1;
  highlight_ = {1, 1, 0, 1};
  highlightSpeed_ = -1.0f;
  leftHeld_ = rightHeld_ = 0.0f;
  if (arrowFocus_) arrowFocus_->SetFocus(false);
  arrowFocus_ = nullptr;
}

void InventoryBar::Rebuild() {
  // The new icons are taken before the old ones are let go, so the shared ones stay
  // loaded across a scroll.
  std::vector<Item> built;
  const int owner = entities_ ? entities_->Find(entityName_) : -1;
  if (owner >= 0) {
    const int count = entities_->OwnedCount(owner);
    for (int i = 0; i < count; ++i) {
      Item item;
      item.name = entities_->OwnedName(owner, i);
      item.entity = entities_->Find(item.name);
      const std::string icon = item.entity >= 0 ? entities_->GetIconName(item.entity) : std::string();
      if (!icon.empty()) item.icon = engine_.LoadSprite(icon);
      // The plain icon is loaded again for each item that needs it, so every item owns one
      // reference and ReleaseItems can treat them all alike.
      if (!item.icon) item.icon = engine_.LoadSprite(kItemIcon);
      built.push_back(std::move(item));
    }
  }
  ReleaseItems();
  items_ = std::move(built);
  // Keeps the window inside a list that may have shrunk: seven items allow a first index of 0 to
  // 2, three items only 0.
  firstVisible_ = std::clamp(firstVisible_, 0, std::max(0, static_cast<int>(items_.size()) - kVisibleCount));
  // The old index may point past the new list; Update finds the hovered item again.
  hoverItem_ = -1;
  Place();
}

void InventoryBar::Place() {
  // Fully open this is 84 - 84 + 10 = 10; fully closed it is -74, above the screen.
  const float top = offset_ - kDepth + kItemTopMargin;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    Item& item = items_[i];
    const int slot = static_cast<int>(i) - firstVisible_;
    if (slot < 0 || slot >= kVisibleCount) {
      item.rect = {};
      continue;
    }
    const int width = item.icon ? item.icon->GetWidth() : 0;
    const int height = item.icon ? item.icon->GetHeight() : 0;
    // With the first visible item at 2, item 4 sits in slot 2 and starts at 100 + 74 * 2 = 248.
    item.rect.left = kFirstItemX + kItemStep * slot;
    item.rect.right = item.rect.left + width;
    item.rect.top = static_cast<std::int32_t>(top);
    item.rect.bottom = item.rect.top + height;
  }
  // Arrows are placed by their centre, here the middle of the bar: 42 when it is fully open.
  const float arrowY = offset_ - kDepth / 2;
  if (leftSprite_)
    leftArrow_.SetPosition(static_cast<float>(kFirstItemX - leftSprite_->GetWidth()), arrowY, 0);
  if (rightSprite_)
    rightArrow_.SetPosition(kRightArrowX + static_cast<float>(rightSprite_->GetWidth() / 2), arrowY, 0);
}

void InventoryBar::ScrollForward() {
  const int last = std::max(0, static_cast<int>(items_.size()) - kVisibleCount);
  firstVisible_ = std::clamp(firstVisible_ + 1, 0, last);
  Rebuild();
}

void InventoryBar::ScrollBack() {
  firstVisible_ = std::max(0, firstVisible_ - 1);
  Rebuild();
}

// All edges count, so with the bar closed the top row, y = 0, still lies inside.
bool InventoryBar::Contains(int x, int y) const {
  return x >= 0 && x <= screenWidth_ && y >= 0 && static_cast<float>(y) <= offset_;
}

int InventoryBar::ItemAt(int x, int y) const {
  if (!IsShown()) return -1;
  const int end = std::min(static_cast<int>(items_.size()), firstVisible_ + kVisibleCount);
  for (int i = firstVisible_; i < end; ++i) {
    const ControlRect& r = items_[static_cast<std::size_t>(i)].rect;
    if (r.left <= x && x <= r.right && r.top <= y && y <= r.bottom) return i;
  }
  return -1;
}

// Scrolls each time the accumulator fills, and once more on release if anything is left in it.
// Held for 0.1 s it reaches 5 and the release scrolls one item; held for 0.5 s it scrolls at about
// 0.2 and 0.4 s and again on release. Losing the focus counts as a release.
void InventoryBar::UpdateArrow(ImageButton& arrow, bool shown, float* held, float dt, bool forward) {
  if (shown && arrow.IsPressed()) {
    *held += dt * kScrollRate;
    if (*held >= kScrollStep) {
      *held = 0.0f;
      forward ? ScrollForward() : ScrollBack();
    }
  } else if (*held != 0.0f) {
    // A short click scrolls one item.
    *held = 0.0f;
    forward ? ScrollForward() : ScrollBack();
  }
}

void InventoryBar::Update(float dt) {
  if (!open_ && !opening_ && !closing_ && mouseY_ == 0) {
    open_ = opening_ = true;
    slideSpeed_ = kStartSpeed;
  } else if (open_ && !closing_ && static_cast<float>(mouseY_) > kDepth) {
    opening_ = false;
    closing_ = true;
    slideSpeed_ = kStartSpeed;
  }

  if (opening_) {
    // Starting at 10 pixels per second and gaining 800 per second, the slide covers its 84 pixels
    // in a little under half a second.
    offset_ = std::min(offset_ + dt * slideSpeed_, kDepth);
    if (offset_ >= kDepth) opening_ = false;
    slideSpeed_ += kAcceleration * dt;
  } else if (closing_) {
    offset_ = std::max(offset_ - dt * slideSpeed_, 0.0f);
    if (offset_ <= 0.0f) {
      closing_ = open_ = false;
      hoverItem_ = -1;
      highlight_ = {1, 1, 0, 1};
      highlightSpeed_ = -1.0f;
    }
    slideSpeed_ += kAcceleration * dt;
  }
  // Must follow the slide and precede ItemAt, which compares the cursor with these rectangles.
  Place();
  if (!IsShown()) return;

  highlight_.a += highlightSpeed_ * dt;
  if (highlight_.a <= kHighlightLow) {
    highlight_.a = kHighlightLow;
    highlightSpeed_ = 1.0f;
  } else if (highlight_.a >= kHighlightHigh) {
    highlight_.a = kHighlightHigh;
    highlightSpeed_ = -1.0f;
  }

  ImageButton* under = nullptr;
  if (leftArrowShown() && leftArrow_.HitTest(mouseX_, mouseY_)) under = &leftArrow_;
  if (rightArrowShown() && rightArrow_.HitTest(mouseX_, mouseY_)) under = &rightArrow_;
  // Acts only on a change, because giving an arrow the focus restarts its pulse.
  if (under != arrowFocus_) {
    if (arrowFocus_) arrowFocus_->SetFocus(false);
    if (under) under->SetFocus(true);
    arrowFocus_ = under;
  }
  // Updated before their presses are read: this is where an arrow that lost the focus drops its
  // press.
  leftArrow_.Update(dt);
  rightArrow_.Update(dt);
  UpdateArrow(rightArrow_, rightArrowShown(), &rightHeld_, dt, true);
  UpdateArrow(leftArrow_, leftArrowShown(), &leftHeld_, dt, false);
  // Comes last, since a scroll above rebuilds the items and clears the index.
  hoverItem_ = ItemAt(mouseX_, mouseY_);
}

void InventoryBar::Render() {
  if (!IsShown()) return;
  engine_.AddFilledRect({0, 0}, {static_cast<float>(screenWidth_), offset_}, kBackground);
  const int end = std::min(static_cast<int>(items_.size()), firstVisible_ + kVisibleCount);
  for (int i = firstVisible_; i < end; ++i) {
    const Item& item = items_[static_cast<std::size_t>(i)];
    if (item.icon) {
      engine_.AddScreenSprite(
          item.icon, {static_cast<float>(item.rect.left), static_cast<float>(item.rect.top), 0}, kWhite);
    }
  }
  // The index fits the list, because whatever replaces or empties the items also sets it to -1.
  if (hoverItem_ >= 0) {
    const ControlRect& r = items_[static_cast<std::size_t>(hoverItem_)].rect;
    engine_.AddRectOutline({static_cast<float>(r.left), static_cast<float>(r.top)},
                           {static_cast<float>(r.right), static_cast<float>(r.bottom)}, highlight_);
  }
  if (leftArrowShown()) leftArrow_.Render();
  if (rightArrowShown()) rightArrow_.Render();
}

void InventoryBar::OnMouseMoveX(const MouseState& m) {
  mouseX_ = m.x;
}
void InventoryBar::OnMouseMoveY(const MouseState& m) {
  mouseY_ = m.y;
}
void InventoryBar::OnLeftButtonDown(const MouseState& m) {
  if (arrowFocus_) arrowFocus_->OnLeftButtonDown(m);
}
// If the focus has moved on since the press, the old arrow misses this event, but its own Update
// has ended the press by then.
void InventoryBar::OnLeftButtonUp(const MouseState& m) {
  if (arrowFocus_) arrowFocus_->OnLeftButtonUp(m);
}
