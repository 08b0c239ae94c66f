// Screens fill the window: only the top one of the manager's stack is drawn and gets
// the input; every open one is updated each frame.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/control.h"

class Image;

enum ScreenState {
  kScreenClosed = 0,
  kScreenOpen = 1,
  kScreenFinished = 2,
  kScreenOpening = 3,
  kScreenClosing = 4
};

class Screen {
 public:
  Screen(Engine& engine, int id) : engine_(engine), id_(id) {}
  virtual ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  virtual void Update(float dt);
  virtual void Render();
  virtual bool Init() { return true; }
  virtual bool Open();
  virtual bool Close();
  virtual void OnKeyDown(int scanCode, const std::uint8_t* keys);
  virtual void OnKeyUp(int scanCode, const std::uint8_t* keys);
  virtual void OnMouseMoveX(const MouseState& m);
  virtual void OnMouseMoveY(const MouseState& m);
  virtual void OnRightButtonDown(const MouseState& m);
  virtual void OnLeftButtonDown(const MouseState& m);
  virtual void OnRightButtonUp(const MouseState& m);
  virtual void OnLeftButtonUp(const MouseState& m);
  // The window's close request; it means what Escape means here.
  virtual void OnCloseRequest();
  // No control takes the middle button; a screen may.
  virtual void OnMiddleButtonDown(const MouseState& m) { (void)m; }
  virtual void OnMiddleButtonUp(const MouseState& m) { (void)m; }

  // To the colour in half a second, and back.
  void FadeOut(const Colour& colour);
  void FadeIn(const Colour& colour);
  Control& AddControl(std::unique_ptr<Control> control);

  int id() const { return id_; }
  int state() const { return state_; }
  Control* focus() const { return focus_; }
  float fadeLevel() const { return fadeLevel_; }
  float fadeSpeed() const { return fadeSpeed_; }
  int mouseX() const { return mouseX_; }
  int mouseY() const { return mouseY_; }

 protected:
  // The named picture as background; none for an empty name.
  void LoadBackground(const std::string& name);
  void LoadPointer(const std::string& name);
  void MoveFocus(Control* control);
  void RenderBackground();
  void RenderControls();
  void RenderFade();
  void RenderPointer();

  Engine& engine_;
  int id_;
  Image* background_ = nullptr;
  std::vector<std::unique_ptr<Control>> controls_;
  Sprite* pointer_ = nullptr;
  int mouseX_ = 0, mouseY_ = 0;
  Colour pointerColour_{1, 1, 1, 1};
  int state_ = kScreenClosed;
  Control* focus_ = nullptr;
  float fadeLevel_ = 0.0f;
  float fadeSpeed_ = 0.0f;
  Colour fadeColour_{1, 1, 1, 1};
};
