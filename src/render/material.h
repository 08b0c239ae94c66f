// The look of a model surface: colours, power, up to five textures, and from them
// its blend mode. Each driver derives its own class.
#pragma once

#include <string>

#include "render/texture.h"
#include "render/types.h"

enum BlendMode {
  kBlendOpaque = 0,
  kBlendAlphaTested = 1,
  kBlendTextureAlpha = 2,
  kBlendTranslucent = 3,
};

class Material {
 public:
  explicit Material(Engine* engine = nullptr) : engine_(engine) {}
  virtual ~Material();  // releases every texture through the engine
  Material(const Material&) = delete;
  Material& operator=(const Material&) = delete;

  void SetName(const std::string& name) { name_ = name; }
  const std::string& GetName() const { return name_; }
  void SetAmbient(const Colour& c) { ambient_ = c; }
  Colour GetAmbient() const { return ambient_; }
  void SetDiffuse(const Colour& c) { diffuse_ = c; }
  Colour GetDiffuse() const { return diffuse_; }
  void SetSpecular(const Colour& c) { specular_ = c; }
  Colour GetSpecular() const { return specular_; }
  // Each setter releases the previous texture and adds 1 to the new one's count.
  void SetTexture(Texture* texture);
  Texture* GetTexture() const { return texture_; }
  void SetTexture2(Texture* texture) { Replace(&texture2_, texture); }
  Texture* GetTexture2() const { return texture2_; }
  void SetTexture3(Texture* texture) { Replace(&texture3_, texture); }  // bump map
  Texture* GetTexture3() const { return texture3_; }
  void SetTexture4(Texture* texture) { Replace(&texture4_, texture); }
  Texture* GetTexture4() const { return texture4_; }
  void SetTexture5(Texture* texture) { Replace(&texture5_, texture); }
  Texture* GetTexture5() const { return texture5_; }
  int GetBlendMode() const;
  const AlphaTestEntry& GetTextureEntry() const { return textureEntry_; }

  void SetPower(float power) { power_ = power; }
  float GetPower() const { return power_; }
  Colour GetEmissive() const { return emissive_; }

 protected:
  void Replace(Texture** slot, Texture* texture);

  Engine* engine_;  // the creator's
  std::string name_;
  Texture* texture_ = nullptr;
  Texture* texture2_ = nullptr;
  Texture* texture3_ = nullptr;
  Texture* texture4_ = nullptr;
  Texture* texture5_ = nullptr;
  AlphaTestEntry textureEntry_;
  Colour diffuse_{1, 1, 1, 1};
  Colour ambient_{0, 0, 0, 1};
  Colour specular_{0, 0, 0, 0};
  Colour emissive_{0, 0, 0, 0};
  float power_ = 0;
};
