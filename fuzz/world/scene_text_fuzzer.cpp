// The camera and geometry documents (the input split at its first zero byte), and the
// same bytes as a qmtool scene source.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "render/light.h"
#include "world/scene_loader.h"
#include "world/scene_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static LightSet lights;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t split = text.find('\0');
  std::string_view camera = text.substr(0, split);
  std::string_view geometry = split == std::string_view::npos ? std::string_view() : text.substr(split + 1);
  SceneLoader loader;
  loader.SetLightSet(&lights);
  loader.LoadTextSceneFromMemory(camera, geometry, "fuzz/scene.cam");

  SceneData scene;
  std::string error;
  // No OBJ files are read: the base folder does not exist.
  if (ParseSceneSource(text, "/nonexistent/", &scene, &error)) {
    std::vector<std::uint8_t> bytes = EncodeScene(scene);
    loader.LoadSceneFromMemory(bytes, "fuzz.scn", std::nullopt);
  }
  return 0;
}
