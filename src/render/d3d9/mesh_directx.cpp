/*
 * Builds device buffers for a mesh once and draws them one material range at a time. Both draw
 * entry points call Prepare first, and a failed build stays failed for the life of the object.
 * Draw then lets UpdateSkin deform mesh_ into skinned_ when a pose is given, and DrawSubsets picks
 * between the two by posed_. The attribute ids Prepare hands out are positions in
 * GetMaterialRanges(), which is how DrawSubsets finds the material again.
 */
#include "render/d3d9/mesh_directx.h"

#include <algorithm>
#include <cstring>

#include "core/log.h"
#include "render/d3d9/dx_resources.h"
#include "render/d3d9/engine_directx.h"
#include "render/engine.h"
#include "render/material.h"

using d3d9::StageState;

namespace {
constexpr const wchar_t* kTag = L"MESH_DIRECTX";
}  // namespace

MeshDirectX::~MeshDirectX() = default;

bool MeshDirectX::Prepare() {
  if (prepared_) return !failed_;
  // Both flags are set before any work, so each early return below is remembered as a failure and
  // later calls don't retry; only the last lines clear failed_.
  prepared_ = true;
  failed_ = true;
  const std::vector<MeshVertex>& source = vertices();
  const std::vector<std::uint32_t>& list = indices();
  if (source.empty() || list.size() < 3) return false;
  // Each material range is one attribute: its number is the range's place.
  std::vector<std::uint32_t> faceAttributes(list.size() / 3, 0);
  std::vector<char> covered(faceAttributes.size(), 0);
  const auto ranges = GetMaterialRanges();
  for (std::size_t r = 0; r < ranges.size(); ++r) {
    // Index positions become triangle numbers: firstIndex 6 with indexCount 9 covers triangles 2
    // to 4. Where ranges overlap, the first one keeps the triangle, and triangles beyond the index
    // list are ignored.
    for (std::uint32_t f = ranges[r].firstIndex / 3; f < (ranges[r].firstIndex + ranges[r].indexCount) / 3;
         ++f) {
      if (f < faceAttributes.size() && !covered[f])
        faceAttributes[f] = static_cast<std::uint32_t>(r), covered[f] = 1;
    }
  }
  // Triangles outside every range are not drawn, as the OpenGL mesh does not draw them.
  std::vector<std::uint32_t> drawn, drawnAttributes;
  for (std::size_t f = 0; f < faceAttributes.size(); ++f) {
    if (!covered[f]) continue;
    drawn.insert(drawn.end(), list.begin() + static_cast<std::ptrdiff_t>(f * 3),
                 list.begin() + static_cast<std::ptrdiff_t>(f * 3 + 3));
    drawnAttributes.push_back(faceAttributes[f]);
  }
  if (drawn.empty()) return false;
  d3dx::OptimizedMesh optimized =
      d3dx::Optimize(drawn, drawnAttributes, static_cast<std::uint32_t>(source.size()));
  mesh_ = d3dx::Mesh::Create(static_cast<std::uint32_t>(optimized.indices.size() / 3),
                             static_cast<std::uint32_t>(optimized.vertexRemap.size()));
  if (!mesh_) {
    WriteLog(kTag, L"D3DXCreateMeshFVF() failed.");
    return false;
  }
  std::span<std::byte> vb = mesh_->vertexBuffer().Lock();
  // vertexRemap[v] is the source index of new vertex v. The skin influences further down go
  // through the same remap, otherwise weights would land on the wrong vertices.
  for (std::size_t v = 0; v < optimized.vertexRemap.size(); ++v) {
    std::memcpy(vb.data() + v * sizeof(MeshVertex), &source[optimized.vertexRemap[v]], sizeof(MeshVertex));
  }
  std::copy(optimized.indices.begin(), optimized.indices.end(), mesh_->indexBuffer().Lock32().begin());
  mesh_->SetAttributeTable(optimized.attributes);
  if (const Skin* skin = GetSkin()) {
    // Cloned only after the attribute table is set, because DrawSubsets reads the table from
    // whichever mesh it draws.
    skinned_ = mesh_->Clone();
    if (!skinned_) {
      WriteLog(kTag, L"CloneMeshFVF() failed.");
      return false;
    }
    std::vector<VertexInfluences> influences(optimized.vertexRemap.size());
    const auto all = skin->influences();
    for (std::size_t v = 0; v < influences.size(); ++v) influences[v] = all[optimized.vertexRemap[v]];
    skinInfo_ = std::make_unique<d3dx::SkinInfo>(influences, skin->GetBoneCount());
    skinInfo_->SetMinWeight(0);
    boneMatrices_.assign(static_cast<std::size_t>(skin->GetBoneCount()),
                         SkinMatrix{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}});
  }
  failed_ = false;
  return true;
}

bool MeshDirectX::UpdateSkin(const SkinPose& pose) {
  if (!skinInfo_ || !skinned_) return false;
  // Only bones that both the pose and the skin have are updated: with 30 skin bones and a 20-bone
  // pose, matrices 20 to 29 keep their previous values. poseMatrices_ is still sized for the whole
  // pose, as GetSkinMatrices gets no length.
  const int bones = std::min(pose.BoneCount(), static_cast<int>(boneMatrices_.size()));
  poseMatrices_.resize(static_cast<std::size_t>(std::max(pose.BoneCount(), 0)));
  if (!poseMatrices_.empty()) pose.GetSkinMatrices(poseMatrices_.data());
  for (int i = 0; i < bones; ++i)
    ToSkinMatrix(poseMatrices_[static_cast<std::size_t>(i)], &boneMatrices_[static_cast<std::size_t>(i)]);
  skinInfo_->UpdateSkinnedMesh(boneMatrices_.data(), mesh_->vertexBuffer(), skinned_->vertexBuffer());
  posed_ = true;
  return true;
}

void MeshDirectX::DrawSubsets(bool withMaterial, const Colour* tint) {
  d3d9::Device* device = DeviceOf(engine_);
  if (!device) return;
  const d3dx::Mesh& drawn = posed_ && skinned_ ? *skinned_ : *mesh_;
  const auto ranges = GetMaterialRanges();
  for (const d3dx::AttributeRange& a : drawn.attributeTable()) {
    if (withMaterial) {
      Material* material = a.attribId < ranges.size() ? ranges[a.attribId].material : nullptr;
      engine_->ApplyMaterial(material);
      if (tint) {
        // The tint as the stage's constant: colour x tint, and the alpha scaled when the
        // tint fades.
        device->SetTextureStageState(0, StageState::Constant, PackArgb(*tint));
        // Asked after ApplyMaterial, so it reflects this subset's own texture. A textured stage
        // keeps its operation and first argument and only has the second replaced; an untextured
        // one is set up in full as diffuse times constant.
        const bool textured = device->GetTexture(0) != nullptr;
        if (textured) {
          device->SetTextureStageState(0, StageState::ColourArg2,
                                       static_cast<std::uint32_t>(d3d9::TextureArg::Constant));
        } else {
          device->SetTextureStageState(0, StageState::ColourOp,
                                       static_cast<std::uint32_t>(d3d9::TextureOp::Modulate));
          device->SetTextureStageState(0, StageState::ColourArg1,
                                       static_cast<std::uint32_t>(d3d9::TextureArg::Diffuse));
          device->SetTextureStageState(0, StageState::ColourArg2,
                                       static_cast<std::uint32_t>(d3d9::TextureArg::Constant));
        }
        // A tint alpha of 1 leaves the material's alpha setup alone. With 0.5, a texture alpha of
        // 0.8 comes out as 0.4.
        if (tint->a != 1.0f) {
          device->SetTextureStageState(0, StageState::AlphaOp,
                                       static_cast<std::uint32_t>(d3d9::TextureOp::Modulate));
          device->SetTextureStageState(
              0, StageState::AlphaArg1,
              static_cast<std::uint32_t>(textured ? d3d9::TextureArg::Texture : d3d9::TextureArg::Diffuse));
          device->SetTextureStageState(0, StageState::AlphaArg2,
                                       static_cast<std::uint32_t>(d3d9::TextureArg::Constant));
        }
      }
    }
    drawn.DrawSubset(*device, a.attribId);
  }
}

void MeshDirectX::Draw(Frame* frame, const SkinPose* pose, const Colour* tint) {
  if (!engine_ || !Prepare()) return;
  // Cleared on every draw, so a call without a pose shows the undeformed mesh_ and not the pose
  // left in the clone.
  posed_ = false;
  if (pose && IsSkinned()) UpdateSkin(*pose);
  engine_->SetWorldTransform(frame);
  DrawSubsets(true, tint);
}

// Sets neither material nor world transform, so the caller's device state applies. posed_ is left
// as it was, so the geometry matches the last Draw.
void MeshDirectX::DrawPositionsOnly() {
  if (!engine_ || !Prepare()) return;
  DrawSubsets(false, nullptr);
}
