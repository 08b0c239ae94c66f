// The registered screens and the stack of open ones (top first). A screen opened since
// the last update waits in the pending list, so opening from inside an update (a
// button's click, a script) never changes the stack being walked.
#pragma once

#include <memory>
#include <vector>

#include "ui/screen.h"
#include "world/game_screens.h"

class LoadingScreen;

class ScreenManager : public GameScreens {
 public:
  ScreenManager() = default;
  ~ScreenManager() override;

  // Appends the screen unless one with its id is registered (then it is dropped).
  Screen* Register(std::unique_ptr<Screen> screen);
  Screen* Find(int id) const;
  bool Open(int id) override;
  bool Close(int id) override;
  bool IsOpen(int id) const override;
  bool AnyOpen() const override { return !open_.empty(); }
  void Update(float dt) override;
  void Render() override;
  void SetLoadingPercent(int percent) override;

  // The open stack, top first.
  const std::vector<Screen*>& openScreens() const { return open_; }
  Screen* Top() const { return open_.empty() ? nullptr : open_.front(); }
  // Where input goes: the screen opened last while it waits to join the stack (it is
  // what the player is about to see), else the top.
  Screen* InputTarget() const;

  // The window's close request: what the target screen makes of it.
  void OnCloseRequest() override;

  void OnKeyDown(int scanCode, const std::uint8_t* keys) override;
  void OnKeyUp(int scanCode, const std::uint8_t* keys) override;
  void OnLeftButtonDown(const MouseState& m) override;
  void OnLeftButtonUp(const MouseState& m) override;
  void OnRightButtonDown(const MouseState& m) override;
  void OnRightButtonUp(const MouseState& m) override;
  void OnMiddleButtonDown(const MouseState& m) override;
  void OnMiddleButtonUp(const MouseState& m) override;
  void OnMouseMoveX(const MouseState& m) override;
  void OnMouseMoveY(const MouseState& m) override;

 private:
  std::vector<std::unique_ptr<Screen>> screens_;
  std::vector<Screen*> open_;
  std::vector<Screen*> pending_;
  // The pointer as the last mouse event left it; a screen that opens starts there.
  MouseState mouse_;
  bool mouseSeen_ = false;
};
