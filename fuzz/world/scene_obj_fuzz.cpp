// Wavefront OBJ files of any bytes as a scene source's geometry, then through the scene
// file the runtime reads.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "world/scene_loader.h"
#include "world/scene_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (std::FILE* f = std::fopen("fuzz.obj", "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    return 0;
  }
  SceneData scene;
  std::string error;
  const char* source =
      "format = scene\nversion = 3\nproject = Fuzz\n[geometry]\nname = Floor\nobj = fuzz.obj\n";
  if (!ParseSceneSource(source, "./", &scene, &error)) return 0;
  SceneLoader loader;
  loader.LoadSceneFromMemory(EncodeScene(scene), "fuzz.scn", std::nullopt);
  return 0;
}
