/*
 * Runs a single two-button box in place of a whole user interface. ShowQuitBox builds the box,
 * Update advances it and, once it has closed, copies its answer into result_ and destroys it, so a
 * caller polls GetMessageBoxResult while it is -1. The input handlers forward to the box while it
 * exists, but the mouse position is kept without one too, so the pointer starts where the mouse
 * is.
 */
#include "ui/quit_box_interface.h"

#include "core/log.h"
#include "render/engine.h"
#include "ui/text_layout.h"
#include "world/project.h"

namespace {
constexpr std::size_t kCaptionCapacity = 1024;
}

QuitBoxInterface::QuitBoxInterface(Engine& engine, Project& project, int screenWidth, int screenHeight)
    : engine_(engine), project_(project), screenWidth_(screenWidth), screenHeight_(screenHeight) {}

QuitBoxInterface::~QuitBoxInterface() {
  // The box goes first, since it was given the font and the icon released below.
  box_.reset();
  if (pointer_) engine_.ReleaseSprite(pointer_);
  if (exclamation_) engine_.ReleaseSprite(exclamation_);
  if (speechFont_) engine_.ReleaseFont(speechFont_);
}

bool QuitBoxInterface::Init() {
  exclamation_ = engine_.LoadSprite("Gfx/exclamation.png");
  pointer_ = engine_.LoadSprite("Gfx/Cursor05.png");
  speechFont_ = engine_.LoadFont(project_.speechFont);
  // The font alone decides success; Render skips a pointer that did not load.
  return speechFont_ != nullptr;
}

void QuitBoxInterface::ResetState() {
  box_.reset();
  result_ = -1;
  inputEnabled_ = true;
}

void QuitBoxInterface::Update(float dt) {
  if (!box_) return;
  box_->Update(dt);
  if (box_->IsClosed()) {
    // Read before the reset destroys the box that holds it.
    result_ = box_->GetResult();
    box_.reset();
  }
}

void QuitBoxInterface::Render() {
  if (!box_) return;
  box_->Render();
  if (pointer_) {
    engine_.AddScreenSprite(pointer_,
                            {static_cast<float>(mouseX_ - pointer_->GetWidth() / 2),
                             static_cast<float>(mouseY_ - pointer_->GetHeight() / 2), 0},
                            {1, 1, 1, 1});
  }
}

bool QuitBoxInterface::ShowQuitBox() {
  if (box_) return false;
  result_ = -1;
  box_ = std::make_unique<MessageBox>(engine_);
  // Stored as leave, stay, question; the box asks first.
  const std::string question = project_.GetPauseText(2).Id();
  // Three quarters of the screen's width: 640 gives 480.
  box_->Prepare(screenWidth_ * 3 / 4, question, speechFont_, 2, screenWidth_, screenHeight_, exclamation_);
  for (int i = 0; i < 2; ++i) {
    box_->SetButtonCaption(i, LocalisedText(project_.GetPauseText(i).Id(), kCaptionCapacity));
  }
  box_->StartOpening();
  // Escape answers with the focused button, so it means stay until the player moves the focus.
  box_->FocusButton(1);
  return true;
}

void QuitBoxInterface::OnKeyDown(int scanCode, const std::uint8_t* keys) {
  if (box_) box_->OnKeyDown(scanCode, keys);
}
void QuitBoxInterface::OnKeyUp(int scanCode, const std::uint8_t* keys) {
  if (box_) box_->OnKeyUp(scanCode, keys);
}
void QuitBoxInterface::OnLeftButtonDown(const MouseState& m) {
  if (box_) box_->OnLeftButtonDown(m);
}
void QuitBoxInterface::OnLeftButtonUp(const MouseState& m) {
  if (box_) box_->OnLeftButtonUp(m);
}
void QuitBoxInterface::OnRightButtonDown(const MouseState& m) {
  if (box_) box_->OnRightButtonDown(m);
}
void QuitBoxInterface::OnRightButtonUp(const MouseState& m) {
  if (box_) box_->OnRightButtonUp(m);
}
void QuitBoxInterface::OnMouseMoveX(const MouseState& m) {
  mouseX_ = m.x;
  if (box_) box_->OnMouseMoveX(m);
}
void QuitBoxInterface::OnMouseMoveY(const MouseState& m) {
  mouseY_ = m.y;
  if (box_) box_->OnMouseMoveY(m);
}
