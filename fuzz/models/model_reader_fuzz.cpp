// Model documents of any shape through ModelReader, and whatever reads back through the
// mesh description and the mesh copy with its skin, which must never read outside the
// reader's lists.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "models/mesh_description.h"
#include "models/model_reader.h"
#include "render/mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ModelReader reader;
  if (!reader.OpenFromMemory(std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
  MeshDescription description;
  for (int m = 0; m < reader.GetSubMeshCount(); ++m) {
    description.Fill(reader, m, nullptr, reader.GetBoneCount());
    Mesh mesh;
    if (!mesh.Create(description.Data())) continue;
    std::vector<Mesh::Tangent> tangents;
    Mesh::ComputeTangents(mesh.vertices(), mesh.indices(), &tangents);
  }
  return 0;
}
