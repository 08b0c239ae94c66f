// The binary scene file ("QMSCN") as plain data, exactly as stored: the one reader and
// the one writer of the format. The loader turns this into live scene objects; the
// tools build and dump it.
//
// Layout (little-endian, strings are a u32 byte count and the bytes): magic, version;
// project name, geometry count G, camera count C, light count L, ambient RGBA, placement
// count E; G geometry records, C cameras, image area count and records, network count
// and records, L lights, E placements. Version 3 adds the cameras' auto-select flag and
// six light values; versions 2 and 3 add each network's optional cell tree. Any version
// may end with the music block: "MUSC", the scene's piece, a camera count K and K
// strings, the first K cameras' own pieces (empty: the scene's). A file without it (every
// older one) has no music, and a reader that knows no such block ignores it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/math.h"
#include "databases/text_ref.h"
#include "render/types.h"

struct SceneData {
  struct Geometry {
    std::string name;
    Colour colour{1, 1, 1, 1};
    std::vector<Vector3> vertices;
    std::vector<std::array<std::uint32_t, 3>> faces;
  };
  struct Camera {
    std::uint32_t number = 0;
    std::string name;
    Vector3 position, axis;
    float angle = 0, fieldOfView = 45, nearClip = 1, farClip = 1000;
    std::string renderFile, depthFile;
    std::uint32_t autoSelect = 1;  // version 3 only; exactly 1 is true
    std::string music;             // the music block; empty: the scene's
  };
  struct Area {
    std::uint32_t number = 0;
    std::string name;
    std::int32_t camera = -1;
    float highX = 0, highY = 0, lowX = 0, lowY = 0;  // the high corner is stored first
    TextRef textId;
    std::string actions[4];
  };
  struct Point {
    std::uint32_t number = 0;
    std::string name;
    Vector3 position, axis;
    float angle = 0;
  };
  struct Cell {
    std::uint32_t number = 0;
    std::int32_t camera = -1;
    std::vector<std::uint32_t> corners;  // point numbers
  };
  // Tree nodes in file order: each split node is followed by its right subtree (when
  // its right flag is set), then by its left subtree.
  struct TreeNode {
    std::int32_t kind = -1;  // 0 split, -1 leaf
    Vector3 point, normal;
    bool right = false, left = false;
    std::vector<std::uint32_t> cells;  // cell numbers, leaves only
  };
  struct Network {
    std::uint32_t number = 0;
    std::string name;
    std::vector<Point> points;
    std::vector<Cell> cells;
    bool hasTree = false;  // versions 2 and 3
    std::vector<TreeNode> tree;
  };
  struct Light {
    std::uint32_t type = 0;  // 0 directional, 1 omni; others are read and skipped
    Colour colour{1, 1, 1, 1};
    Vector3 position, axis;
    float angle = 0, range = 1000;
    // Version 3: constant, linear and quadratic attenuation, spot falloff, outer and
    // inner cone angle.
    float extra[6] = {0, -1, 0, 0, 0, 0};
  };
  struct Placement {
    std::string entity;
    std::uint32_t network = 0xFFFFFFFF;
    std::uint32_t point = 0xFFFFFFFF;
  };

  std::uint32_t version = 3;
  std::string project;
  Colour ambient{0, 0, 0, 1};
  std::vector<Geometry> geometry;
  std::vector<Camera> cameras;
  std::vector<Area> areas;
  std::vector<Network> networks;
  std::vector<Light> lights;
  std::vector<Placement> placements;
  std::string music;  // the music block; empty: none
};

enum class SceneDecodeError { None, BadMagic, BadVersion, Truncated, BadTreeNode };

struct SceneDecodeResult {
  SceneDecodeError error = SceneDecodeError::None;
  std::uint32_t version = 0;  // as read, also when refused
  std::int32_t badKind = 0;   // the tree node kind for BadTreeNode
  bool ok() const { return error == SceneDecodeError::None; }
};

inline constexpr char kSceneMagic[] = "QMSCN";
inline constexpr char kSceneMusicTag[] = "MUSC";
inline constexpr std::uint32_t kSceneVersion = 3;
inline constexpr std::size_t kSceneMaxString = 1024;  // strings are shorter than this

// Versions 1 to 3. Never reads past the data and allocates no more than it holds.
SceneDecodeResult DecodeScene(std::span<const std::uint8_t> data, SceneData* out);
// In data.version's layout (1, 2 or 3); fields that version lacks are left out.
std::vector<std::uint8_t> EncodeScene(const SceneData& data);
