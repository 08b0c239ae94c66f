// qmtool scene: build a ".scn" scene file from its readable source, or dump one as that
// source. The source format is described in world/scene_source.h.
//
//   qmtool scene build <source> <out.scn> [--version 1|2|3]
//   qmtool scene dump <file.scn>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "command.h"
#include "core/vfs.h"
#include "output_file.h"
#include "scene_checks.h"
#include "render/light.h"
#include "world/scene_loader.h"
#include "world/scene_source.h"

namespace {

bool ReadFile(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

int Build(const std::vector<std::string>& args) {
  std::string source, output;
  int version = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--version" && i + 1 < args.size()) {
      version = std::atoi(args[++i].c_str());
    } else if (source.empty()) {
      source = args[i];
    } else if (output.empty()) {
      output = args[i];
    } else {
      std::fprintf(stderr, "qmtool scene build: unexpected argument '%s'\n", args[i].c_str());
      return 2;
    }
  }
  if (source.empty() || output.empty()) {
    std::fprintf(stderr, "usage: qmtool scene build <source> <out.scn> [--version 1|2|3]\n");
    return 2;
  }
  std::string text;
  if (!ReadFile(source, &text)) {
    std::fprintf(stderr, "qmtool scene build: cannot read %s\n", source.c_str());
    return 1;
  }
  SceneData scene;
  std::string error;
  std::vector<std::string> warnings;
  if (!ParseSceneSource(text, GetDirectory(source), &scene, &error, nullptr, &warnings)) {
    std::fprintf(stderr, "%s: %s\n", source.c_str(), error.c_str());
    return 1;
  }
  for (const std::string& w : warnings) std::fprintf(stderr, "%s: warning: %s\n", source.c_str(), w.c_str());
  if (version) {
    if (version < 1 || version > static_cast<int>(kSceneVersion)) {
      std::fprintf(stderr, "qmtool scene build: version is 1, 2 or 3\n");
      return 2;
    }
    scene.version = static_cast<std::uint32_t>(version);
  }
  for (const std::string& w : SceneWarnings(scene)) std::fprintf(stderr, "%s: warning: %s\n", source.c_str(), w.c_str());
  std::vector<std::uint8_t> bytes = EncodeScene(scene);

  // Read it back the way the game will.
  // The lights outlive the loader, which hands its lights back to them when it goes.
  LightSet lights;
  SceneLoader loader;
  loader.SetLightSet(&lights);
  if (!loader.LoadSceneFromMemory(bytes, output, std::nullopt)) {
    std::fprintf(stderr, "qmtool scene build: the scene does not read back\n");
    return 1;
  }
  if (!WriteOutputFile("qmtool scene build", output, bytes)) return 1;
  std::printf(
      "%s: version %u, %zu cameras, %zu image areas, %zu networks, %zu lights, %zu geometry objects, "
      "%zu placements, %zu bytes\n",
      output.c_str(), scene.version, scene.cameras.size(), scene.areas.size(), scene.networks.size(),
      scene.lights.size(), scene.geometry.size(), scene.placements.size(), bytes.size());
  return 0;
}

int Dump(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: qmtool scene dump <file.scn>\n");
    return 2;
  }
  std::string bytes;
  if (!ReadFile(args[0], &bytes)) {
    std::fprintf(stderr, "qmtool scene dump: cannot read %s\n", args[0].c_str());
    return 1;
  }
  SceneData scene;
  SceneDecodeResult r =
      DecodeScene(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), &scene);
  switch (r.error) {
    case SceneDecodeError::None:
      break;
    case SceneDecodeError::BadMagic:
      std::fprintf(stderr, "%s: not a scene file\n", args[0].c_str());
      return 1;
    case SceneDecodeError::BadVersion:
      std::fprintf(stderr, "%s: version %u is not 1, 2 or 3\n", args[0].c_str(), r.version);
      return 1;
    case SceneDecodeError::BadTreeNode:
      std::fprintf(stderr, "%s: cell tree node of kind %d\n", args[0].c_str(), r.badKind);
      return 1;
    case SceneDecodeError::Truncated:
      std::fprintf(stderr, "%s: truncated or corrupt\n", args[0].c_str());
      return 1;
  }
  std::fputs(FormatSceneSource(scene).c_str(), stdout);
  // Old files hold what the builder now warns about; the game loads them as they are.
  for (const std::string& w : SceneWarnings(scene)) std::fprintf(stderr, "%s: warning: %s\n", args[0].c_str(), w.c_str());
  return 0;
}

int RunScene(const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "build") return Build({args.begin() + 1, args.end()});
  if (!args.empty() && args[0] == "dump") return Dump({args.begin() + 1, args.end()});
  std::fprintf(stderr,
               "usage: qmtool scene build <source> <out.scn> [--version N] | scene dump <file.scn>\n");
  return 2;
}

const bool registered = RegisterCommand(
    {"scene", "build <source> <out.scn> [--version N] | dump <file.scn>: scene files", &RunScene});

}  // namespace
