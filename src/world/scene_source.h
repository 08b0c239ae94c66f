// The readable source of a scene file, as qmtool builds and dumps it. Record text:
// "key = value" lines, "[section]" lines that begin a record, "#" comment lines; a
// value is a list of blank-separated tokens, a token may be quoted ("..." with \\ \"
// \n \r \t \xHH escapes). Text is stored byte for byte.
//
//   format = scene          version = 3 (1 and 2 for old files)
//   project = Demo          ambient = r g b a
//   music = "Music/Yard.ogg" (optional: the piece that plays while the scene is shown)
//   [camera]    number name position axis angle fov near far render depth auto
//               music (optional: the piece while this camera is current; none: the scene's)
//               set (a Wavefront OBJ set the bake tool renders; not stored)
//   [area]      number name camera low (x y) high (x y) text (six characters) actions (4)
//   [network]   number name tree (none | build | stored)
//   [point]     number name position axis angle          (of the last network)
//   [cell]      number camera corners (point numbers)    (of the last network)
//   [node]      kind (split | leaf) point normal right left cells   (stored trees, file order)
//   [light]     type (0 directional, 1 omni) colour position axis angle range
//               attenuation (3) spot (falloff outer inner)
//   [geometry]  name colour obj (a Wavefront OBJ file) | vertices + faces
//   [placement] entity network point ("none" for 0xFFFFFFFF)
//
// Positions are in the engine's frame (y up), angles in radians; an OBJ file is read as
// it is (its v and f lines; polygons become fans; 1-based and negative indices).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "world/scene_data.h"

// baseDir resolves the OBJ file names. False with a "line N: ..." message on bad input.
// cameraSets, when given, receives each camera's set file (empty when it names none);
// warnings, when given, "line N: ..." for references to cameras, networks or points
// that do not exist and for numbers given twice.
bool ParseSceneSource(std::string_view text, const std::string& baseDir, SceneData* out, std::string* error,
                      std::vector<std::string>* cameraSets = nullptr,
                      std::vector<std::string>* warnings = nullptr);
// The source that builds the same bytes (geometry written inline).
std::string FormatSceneSource(const SceneData& data);

// Replaces network's stored tree by the one the runtime would build for it.
void BuildStoredTree(SceneData::Network* network);
// Cells that are not convex (by number), for warnings.
std::vector<std::uint32_t> NonConvexCells(const SceneData::Network& network);
