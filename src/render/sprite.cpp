/*
 * Keeps one counted texture reference per sprite and swaps it on each load. The old reference goes
 * back through the engine before the new texture is requested, so a failed load leaves the sprite
 * with no texture, a null name and zero size.
 */
#include "render/sprite.h"

#include "render/engine.h"
#include "render/texture.h"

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

bool Sprite::LoadRgba(const std::string& name, const std::uint8_t* rgba, int width, int height) {
  if (!engine_) return false;
  if (texture_) engine_->ReleaseTexture(texture_);
  TextureDictionary* textures = engine_->GetTextureDictionary();
  // A missing dictionary counts as a failed load. Assigning null here also drops the pointer
  // released above.
  texture_ = textures ? textures->CreateTexture(name, rgba, width, height) : nullptr;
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
