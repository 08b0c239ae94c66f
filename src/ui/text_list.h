// The dialogue choices: localised texts one under another in a box, scrolled with two
// arrows when they do not fit; the hovered choice is yellow, the others green, and a
// click picks the hovered one.
#pragma once

#include <string>
#include <vector>

#include "ui/control.h"

class TextList : public Control {
 public:
  explicit TextList(Engine& engine);
  ~TextList() override;

  void SetRectangle(int left, int right, int top, int bottom);
  void SetFont(Font* font);  // borrowed
  void Clear();
  void AddItem(const std::string& id);
  int GetPicked() const { return picked_; }
  const std::string& GetItem(int index) const;

  int hovered() const { return hovered_; }
  bool upShown() const { return upShown_; }
  bool downShown() const { return downShown_; }
  float scroll() const { return scroll_; }
  std::size_t itemCount() const { return items_.size(); }
  // The item's glyphs as last laid out (their colours show the hover).
  const std::vector<PlacedGlyph>& itemGlyphs(int index) const { return items_[index].glyphs; }

  void Update(float dt) override;
  void Render() override;
  void OnMouseMoveX(const MouseState& m) override;
  void OnMouseMoveY(const MouseState& m) override;
  void OnLeftButtonDown(const MouseState& m) override;
  void OnLeftButtonUp(const MouseState& m) override;

  static constexpr Colour kNormal{0, 1, 0, 1};
  static constexpr Colour kHovered{1, 1, 0, 1};

 private:
  struct Item {
    std::string id;
    std::wstring text;
    std::vector<PlacedGlyph> glyphs;
    std::vector<float> lineTops;
    ControlRect rect;
  };
  void Layout();
  void Recolour(int index, const Colour& colour);

  Font* font_ = nullptr;
  std::vector<Item> items_;
  float scroll_ = 0.0f;
  ImageButton upArrow_;
  ImageButton downArrow_;
  Sprite* upSprite_ = nullptr;
  Sprite* downSprite_ = nullptr;
  ImageButton* arrowFocus_ = nullptr;
  int hovered_ = -1;
  int picked_ = -1;
  bool upShown_ = false;
  bool downShown_ = false;
  bool laidOut_ = false;
  int mouseX_ = 0, mouseY_ = 0;
};
