// Model documents of any shape through ModelReader, and whatever reads back through the
// dictionary's skeleton rules and the OpenGL mesh copy, which must never read outside
// the reader's lists.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "models/model_reader.h"
#include "render/opengl/mesh_opengl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ModelReader reader;
  if (!reader.OpenFromMemory(std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
  for (int m = 0; m < reader.GetSubMeshCount(); ++m) {
    MeshOpenGL mesh;
    if (!mesh.Create(reader, m, nullptr)) continue;
    std::vector<MeshOpenGL::Tangent> tangents;
    MeshOpenGL::ComputeTangents(mesh.vertices(), mesh.indices(), &tangents);
    SkinOpenGL skin(reader.GetVertexCount(m), reader.GetBoneCount());
    std::vector<std::uint32_t> vertices;
    std::vector<float> weights;
    for (int b = 0; b < reader.GetBoneCount(); ++b) {
      if (reader.GetBoneInfluences(m, b, &vertices, &weights)) {
        skin.SetBoneInfluences(b, static_cast<int>(vertices.size()), vertices.data(), weights.data());
      }
    }
    skin.NormalizeWeights();
  }
  return 0;
}
