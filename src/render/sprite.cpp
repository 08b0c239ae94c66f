#include "render/sprite.h"

#include "render/engine.h"

Sprite::~Sprite() {
  if (texture_) {
    if (engine_) engine_->ReleaseTexture(texture_);
  }
}

bool Sprite::Load(const std::string& name) {
  if (!engine_) return false;
  if (texture_) engine_->ReleaseTexture(texture_);
  texture_ = engine_->LoadTexture(name);
  return texture_ != nullptr;
}

const char* Sprite::GetName() const {
  return texture_ ? texture_->GetName().c_str() : nullptr;
}
int Sprite::GetWidth() const {
  return texture_ ? texture_->GetWidth() : 0;
}
int Sprite::GetHeight() const {
  return texture_ ? texture_->GetHeight() : 0;
}
