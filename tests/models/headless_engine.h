// An engine on the driver that draws nothing, for model tests without a display: the
// meshes copy and skin on the CPU, the materials are the shared class, and there are
// no textures.
#pragma once

#include <memory>

#include "core/module.h"
#include "render/engine.h"

inline Engine* StartHeadlessEngine() {
  ReleaseModule<Engine>();
  Engine* engine = CreateModule<Engine>(nullptr, nullptr, std::make_unique<Driver>());
  engine->InitEngine(EngineSettings{});
  return engine;
}
