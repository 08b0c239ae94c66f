// The bar that slides down from the top edge of the screen and shows the items an
// entity owns, five at a time, with arrows to scroll them. It opens when the cursor
// touches the top row and closes once the cursor goes below the bar's depth.
#pragma once

#include <string>
#include <vector>

#include "ui/control.h"

class EntityManager;

class InventoryBar : public Control {
 public:
  struct Item {
    std::string name;
    int entity = -1;
    Sprite* icon = nullptr;  // counted reference
    ControlRect rect;
  };

  static constexpr float kDepth = 84.0f;  // how far the bar comes down, pixels
  static constexpr int kVisibleCount = 5;
  static constexpr int kFirstItemX = 100;
  static constexpr int kItemStep = 74;

  InventoryBar(Engine& engine, int screenWidth);
  ~InventoryBar() override;

  // Loads the plain item icon and the arrows; false when one is missing (the bar then
  // works without the picture).
  bool Init();
  // entities is borrowed; null gives an empty bar.
  void SetEntities(EntityManager* entities) { entities_ = entities; }
  // Shows the inventory of the named entity; an unknown name empties the bar.
  void SetEntity(const std::string& name);
  // Closed, empty and back at the first item.
  void ResetState();

  void Update(float dt) override;
  void Render() override;
  void OnMouseMoveX(const MouseState& m) override;
  void OnMouseMoveY(const MouseState& m) override;
  void OnLeftButtonDown(const MouseState& m) override;
  void OnLeftButtonUp(const MouseState& m) override;

  // Open from the moment it starts coming down until it has gone back up.
  bool IsOpen() const { return open_; }
  bool IsShown() const { return offset_ > 0.0f; }
  bool IsOpening() const { return opening_; }
  bool IsClosing() const { return closing_; }
  float offset() const { return offset_; }
  // The cursor lies on the part of the screen the bar covers.
  bool Contains(int x, int y) const;
  // The visible item under (x, y), edges included; -1 for none.
  int ItemAt(int x, int y) const;
  int GetHoverItem() const { return hoverItem_; }
  const std::vector<Item>& items() const { return items_; }
  int firstVisible() const { return firstVisible_; }
  bool leftArrowShown() const { return firstVisible_ > 0; }
  bool rightArrowShown() const { return firstVisible_ + kVisibleCount < static_cast<int>(items_.size()); }
  const Colour& highlight() const { return highlight_; }
  const std::string& entityName() const { return entityName_; }

 private:
  void Rebuild();
  void ReleaseItems();
  void Place();
  void ScrollForward();
  void ScrollBack();
  void UpdateArrow(ImageButton& arrow, bool shown, float* held, float dt, bool forward);

  EntityManager* entities_ = nullptr;
  int screenWidth_;
  std::string entityName_;
  std::vector<Item> items_;
  int firstVisible_ = 0;
  Sprite* itemIcon_ = nullptr;
  Sprite* leftSprite_ = nullptr;
  Sprite* rightSprite_ = nullptr;
  ImageButton leftArrow_;
  ImageButton rightArrow_;
  ImageButton* arrowFocus_ = nullptr;
  bool open_ = false;
  bool opening_ = false;
  bool closing_ = false;
  float offset_ = 0.0f;
  float slideSpeed_ = kStartSpeed;
  int hoverItem_ = -1;
  Colour highlight_{1, 1, 0, 1};
  float highlightSpeed_ = -1.0f;
  float leftHeld_ = 0.0f;
  float rightHeld_ = 0.0f;
  int mouseX_ = 0, mouseY_ = 0;

  static constexpr float kStartSpeed = 10.0f;
  static constexpr float kAcceleration = 800.0f;
};
