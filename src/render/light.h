// Fixed-function lights and the scene's light set.
#pragma once

#include <memory>
#include <vector>

#include "render/frame.h"
#include "render/types.h"

class Engine;

enum LightType { kLightDirectional = 0, kLightPoint = 1, kLightSpot = 2 };

class Light {
 public:
  explicit Light(Engine* engine = nullptr) : engine_(engine), frame_(std::make_unique<Frame>()) {}
  virtual ~Light() = default;

  bool IsEnabled() const { return enabled_; }
  void SetEnabled(bool flag) { enabled_ = flag; }
  int GetType() const { return type_; }
  void SetType(int type) { type_ = type; }
  void SetColour(const Colour& c) { colour_ = c; }
  Colour GetColour() const { return colour_; }
  void SetRange(float r) { range_ = r; }
  float GetRange() const { return range_; }
  void SetAttenuation0(float v) { attenuation0_ = v; }
  // -1 means one over the range.
  void SetAttenuation1(float v) { attenuation1_ = v; }
  void SetAttenuation2(float v) { attenuation2_ = v; }
  float GetAttenuation0() const { return attenuation0_; }
  float GetAttenuation1() const { return attenuation1_; }
  float GetAttenuation2() const { return attenuation2_; }
  void SetSpotFalloff(float v) { spotFalloff_ = v; }
  float GetSpotFalloff() const { return spotFalloff_; }
  void SetSpotOuter(float v) { spotOuter_ = v; }
  void SetSpotInner(float v) { spotInner_ = v; }
  float GetSpotOuter() const { return spotOuter_; }
  float GetSpotInner() const { return spotInner_; }
  Frame* GetFrame() { return frame_.get(); }

  // Driver: loads this light into the graphics API as light number n.
  virtual void Apply(int /*n*/) {}

 protected:
  Engine* engine_;  // the creator's
  bool enabled_ = false;
  std::unique_ptr<Frame> frame_;
  int type_ = kLightDirectional;
  Colour colour_{0, 0, 0, 0};
  float attenuation0_ = 0, attenuation1_ = -1, attenuation2_ = 0;
  float spotOuter_ = 0, spotInner_ = 0, spotFalloff_ = 0;
  float range_ = 1000.0f;
};

class LightSet {
 public:
  explicit LightSet(Engine* engine = nullptr) : engine_(engine) {}
  virtual ~LightSet() = default;  // destroys every light

  bool IsLightingEnabled() const { return lightingEnabled_; }
  void SetLightingEnabled(bool flag);
  void SetAmbient(const Colour& c) { ambient_ = c; }
  Colour GetAmbient() const { return ambient_; }
  // Unknown types go to the directional list.
  Light* CreateLight(int type);
  void RemoveLight(Light* light);
  // Switches off the lights of the previous frame, then loads every enabled light of
  // the directional, point and spot lists as API lights 0, 1, 2, ...
  void ApplyLights();
  // Directional first, then spot, then point; null when none is enabled.
  Light* GetFirstEnabledLight() const;
  Light* GetShadowLight() const { return GetFirstEnabledLight(); }
  virtual void ApplyAmbient() {}
  virtual void ApplyBlackAmbient() {}
  void ApplyLightList(const std::vector<std::unique_ptr<Light>>& list);

  int enabledCount() const { return enabledCount_; }
  const std::vector<std::unique_ptr<Light>>& directionalLights() const { return directionalLights_; }
  const std::vector<std::unique_ptr<Light>>& pointLights() const { return pointLights_; }
  const std::vector<std::unique_ptr<Light>>& spotLights() const { return spotLights_; }

 protected:
  // Driver hooks.
  virtual void EnableApiLighting(bool /*flag*/) {}
  virtual void DisableApiLight(int /*n*/) {}
  virtual std::unique_ptr<Light> NewLight();

  Engine* engine_;  // the creator's
  bool lightingEnabled_ = false;
  Colour ambient_{0, 0, 0, 1};
  int enabledCount_ = 0;
  int applying_ = 0;  // next API light number while ApplyLights runs
  std::vector<std::unique_ptr<Light>> directionalLights_;
  std::vector<std::unique_ptr<Light>> pointLights_;
  std::vector<std::unique_ptr<Light>> spotLights_;
};
