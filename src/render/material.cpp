/*
 * Keeps a material's counted texture references and derives its blend mode from the first texture,
 * or from the diffuse alpha when that texture has none.
 */
#include "render/material.h"

#include "render/engine.h"

Material::~Material() {
  for (Texture** slot : {&texture_, &texture2_, &texture3_, &texture4_, &texture5_}) Replace(slot, nullptr);
}

void Material::Replace(Texture** slot, Texture* texture) {
  // Setting the same texture again must not release it first, as that could drop its last
  // reference.
  if (*slot == texture) return;
  if (*slot) {
    if (engine_) engine_->ReleaseTexture(*slot);
  }
  *slot = texture;
  if (texture) texture->AddRef();
}

void Material::SetTexture(Texture* texture) {
  Replace(&texture_, texture);
  textureEntry_ = texture ? LookupTextureEntry(texture->GetName()) : AlphaTestEntry{};
}

int Material::GetBlendMode() const {
  if (texture_ && texture_->HasAlpha()) {
    return textureEntry_.alphaTested ? kBlendAlphaTested : kBlendTextureAlpha;
  }
  return diffuse_.a == 1.0f ? kBlendOpaque : kBlendTranslucent;
}
