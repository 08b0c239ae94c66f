// qmtool scene: build a ".scn" scene file from its readable source, or dump one as that
// source. The source format is described in world/scene_source.h.
//
//   qmtool scene build <source> <out.scn> [--version 1|2|3] [--entities <Entities.edb or its source>]
//   qmtool scene dump <file.scn>
//   qmtool scene preview <file.scn> <camera name or number> <out.png> [--game <folder>]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "build_source.h"
#include "command.h"
#include "core/text.h"
#include "core/vfs.h"
#include "databases/entity_manager.h"
#include "output_file.h"
#include "render/image.h"
#include "render/light.h"
#include "scene_checks.h"
#include "scene_preview.h"
#include "world/scene_loader.h"
#include "world/scene_source.h"

namespace {

// Turns scene files into readable source and back, and draws one camera's view of a scene over its
// background picture. RunScene picks a subcommand by its first word and passes on the remaining
// arguments. Building parses the source into a SceneData, checks it, encodes it and loads the
// bytes back before writing them; dumping and previewing start from bytes and decode them into the
// same structure. The subcommands return 0 on success, 1 when the work fails and 2 when the
// command line is wrong, with messages on stderr. Files are read whole and in binary mode, so no
// byte is altered on the way.
bool ReadFile(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// The entity names of an entity database, or of its record source; false with a message.
bool ReadEntityNames(const std::string& path, std::vector<std::string>* names) {
  std::string text;
  if (!ReadFile(path, &text)) {
    std::fprintf(stderr, "qmtool scene build: cannot read %s\n", path.c_str());
    return false;
  }
  // Starts as the file's own bytes, which is already right for a built database. When the text
  // does not begin with the database's marker it is taken as record source, and BuildFromSource
  // fills this buffer instead, so both kinds reach the same Decode call.
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  if (text.compare(0, 11, "QMENTITYBDD") != 0) {
    std::string error;
    if (!BuildFromSource(path, text, &bytes, &error)) {
      std::fprintf(stderr, "qmtool scene build: %s\n", error.c_str());
      return false;
    }
  }
  std::vector<EntityRecord> records;
  if (!EntityManager::Decode(bytes, &records)) {
    std::fprintf(stderr, "qmtool scene build: %s is no entity database\n", path.c_str());
    return false;
  }
  for (const EntityRecord& r : records) names->push_back(r.name);
  return true;
}

// Letters to change, add or drop to turn a into b, ignoring case.
std::size_t Distance(const std::string& a, const std::string& b) {
  // A single row of the edit distance table is kept. After round i, row[j] is the cost of turning
  // the first i letters of a into the first j letters of b. Before the first round a is empty, so
  // reaching j letters takes j additions. For "Lamp" and "Lump" the final value is 1, the one
  // changed letter.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // The cell up and to the left, from the previous round. It has to be saved here because the
    // next line overwrites it.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // Still the previous round's value; it becomes the diagonal of the next column, after row[j]
      // has been replaced.
      const std::size_t up = row[j];
      const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) == std::tolower(static_cast<unsigned char>(b[j - 1]));
      // The three choices are dropping a letter of a (row[j], not yet updated), adding a letter of
      // b (row[j - 1], already updated) and changing one letter into the other, which is free when
      // they match.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

// Every check runs before WriteOutputFile, so a source that fails one of them leaves an existing
// output file untouched.
int Build(const std::vector<std::string>& args) {
  std::string source, output, entityFile;
  // 0 stands for no version asked for; the scene then keeps the version that parsing gave it.
  int version = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--version" && i + 1 < args.size()) {
      version = std::atoi(args[++i].c_str());
    } else if (args[i] == "--entities" && i + 1 < args.size()) {
      entityFile = args[++i];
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
    std::fprintf(stderr, "usage: qmtool scene build <source> <out.scn> [--version 1|2|3] [--entities <database>]\n");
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
  // Runs after the version has been overridden, so these checks see the scene exactly as it will
  // be encoded.
  for (const std::string& w : SceneWarnings(scene)) std::fprintf(stderr, "%s: warning: %s\n", source.c_str(), w.c_str());
  // A misspelled entity would only be missing in the game, without a word.
  if (!entityFile.empty()) {
    std::vector<std::string> names;
    if (!ReadEntityNames(entityFile, &names)) return 1;
    // Set rather than returning at once, so that one run reports all the unknown names.
    bool unknown = false;
    for (const SceneData::Placement& p : scene.placements) {
      if (std::any_of(names.begin(), names.end(), [&](const std::string& n) { return EqualsNoCase(n, p.entity); }))
        continue;
      std::string closest;
      // Suggests a name at most two edits away. The comparison is strict, so the first of equally
      // close names stays: for "Dor", with "Door" and then "Dog" in the database, both are one
      // edit away and "Door" is suggested. With nothing that close, the message has no suggestion.
      for (const std::string& n : names)
        if (Distance(n, p.entity) <= 2 && (closest.empty() || Distance(n, p.entity) < Distance(closest, p.entity)))
          closest = n;
      std::fprintf(stderr, "%s: placement of entity %s, which %s does not have%s\n", source.c_str(), p.entity.c_str(),
                   entityFile.c_str(), closest.empty() ? "" : (" (did you mean " + closest + "?)").c_str());
      unknown = true;
    }
    if (unknown) return 1;
  } else if (!scene.placements.empty()) {
    std::fprintf(stderr,
                 "%s: warning: the names of the %zu placed entities are not checked (--entities <entity database> "
                 "checks them)\n",
                 source.c_str(), scene.placements.size());
  }
  std::vector<std::uint8_t> bytes = EncodeScene(scene);

  // Read it back the way the game will.
  // The lights outlive the loader, which hands its lights back to them when it goes.
  LightSet lights;
  SceneLoader loader;
  loader.SetLightSet(&lights);
  // The output path is only passed along here; the bytes come from memory and nothing has been
  // written yet.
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

// The source goes to stdout and all messages to stderr, so the output can be redirected into a
// file that builds again without warnings mixed into it.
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
  // The span looks at the string's bytes in place, without a copy.
  SceneDecodeResult r =
      DecodeScene(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), &scene);
  // Each error returns from here, so nothing is printed on stdout unless the whole file decoded.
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

// The camera's background, read from the game folder (--game, else the folder above the
// scene file's "Scenes"), with the scene drawn over it.
int Preview(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  std::string game;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--game" && i + 1 < args.size()) {
      game = args[++i];
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() != 3) {
    std::fprintf(stderr, "usage: qmtool scene preview <file.scn> <camera name or number> <out.png> [--game <folder>]\n");
    return 2;
  }
  const std::string& file = positional[0];
  std::string bytes;
  if (!ReadFile(file, &bytes)) {
    std::fprintf(stderr, "qmtool scene preview: cannot read %s\n", file.c_str());
    return 1;
  }
  SceneData scene;
  if (!DecodeScene(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), &scene).ok()) {
    std::fprintf(stderr, "%s: not a scene file the game reads\n", file.c_str());
    return 1;
  }
  // One past the last camera means not found, which also covers a scene without cameras.
  std::size_t camera = scene.cameras.size();
  for (std::size_t i = 0; i < scene.cameras.size(); ++i) {
    // Numbers count from 0 and are compared as text, so "01" does not find camera 1. The first
    // match in scene order wins: if camera 0 is named "1", the argument "1" picks camera 0.
    if (EqualsNoCase(scene.cameras[i].name, positional[1]) || std::to_string(i) == positional[1]) {
      camera = i;
      break;
    }
  }
  if (camera == scene.cameras.size()) {
    std::string names;
    for (const SceneData::Camera& c : scene.cameras) names += (names.empty() ? "" : ", ") + c.name;
    std::fprintf(stderr, "%s: no camera %s (the scene has %s)\n", file.c_str(), positional[1].c_str(),
                 names.empty() ? "none" : names.c_str());
    return 1;
  }
  if (game.empty()) {
    // Made absolute first, because a bare file name such as "a.scn" has no parent folder to look
    // at. "Game/Scenes/a.scn" gives "Game", while "Game/Test/a.scn" gives "Game/Test", the scene's
    // own folder.
    const std::filesystem::path folder = std::filesystem::absolute(file).parent_path();
    game = (EqualsNoCase(folder.filename().string(), "Scenes") ? folder.parent_path() : folder).string();
  }
  Vfs vfs(game + "/");
  // The scene stores the background as a game file name; this turns it into a path on disk that
  // the PNG reader can open.
  const std::string background = vfs.DiskPath(scene.cameras[camera].renderFile);
  Image image;
  if (!LoadPng(Widen(background, 4096), &image)) {
    std::fprintf(stderr, "qmtool scene preview: cannot read the background %s of camera %s\n", background.c_str(),
                 scene.cameras[camera].name.c_str());
    return 1;
  }
  // The picture takes its size from the background, and the scene is drawn into this copy of the
  // pixels, so the background file itself is only read.
  PreviewPicture picture{image.GetWidth(), image.GetHeight(), image.ToRgba()};
  DrawScenePreview(scene, camera, &picture);
  if (!SavePngRgba(positional[2], picture.width, picture.height, picture.rgba.data())) {
    std::fprintf(stderr, "qmtool scene preview: cannot write %s\n", positional[2].c_str());
    return 1;
  }
  std::printf("%s: camera %s over %s\n", positional[2].c_str(), scene.cameras[camera].name.c_str(), background.c_str());
  return 0;
}

// The subcommand word is cut off before the call, so each function finds its own first argument at
// index 0. No argument or an unknown word ends at the usage text.
int RunScene(const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "build") return Build({args.begin() + 1, args.end()});
  if (!args.empty() && args[0] == "dump") return Dump({args.begin() + 1, args.end()});
  if (!args.empty() && args[0] == "preview") return Preview({args.begin() + 1, args.end()});
  std::fprintf(stderr,
               "usage: qmtool scene build <source> <out.scn> [--version N] [--entities <database>] | scene dump "
               "<file.scn> | scene preview <file.scn> <camera> <out.png>\n");
  return 2;
}

// The variable exists for its initializer, which adds the command to the table during static
// initialization, so no list elsewhere in this file has to name it.
const bool registered = RegisterCommand(
    {"scene",
     "build <source> <out.scn> [--version N] [--entities DB] | dump <file.scn> | preview <file.scn> <camera> <out.png>: "
     "scene files",
     &RunScene});

}  // namespace
