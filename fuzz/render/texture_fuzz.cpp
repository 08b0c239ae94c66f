// Pictures of any bytes made into each driver's resources, at whatever size they decode
// to: a background image, a sprite, a colour texture and a bump map, on the software
// Direct3D device and on OpenGL. The first byte picks the driver; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/module.h"
#include "core/vfs.h"
#include "platform/window.h"
#include "render/d3d9/engine_directx.h"
#include "render/engine.h"
#include "render/image.h"
#include "render/opengl/engine_opengl.h"
#include "render/sprite.h"
#include "render/texture.h"
#include "support/gl_leak_check.h"

namespace {

struct Driven {
  std::unique_ptr<platform::Window> window;
  std::unique_ptr<Engine> engine;
};

Driven Start(std::unique_ptr<Driver> driver, DriverType type) {
  Driven d;
  d.window = platform::Window::Create(platform::WindowConfig{});
  d.engine = std::make_unique<Engine>(std::move(driver));
  d.engine->SetDriverType(type);
  EngineSettings settings;
  settings.window = d.window.get();
  const bool started = d.window && d.engine->InitEngine(settings);
  if (started && type == DriverType::OpenGL) KeepGlDriversLoaded();
  if (!started) {
    std::fprintf(stderr, "texture_fuzz: the %s driver does not start; its inputs are skipped\n",
                 type == DriverType::OpenGL ? "OpenGL" : "Direct3D");
    d.engine.reset();
  }
  return d;
}

Driven* StartBoth() {
  // OpenGL needs a display of some kind; the software device runs on any.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  CreateVfs();
  return new Driven[2]{Start(std::make_unique<EngineDirectX>(), DriverType::DirectX),
                       Start(std::make_unique<EngineOpenGL>(), DriverType::OpenGL)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Driven* drivers = StartBoth();
  if (size < 1) return 0;
  Engine* engine = drivers[data[0] & 1].engine.get();
  if (!engine) return 0;
  if (std::FILE* f = std::fopen("Fuzz.png", "wb")) {
    const bool written = std::fwrite(data + 1, 1, size - 1, f) == size - 1;
    if (std::fclose(f) != 0 || !written) return 0;
  } else {
    return 0;
  }
  // The resources look their engine up as the game's.
  ModuleSlot<Engine>::instance = engine;
  if (Image* image = engine->LoadImage("Fuzz.png")) engine->ReleaseImage(image);
  if (Sprite* sprite = engine->LoadSprite("Fuzz.png")) engine->ReleaseSprite(sprite);
  if (Texture* texture = engine->LoadTexture("Fuzz.png")) engine->ReleaseTexture(texture);
  if (Texture* bump = engine->LoadBumpMap("Fuzz.png")) engine->ReleaseTexture(bump);
  ModuleSlot<Engine>::instance = nullptr;
  return 0;
}
