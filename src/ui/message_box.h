// A centred box with a text, an optional icon and one or more buttons over a darkened
// screen. It grows open, then takes the keys: Escape closes it with the focused
// button's index, the arrows move the focus round the buttons.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/control.h"

class MessageBox : public Control {
 public:
  using Control::Control;

  void Prepare(int width, const std::string& textId, Font* font, int buttonCount, int screenWidth,
               int screenHeight, Sprite* icon);
  void SetButtonCaption(int index, const std::wstring& caption);
  // A text of the caller's own instead of the database's.
  void SetText(const std::wstring& text);
  void StartOpening();
  void FocusButton(int index);
  bool IsClosed() const { return closed_; }
  int GetResult() const { return result_; }

  bool shown() const { return shown_; }
  int focusedIndex() const { return focusIndex_; }
  Button& button(int index) { return *buttons_[static_cast<std::size_t>(index)]; }
  int buttonCount() const { return static_cast<int>(buttons_.size()); }
  const std::wstring& text() const { return text_; }

  void Update(float dt) override;
  void Render() override;
  void OnKeyDown(int scanCode, const std::uint8_t* keys) override;
  void OnKeyUp(int scanCode, const std::uint8_t* keys) override;
  void OnMouseMoveX(const MouseState& m) override;
  void OnMouseMoveY(const MouseState& m) override;
  void OnRightButtonDown(const MouseState& m) override;
  void OnLeftButtonDown(const MouseState& m) override;
  void OnRightButtonUp(const MouseState& m) override;
  void OnLeftButtonUp(const MouseState& m) override;

  static constexpr std::size_t kTextCapacity = 2048;

 private:
  void LayoutText();
  void PlaceButtons();
  Button* Focused() {
    return focusIndex_ >= 0 ? buttons_[static_cast<std::size_t>(focusIndex_)].get() : nullptr;
  }

  std::wstring text_;
  Font* font_ = nullptr;
  Sprite* icon_ = nullptr;
  std::vector<std::unique_ptr<Button>> buttons_;
  int focusIndex_ = -1;
  float scale_ = 1.0f;
  float scaleSpeed_ = 0.0f;
  bool shown_ = false;
  bool closed_ = false;
  int result_ = -1;
  int screenWidth_ = 640, screenHeight_ = 480;
  int textStart_ = 0;
  std::vector<PlacedGlyph> glyphs_;
  int mouseX_ = 0, mouseY_ = 0;
};
