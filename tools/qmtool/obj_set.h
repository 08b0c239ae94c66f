// A 3D set for baking backgrounds: a Wavefront OBJ file (v, vt, vn, f, usemtl, mtllib;
// polygons become fans, 1-based and negative indices) with its MTL materials (newmtl,
// Ka, Kd, map_Kd). Positions are in the engine's frame (y up); front faces turn
// clockwise, as in the scene geometry. Faces without normals get their face normal.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/math.h"

struct ObjSet {
  struct Material {
    std::string name;
    std::array<float, 3> ambient{0.2f, 0.2f, 0.2f};
    std::array<float, 3> diffuse{0.8f, 0.8f, 0.8f};
    std::string texture;  // path of the map_Kd picture, resolved; empty for none
  };
  struct Corner {
    Vector3 position;
    Vector3 normal;
    float u = 0, v = 0;
  };
  // Triangles of one material, three corners each.
  struct Group {
    std::string material;
    bool textured = false;
    std::vector<Corner> corners;
  };
  std::vector<Material> materials;
  std::vector<Group> groups;

  std::size_t TriangleCount() const;
};

// False with a "file:line: ..." message on bad input.
bool ReadObjSet(const std::string& path, ObjSet* out, std::string* error);
