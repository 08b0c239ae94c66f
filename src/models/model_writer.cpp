/*
 * Turns a model or an animation held in memory into FBS text, appended piece by piece to one
 * string that is returned whole. Both writers share the helpers for number lists, quoted names and
 * bone entries, and each real passes through FbsReal, so number formatting is decided in one
 * place. No state survives a call. The input is not checked: counts, indices and names go out as
 * given, so the caller must keep them consistent.
 */
#include "models/model_writer.h"

#include <cmath>
#include <cstdio>

namespace {

// Each number brings its own leading space, so {1, 0, 0.5} becomes "( 1.000000 0.0 0.500000 )".
void Reals(std::string& out, const float* v, int n) {
  out += "(";
  for (int i = 0; i < n; ++i) {
    out += ' ';
    out += FbsReal(v[i]);
  }
  out += " )";
}

void Vec(std::string& out, const Vector3& v) {
  const float a[3] = {v.x, v.y, v.z};
  Reals(out, a, 3);
}

std::string Quoted(const std::string& s) {
  return "\"" + s + "\"";
}

// One ".Bones" entry a line: id, name and rest pose.
template <class Bone>
void Bones(std::string& out, const std::vector<Bone>& bones) {
  // A template because models pass BoneRecord and animations pass BasePose; both need id, name,
  // position, axis and angle. The rotation is written as axis first, then angle.
  for (const Bone& b : bones) {
    out += "      [ .BoneId " + std::to_string(b.id) + " .Name " + Quoted(b.name) + " .Position ";
    Vec(out, b.position);
    const float rotation[4] = {b.axis.x, b.axis.y, b.axis.z, b.angle};
    out += " .Rotation ";
    Reals(out, rotation, 4);
    out += " ]\n";
  }
}

}  // namespace

std::string FbsReal(double value) {
  char buf[64];
  // NaN and infinity would print as words, so they become zero. The next test also catches
  // negative zero, which therefore loses its sign.
  if (!std::isfinite(value)) value = 0;
  if (value == 0) return "0.0";
  if (std::fabs(value) < 1e-4) {
    // Exponent form for tiny values; its sign is always '-'.
    std::snprintf(buf, sizeof buf, "%.6e", value);
  } else {
    // Six decimals, so 0.5 gives "0.500000". Any float fits the buffer: the largest takes 39
    // digits, a point, six decimals and perhaps a sign, 47 characters.
    std::snprintf(buf, sizeof buf, "%.6f", value);
  }
  return buf;
}

std::string WriteModelDocument(const ModelDocument& model) {
  std::string out;
  out.reserve(1 << 20);
  out += "[\n  .Version " + std::to_string(model.version) + "\n";
  out += "  .NumSubMeshes " + std::to_string(model.subMeshes.size()) + "\n";
  out += "  .NumMaterials " + std::to_string(model.materials.size()) + "\n";
  out += "  .Mesh (\n";
  for (const ModelReader::SubMesh& sub : model.subMeshes) {
    out += "    [\n      .Material " + Quoted(sub.material) + "\n";
    out += "      .Use32BitIndexes " + std::to_string(sub.use32BitIndexes ? 1 : 0) + "\n";
    // This count and the vertex count come from the fields, not from the list sizes, so they must
    // match the lists; a face is three entries of indices.
    out += "      .NumFaces " + std::to_string(sub.faceCount) + "\n";
    out += "      .NumVertices " + std::to_string(sub.vertexCount) + "\n";
    out += "      .VertexColours " + std::to_string(sub.vertexColours ? 1 : 0) + "\n";
    out += "      .TexCoordsSets " + std::to_string(sub.texCoordSets) + "\n";
    out += "      .Faces (";
    for (std::size_t i = 0; i < sub.indices.size(); ++i) {
      // A line break comes before entries 0, 24, 48 and so on, which puts eight triangles on a
      // line.
      out += (i % 24 == 0) ? "\n        " : " ";
      out += std::to_string(sub.indices[i]);
    }
    out += " )\n      .Vertices (\n";
    for (const ModelReader::Vertex& v : sub.vertices) {
      out += "        ( ";
      for (float p : v.position) out += FbsReal(p) + " ";
      for (float n : v.normal) out += FbsReal(n) + " ";
      // A vertex with two sets has 3 + 3 + 2 * 2 = 10 numbers. texCoordSets must not exceed
      // kMaxTexCoordSets, the size of the array read here.
      for (int s = 0; s < sub.texCoordSets; ++s) {
        out += FbsReal(v.texCoords[s][0]) + " " + FbsReal(v.texCoords[s][1]) + " ";
      }
      out += ")\n";
    }
    out += "      )\n";
    // The flag decides, not the list: when it is false, assignments are left out even if present.
    if (sub.hasBoneAssignments) {
      out += "      .BoneAssignments (\n";
      for (const ModelReader::BoneAssignment& a : sub.assignments) {
        out += "        ( " + std::to_string(a.vertex) + " " + std::to_string(a.bone) + " " +
               FbsReal(a.weight) + " )\n";
      }
      out += "      )\n";
    }
    out += "    ]\n";
  }
  out += "  )\n  .Materials (\n";
  for (const ModelReader::MaterialRecord& m : model.materials) {
    out += "    [\n      .Name " + Quoted(m.name) + "\n      .Ambient ";
    Reals(out, m.ambient, 3);
    out += "\n      .Diffuse ";
    Reals(out, m.diffuse, 4);
    out += "\n      .Specular ";
    Reals(out, m.specular, 4);
    out += "\n      .Emissive ";
    Reals(out, m.emissive, 3);
    out += "\n";
    if (!m.texture.empty()) out += "      .Texture " + Quoted(m.texture) + "\n";
    if (!m.lightmap.empty()) out += "      .Lightmap " + Quoted(m.lightmap) + "\n";
    if (!m.bumpmap.empty()) out += "      .Bumpmap " + Quoted(m.bumpmap) + "\n";
    if (model.hasCrop) {
      out += "      .Crop ";
      Reals(out, m.crop, 4);
      out += "\n";
    }
    out += "    ]\n";
  }
  out += "  )\n";
  if (!model.bones.empty()) {
    out += "  .Skeleton [\n    .NumBones " + std::to_string(model.bones.size()) + "\n    .Bones (\n";
    Bones(out, model.bones);
    out += "    )\n    .BoneHierarchy (\n";
    for (const ModelReader::BoneRecord& b : model.bones) {
      // Child first, then parent. A bone without a parent gets no entry, which the reader's
      // records show as an empty parent.
      if (!b.parent.empty()) out += "      ( " + Quoted(b.name) + " " + Quoted(b.parent) + " )\n";
    }
    out += "    )\n  ]\n";
  }
  out += "]\n";
  return out;
}

std::string WriteAnimationDocument(const AnimationDocument& animation) {
  std::string out;
  out += "[\n  .Skeleton [\n    .NumBones " + std::to_string(animation.bones.size()) + "\n    .Bones (\n";
  Bones(out, animation.bones);
  out += "    )\n  ]\n";
  out += "  .Version " + std::to_string(animation.version) + "\n";
  out += "  .Name " + Quoted(animation.name) + "\n";
  out += "  .Length " + std::to_string(animation.length) + "\n";
  out += "  .FrameRate " + std::to_string(animation.frameRate) + "\n";
  out += "  .Tracks (\n";
  for (const AnimationReader::Track& track : animation.tracks) {
    out += "    [\n      .Name " + Quoted(track.name) + "\n      .Keyframes (\n";
    for (const AnimationReader::Keyframe& k : track.keyframes) {
      out += "        [ .Time " + FbsReal(k.time) + " .Translate ";
      // A translation of (1, 2, 3) is written as 1, 3, 2. Only key translations are exchanged;
      // rotation axes and the bones' rest positions keep their order.
      Vec(out, {k.translation.x, k.translation.z, k.translation.y});
      const float rotation[4] = {k.axis.x, k.axis.y, k.axis.z, k.angle};
      out += " .Rotate ";
      Reals(out, rotation, 4);
      out += " ]\n";
    }
    out += "      )\n    ]\n";
  }
  out += "  )\n]\n";
  return out;
}
