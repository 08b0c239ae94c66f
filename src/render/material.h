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

  virtual void SetName(const std::string& name) { name_ = name; }
  virtual const std::string& GetName() const { return name_; }
  virtual void SetAmbient(const Colour& c) { ambient_ = c; }
  virtual Colour GetAmbient() const { return ambient_; }
  virtual void SetDiffuse(const Colour& c) { diffuse_ = c; }
  virtual Colour GetDiffuse() const { return diffuse_; }
  virtual void SetSpecular(const Colour& c) { specular_ = c; }
  virtual Colour GetSpecular() const { return specular_; }
  // Each setter releases the previous texture and adds 1 to the new one's count.
  virtual void SetTexture(Texture* texture);
  virtual Texture* GetTexture() const { return texture_; }
  virtual void SetTexture2(Texture* texture) { Replace(&texture2_, texture); }
  virtual Texture* GetTexture2() const { return texture2_; }
  virtual void SetTexture3(Texture* texture) { Replace(&texture3_, texture); }  // bump map
  virtual Texture* GetTexture3() const { return texture3_; }
  virtual void SetTexture4(Texture* texture) { Replace(&texture4_, texture); }
  virtual Texture* GetTexture4() const { return texture4_; }
  virtual void SetTexture5(Texture* texture) { Replace(&texture5_, texture); }
  virtual Texture* GetTexture5() const { return texture5_; }
  virtual int GetBlendMode() const;
  virtual const AlphaTestEntry& GetTextureEntry() const { return textureEntry_; }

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
