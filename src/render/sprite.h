// A textured rectangle drawn in screen space (cursor, icons, inventory items).
#pragma once

#include <string>

#include "render/shared_resource.h"
#include "render/types.h"

class Engine;
class Texture;

class Sprite : public SharedResource {
 public:
  explicit Sprite(Engine* engine = nullptr) : engine_(engine) {}
  ~Sprite() override;  // releases its texture through the engine
  // Takes the named texture from the texture dictionary.
  virtual bool Load(const std::string& name);
  // A texture of RGBA rows made in memory (a saved game's picture); never shared.
  bool LoadRgba(const std::string& name, const std::uint8_t* rgba, int width, int height);
  // The texture's name, or null without a texture.
  const char* GetName() const;
  int GetWidth() const;
  int GetHeight() const;
  void SetScale(float x, float y) {
    scaleX_ = x;
    scaleY_ = y;
  }
  // Top-left at (position.x, position.y) pixels, size = scale x texture size, tinted.
  virtual void Draw(const Point2& /*position*/, const Colour& /*colour*/) {}

  void GetScale(float* x, float* y) const {
    *x = scaleX_;
    *y = scaleY_;
  }
  Texture* GetTexture() const { return texture_; }

 protected:
  Engine* engine_;              // the creator's
  Texture* texture_ = nullptr;  // counted reference
  float scaleX_ = 1.0f;
  float scaleY_ = 1.0f;
};
