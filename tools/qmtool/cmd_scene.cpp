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
#include <set>
#include <string>
#include <vector>

#include "command.h"
#include "core/vfs.h"
#include "output_file.h"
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

// Why a cell cannot be walked, or empty: path finding needs at least three distinct
// corners that span an area in plan.
std::string DegenerateCell(const SceneData::Network& n, const SceneData::Cell& c) {
  if (c.corners.size() < 3) return "has " + std::to_string(c.corners.size()) + " corner(s); a cell needs 3";
  std::vector<Vector3> at;
  std::set<std::uint32_t> seen;
  for (std::uint32_t corner : c.corners) {
    if (!seen.insert(corner).second) return "names corner " + std::to_string(corner) + " twice";
    for (const SceneData::Point& p : n.points) {
      if (p.number == corner) at.push_back(p.position);
    }
  }
  if (at.size() != c.corners.size()) return {};  // dangling corners are refused before
  float size = 0, area = 0;
  for (std::size_t k = 1; k < at.size(); ++k) {
    size = std::max({size, std::fabs(at[k].x - at[0].x), std::fabs(at[k].z - at[0].z)});
    if (k + 1 < at.size()) {
      const Vector3 a = at[k] - at[0], b = at[k + 1] - at[0];
      area += std::fabs(a.x * b.z - a.z * b.x);
    }
  }
  if (!(area > 1e-6f * size * size)) return "has all its corners on one line (or one spot) in plan";
  return {};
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
  for (const auto& n : scene.networks) {
    for (const SceneData::Cell& c : n.cells) {
      const std::string why = DegenerateCell(n, c);
      if (!why.empty())
        std::fprintf(stderr, "%s: warning: cell %u of network %s %s\n", source.c_str(), c.number,
                     n.name.c_str(), why.c_str());
    }
    for (std::uint32_t c : NonConvexCells(n)) {
      std::fprintf(stderr, "%s: warning: cell %u of network %s is not convex (or winds the wrong way)\n",
                   source.c_str(), c, n.name.c_str());
    }
  }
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
