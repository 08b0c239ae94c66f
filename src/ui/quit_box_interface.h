// The part of the in-game user interface the game screen needs before the whole one
// exists: the input flag and the quit box, with the pointer while the box is up.
#pragma once

#include <memory>
#include <string>

#include "ui/game_user_interface.h"
#include "ui/message_box.h"

class Engine;
class Font;
class Project;
class Sprite;

class QuitBoxInterface : public GameUserInterface {
 public:
  QuitBoxInterface(Engine& engine, Project& project, int screenWidth, int screenHeight);
  ~QuitBoxInterface() override;

  bool Init() override;
  void ResetState() override;
  void Update(float dt) override;
  void Render() override;
  bool ShowQuitBox() override;
  int GetMessageBoxResult() const override { return result_; }
  void SetInputEnabled(bool enabled) override { inputEnabled_ = enabled; }
  bool IsInputEnabled() const override { return inputEnabled_; }

  MessageBox* messageBox() const { return box_.get(); }

  void OnKeyDown(int scanCode, const std::uint8_t* keys) override;
  void OnKeyUp(int scanCode, const std::uint8_t* keys) override;
  void OnLeftButtonDown(const MouseState& m) override;
  void OnLeftButtonUp(const MouseState& m) override;
  void OnRightButtonDown(const MouseState& m) override;
  void OnRightButtonUp(const MouseState& m) override;
  void OnMouseMoveX(const MouseState& m) override;
  void OnMouseMoveY(const MouseState& m) override;

 private:
  Engine& engine_;
  Project& project_;
  int screenWidth_, screenHeight_;
  Font* speechFont_ = nullptr;
  Sprite* exclamation_ = nullptr;
  Sprite* pointer_ = nullptr;
  std::unique_ptr<MessageBox> box_;
  int result_ = -1;
  bool inputEnabled_ = true;
  int mouseX_ = 0, mouseY_ = 0;
};
