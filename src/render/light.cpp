/*
 * Creates, removes and loads a scene's lights, which are kept in one owning list per light type.
 * ApplyLights hands API light numbers to the enabled lights through the counter applying_, which
 * ApplyLightList advances from list to list.
 */
#include "render/light.h"

#include <algorithm>

void LightSet::SetLightingEnabled(bool flag) {
  if (flag == lightingEnabled_) return;
  lightingEnabled_ = flag;
  EnableApiLighting(flag);
}

std::unique_ptr<Light> LightSet::NewLight() {
  return std::make_unique<Light>(engine_);
}

Light* LightSet::CreateLight(int type) {
  std::unique_ptr<Light> light = NewLight();
  light->SetType(type);
  auto& list = type == kLightPoint ? pointLights_ : type == kLightSpot ? spotLights_ : directionalLights_;
  list.push_back(std::move(light));
  return list.back().get();
}

void LightSet::RemoveLight(Light* light) {
  for (auto* list : {&directionalLights_, &pointLights_, &spotLights_}) {
    auto it = std::find_if(list->begin(), list->end(), [&](const auto& p) { return p.get() == light; });
    if (it != list->end()) {
      list->erase(it);
      return;
    }
  }
}

void LightSet::ApplyLights() {
  // Uses last frame's count: if three lights were loaded then and one now, numbers 1 and 2 must
  // not stay on.
  for (int i = 0; i < enabledCount_; ++i) DisableApiLight(i);
  applying_ = 0;
  ApplyLightList(directionalLights_);
  ApplyLightList(pointLights_);
  ApplyLightList(spotLights_);
  enabledCount_ = applying_;
}

void LightSet::ApplyLightList(const std::vector<std::unique_ptr<Light>>& list) {
  for (const auto& light : list) {
    if (!light->IsEnabled()) continue;
    light->Apply(applying_++);
  }
}

Light* LightSet::GetFirstEnabledLight() const {
  // Spot lights come before point lights here, unlike the numbering order in ApplyLights.
  for (auto* list : {&directionalLights_, &spotLights_, &pointLights_}) {
    for (const auto& light : *list) {
      if (light->IsEnabled()) return light.get();
    }
  }
  return nullptr;
}
