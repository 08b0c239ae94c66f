/*
 * Owns the registered screens and routes frames and input to the open ones. Open runs the screen's
 * own Open at once and queues it; Update moves the queue to the front of the stack, updates the
 * open screens and removes the finished ones. Drawing goes to the top screen, while keys, moves
 * and the left and right buttons go to InputTarget, which may still be waiting. open_ and pending_
 * hold raw pointers into screens_, so closing a screen does not destroy it.
 */
#include "ui/screen_manager.h"

#include <algorithm>

#include "ui/screens.h"
#include "ui/ui_sound.h"

ScreenManager::~ScreenManager() {
  // The sounds' receiver may go right after the screens.
  SetUiSoundPlayer(nullptr);
  SetUiSoundStopper(nullptr);
  // Emptied first, so Top and InputTarget find nothing while the screens are destroyed.
  open_.clear();
  pending_.clear();
  // Newest first, as they were started.
  while (!screens_.empty()) screens_.pop_back();
}

Screen* ScreenManager::Register(std::unique_ptr<Screen> screen) {
  if (!screen || Find(screen->id())) return nullptr;
  screens_.push_back(std::move(screen));
  return screens_.back().get();
}

Screen* ScreenManager::Find(int id) const {
  for (const auto& screen : screens_) {
    if (screen->id() == id) return screen.get();
  }
  return nullptr;
}

bool ScreenManager::Open(int id) {
  Screen* screen = Find(id);
  // A screen that refuses to open is not queued, and the caller can open another instead.
  if (!screen || !screen->Open()) return false;
  pending_.push_back(screen);
  // Both handlers are needed, as each stores one coordinate.
  if (mouseSeen_) {
    screen->OnMouseMoveX(mouse_);
    screen->OnMouseMoveY(mouse_);
  }
  return true;
}

bool ScreenManager::Close(int id) {
  Screen* screen = Find(id);
  return screen && screen->Close();
}

bool ScreenManager::IsOpen(int id) const {
  return std::any_of(open_.begin(), open_.end(), [id](Screen* s) { return s->id() == id; });
}

void ScreenManager::Update(float dt) {
  std::vector<Screen*> arriving;
  // The swap leaves pending_ empty, so a screen opened during the walk below joins at the next
  // update.
  arriving.swap(pending_);
  // Each goes to the front in the order of opening: A then B leaves B on top.
  for (Screen* screen : arriving) {
    // Opened again before it left the stack: it moves to the top.
    open_.erase(std::remove(open_.begin(), open_.end(), screen), open_.end());
    open_.insert(open_.begin(), screen);
  }
  // A screen's update may open or close screens, even update the manager again: walk
  // a copy.
  const std::vector<Screen*> walking = open_;
  for (Screen* screen : walking) screen->Update(dt);
  open_.erase(std::remove_if(open_.begin(), open_.end(),
                             [](Screen* s) {
                               // Reopened meanwhile: it waits in the pending list.
                               return s->state() == kScreenFinished;
                             }),
              open_.end());
}

void ScreenManager::Render() {
  if (Screen* top = Top()) top->Render();
}

void ScreenManager::SetLoadingPercent(int percent) {
  // dynamic_cast turns a null from Find into null, so this does nothing without a loading screen.
  if (auto* loading = dynamic_cast<LoadingScreen*>(Find(kScreenLoading))) loading->SetPercent(percent);
}

Screen* ScreenManager::InputTarget() const {
  // Newest first, passing over those closed while they waited.
  for (auto it = pending_.rbegin(); it != pending_.rend(); ++it) {
    if ((*it)->state() != kScreenFinished) return *it;
  }
  return Top();
}

void ScreenManager::OnCloseRequest() {
  if (Screen* target = InputTarget()) target->OnCloseRequest();
}

void ScreenManager::OnKeyDown(int scanCode, const std::uint8_t* keys) {
  if (Screen* target = InputTarget()) target->OnKeyDown(scanCode, keys);
}
void ScreenManager::OnKeyUp(int scanCode, const std::uint8_t* keys) {
  if (Screen* target = InputTarget()) target->OnKeyUp(scanCode, keys);
}
void ScreenManager::OnLeftButtonDown(const MouseState& m) {
  if (Screen* target = InputTarget()) target->OnLeftButtonDown(m);
}
void ScreenManager::OnLeftButtonUp(const MouseState& m) {
  if (Screen* target = InputTarget()) target->OnLeftButtonUp(m);
}
void ScreenManager::OnRightButtonDown(const MouseState& m) {
  if (Screen* target = InputTarget()) target->OnRightButtonDown(m);
}
void ScreenManager::OnRightButtonUp(const MouseState& m) {
  if (Screen* target = InputTarget()) target->OnRightButtonUp(m);
}
void ScreenManager::OnMiddleButtonDown(const MouseState& m) {
  // The middle button goes to the top of the stack, not to a waiting screen as the other buttons
  // do.
  if (Screen* top = Top()) top->OnMiddleButtonDown(m);
}
void ScreenManager::OnMiddleButtonUp(const MouseState& m) {
  if (Screen* top = Top()) top->OnMiddleButtonUp(m);
}
void ScreenManager::OnMouseMoveX(const MouseState& m) {
  mouse_ = m;
  mouseSeen_ = true;
  if (Screen* target = InputTarget()) target->OnMouseMoveX(m);
}
void ScreenManager::OnMouseMoveY(const MouseState& m) {
  mouse_ = m;
  mouseSeen_ = true;
  if (Screen* target = InputTarget()) target->OnMouseMoveY(m);
}
