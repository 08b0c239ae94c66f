// Model and animation documents for the tests, built with the project's writers.
#pragma once

#include <fstream>
#include <string>

#include "models/model_writer.h"
#include "support/log_support.h"

namespace models_test {

using qmtest::ClearLogText;
using qmtest::LogText;
using qmtest::StartLogAndVfs;

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline ModelReader::Vertex MakeVertex(Vector3 p, Vector3 n = {0, 0, 1}, float u = 0, float v = 0) {
  ModelReader::Vertex vertex;
  vertex.position[0] = p.x;
  vertex.position[1] = p.y;
  vertex.position[2] = p.z;
  vertex.normal[0] = n.x;
  vertex.normal[1] = n.y;
  vertex.normal[2] = n.z;
  vertex.texCoords[0][0] = u;
  vertex.texCoords[0][1] = v;
  return vertex;
}

// A bar standing on the origin: bone "Root" at the origin, bone "Tip" one unit up.
// Vertex 0 (0, 0.5, 0) follows Root, vertex 1 (0, 1.5, 0) follows Tip (normal +x),
// vertex 2 (0.2, 1, 0) both by half.
inline ModelDocument TwoBoneBar() {
  ModelDocument doc;
  ModelReader::SubMesh sub;
  sub.material = "Skin";
  sub.faceCount = 1;
  sub.vertexCount = 3;
  sub.texCoordSets = 1;
  sub.indices = {0, 1, 2};
  sub.vertices = {MakeVertex({0, 0.5f, 0}, {0, 0, 1}, 0, 0), MakeVertex({0, 1.5f, 0}, {1, 0, 0}, 1, 0),
                  MakeVertex({0.2f, 1, 0}, {0, 0, 1}, 0, 1)};
  sub.hasBoneAssignments = true;
  sub.assignments = {{0, 0, 1.0f}, {1, 1, 1.0f}, {2, 0, 0.5f}, {2, 1, 0.5f}};
  doc.subMeshes.push_back(sub);
  ModelReader::MaterialRecord m;
  m.name = "Skin";
  doc.materials.push_back(m);
  ModelReader::BoneRecord root{0, "Root", "", {0, 0, 0}, {0, 0, 0}, 0};
  ModelReader::BoneRecord tip{1, "Tip", "Root", {0, 1, 0}, {0, 0, 0}, 0};
  doc.bones = {root, tip};
  return doc;
}

// An animation for TwoBoneBar: 20 frames at 10 per second; Tip turns 90 degrees about
// +z between frames 0 and 10 and holds; Root has an empty track.
inline AnimationDocument BendTip(const std::string& tipTrackName = "Tip") {
  AnimationDocument doc;
  doc.name = "Bend";
  doc.length = 20;
  doc.frameRate = 10;
  doc.bones = {{0, "Root", {0, 0, 0}, {0, 0, 0}, 0}, {1, "Tip", {0, 1, 0}, {0, 0, 0}, 0}};
  AnimationReader::Track root{"Root", {}};
  AnimationReader::Track tip{tipTrackName, {}};
  tip.keyframes.push_back({0, {0, 0, 0}, {0, 0, 0}, 0});
  tip.keyframes.push_back({10, {0, 0, 0}, {0, 0, 1}, 1.5707964f});
  doc.tracks = {root, tip};
  return doc;
}

}  // namespace models_test
