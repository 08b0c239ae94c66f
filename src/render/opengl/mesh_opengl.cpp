#include "render/opengl/mesh_opengl.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

#include "core/log.h"
#include "models/model_reader.h"
#include "models/skeleton.h"
#include "render/engine.h"
#include "render/material.h"

namespace {

constexpr const wchar_t* kTag = L"MESH_OPENGL";

void ToSkinMatrix(const Matrix& m, SkinMatrix* out) {
  ToSkinMatrix(m.r, m.t.x, m.t.y, m.t.z, out);
}

}  // namespace

MeshOpenGL::MeshOpenGL() = default;
MeshOpenGL::~MeshOpenGL() = default;

bool MeshOpenGL::Create(const ModelReader& data, int meshIndex, Material* material) {
  vertexCount_ = data.GetVertexCount(meshIndex);
  indexCount_ = data.GetIndexCount(meshIndex);
  try {
    vertices_.assign(static_cast<std::size_t>(vertexCount_), MeshVertex{});
  } catch (const std::bad_alloc&) {
    WriteLog(kTag, L"Unable to create vertex array.");
    vertexCount_ = indexCount_ = 0;
    return false;
  }
  try {
    indices_.assign(static_cast<std::size_t>(indexCount_), 0);
  } catch (const std::bad_alloc&) {
    WriteLog(kTag, L"Unable to create index array.");
    vertices_.clear();
    vertexCount_ = indexCount_ = 0;
    return false;
  }

  const int sets = data.GetTexCoordSetCount(meshIndex);
  for (int v = 0; v < vertexCount_; ++v) {
    MeshVertex& out = vertices_[v];
    const Vector3 p = data.GetVertexPosition(meshIndex, v);
    const Vector3 n = data.GetVertexNormal(meshIndex, v);
    out.position[0] = p.x;
    out.position[1] = p.y;
    out.position[2] = p.z;
    out.normal[0] = n.x;
    out.normal[1] = n.y;
    out.normal[2] = n.z;
    if (sets >= 1) data.GetTexCoord(meshIndex, v, 0, &out.tex0[0], &out.tex0[1]);
    if (sets >= 2) data.GetTexCoord(meshIndex, v, 1, &out.tex1[0], &out.tex1[1]);
    if (v == 0) {
      min_ = max_ = p;
    } else {
      min_ = {std::min(min_.x, p.x), std::min(min_.y, p.y), std::min(min_.z, p.z)};
      max_ = {std::max(max_.x, p.x), std::max(max_.y, p.y), std::max(max_.z, p.z)};
    }
  }
  centre_ = (min_ + max_) * 0.5f;
  const Vector3 extent = max_ - min_;
  radius_ = 0.5f * std::max({extent.x, extent.y, extent.z});

  const std::uint32_t* source = data.GetIndices(meshIndex);
  std::copy(source, source + indexCount_, indices_.begin());

  material_ = material;
  tangents_.clear();
  if (material_ && material_->GetTexture3()) ComputeTangents(vertices_, indices_, &tangents_);
  return true;
}

void MeshOpenGL::ComputeTangents(const std::vector<MeshVertex>& vertices,
                                 const std::vector<std::uint32_t>& indices, std::vector<Tangent>* out) {
  std::vector<Vector3> sDir(vertices.size()), tDir(vertices.size());
  for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
    const std::uint32_t i0 = indices[i], i1 = indices[i + 1], i2 = indices[i + 2];
    if (i0 >= vertices.size() || i1 >= vertices.size() || i2 >= vertices.size()) continue;
    const MeshVertex &a = vertices[i0], &b = vertices[i1], &c = vertices[i2];
    const Vector3 p0{a.position[0], a.position[1], a.position[2]};
    const Vector3 p1{b.position[0], b.position[1], b.position[2]};
    const Vector3 p2{c.position[0], c.position[1], c.position[2]};
    const float s1 = b.tex0[0] - a.tex0[0], s2 = c.tex0[0] - a.tex0[0];
    const float t1 = b.tex0[1] - a.tex0[1], t2 = c.tex0[1] - a.tex0[1];
    const float det = t2 * s1 - t1 * s2;
    // A triangle without texture area has no tangent direction to give.
    if (det == 0 || !std::isfinite(det)) continue;
    const float r = 1.0f / det;
    const Vector3 e1 = p1 - p0, e2 = p2 - p0;
    const Vector3 s = (e1 * t2 - e2 * t1) * r;
    const Vector3 t = (e2 * s1 - e1 * s2) * r;
    for (std::uint32_t k : {i0, i1, i2}) {
      sDir[k] += s;
      tDir[k] += t;
    }
  }
  out->assign(vertices.size(), Tangent{});
  for (std::size_t v = 0; v < vertices.size(); ++v) {
    const Vector3 n{vertices[v].normal[0], vertices[v].normal[1], vertices[v].normal[2]};
    Vector3 t = sDir[v] - n * Dot(n, sDir[v]);
    if (t.Length() != 0) t.Normalize();
    Vector3 b = Cross(n, t);
    if (Dot(Cross(n, t), tDir[v]) < 0) b = -b;
    Tangent& o = (*out)[v];
    o.tangent[0] = t.x;
    o.tangent[1] = t.y;
    o.tangent[2] = t.z;
    o.binormal[0] = b.x;
    o.binormal[1] = b.y;
    o.binormal[2] = b.z;
    o.tex[0] = vertices[v].tex0[0];
    o.tex[1] = vertices[v].tex0[1];
  }
}

bool MeshOpenGL::CreateSkin(const ModelReader& data, int meshIndex, Skeleton* skeleton) {
  skin_.reset();
  const int boneCount = skeleton ? skeleton->BoneCount() : 0;
  // A sub-mesh without vertices gets an empty skin: nothing to deform, nothing failed.
  if (!skeleton) {
    WriteLog(kTag, L"D3DXCreateSkinInfoFVF() failed.");
    return false;
  }
  // The driver's factory hands out this class; build it directly when it is not there
  // (no engine running, as in the tools).
  std::unique_ptr<Skin> made = CreateDriverSkin(vertexCount_, boneCount);
  if (auto* mine = dynamic_cast<SkinOpenGL*>(made.get())) {
    made.release();
    skin_.reset(mine);
  } else {
    skin_ = std::make_unique<SkinOpenGL>(vertexCount_, boneCount);
  }
  skin_->SetMinWeight(0);
  boneMatrices_.assign(static_cast<std::size_t>(boneCount),
                       SkinMatrix{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}});
  std::vector<std::uint32_t> vertices;
  std::vector<float> weights;
  for (int bone = 0; bone < boneCount; ++bone) {
    if (data.GetBoneInfluences(meshIndex, bone, &vertices, &weights)) {
      skin_->SetBoneInfluences(bone, static_cast<int>(vertices.size()), vertices.data(), weights.data());
    }
  }
  skin_->NormalizeWeights();
  skinnedVertices_ = vertices_;
  return true;
}

void MeshOpenGL::GetBoundingBox(Vector3* min, Vector3* max) const {
  *min = min_;
  *max = max_;
}

const Vector3* MeshOpenGL::GetVertexPositions(int* count) const {
  if (count) *count = 0;
  return nullptr;
}

const std::uint32_t* MeshOpenGL::GetIndices(int* count) const {
  if (count) *count = 0;
  return nullptr;
}

bool MeshOpenGL::SkinVertices(const Skeleton& skeleton) {
  if (!skin_) return false;
  const int bones = std::min(skeleton.BoneCount(), static_cast<int>(boneMatrices_.size()));
  for (int i = 0; i < bones; ++i) {
    const Bone* bone = skeleton.GetBone(i);
    ToSkinMatrix(Matrix::Multiply(bone->inverseBindTransform, bone->worldTransform), &boneMatrices_[i]);
  }
  skin_->Update(boneMatrices_.data(), vertices_.data(), skinnedVertices_.data());
  return true;
}

void MeshOpenGL::Draw(Frame* frame, Skeleton* skeleton, const Colour* tint) {
  if (vertexCount_ == 0 || indexCount_ == 0) return;
  Engine* engine = GetEngine();
  glDisableClientState(GL_COLOR_ARRAY);
  if (engine) engine->ApplyMaterial(material_);
  if (tint) {
    // The fade of a model: the material's diffuse colour scaled by the tint.
    const Colour d = material_ ? material_->GetDiffuse() : Colour{1, 1, 1, 1};
    const GLfloat diffuse[4] = {d.r * tint->r, d.g * tint->g, d.b * tint->b, d.a * tint->a};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glColor4fv(diffuse);
  }
  const MeshVertex* source = vertices_.data();
  if (skin_ && skeleton) {
    SkinVertices(*skeleton);
    source = skinnedVertices_.data();
  }
  glPushMatrix();
  if (engine) engine->SetWorldTransform(frame);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, sizeof(MeshVertex), source->position);
  glEnableClientState(GL_NORMAL_ARRAY);
  glNormalPointer(GL_FLOAT, sizeof(MeshVertex), source->normal);
  const bool textured = material_ && material_->GetTexture();
  if (textured) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, sizeof(MeshVertex), source->tex0);
  }
  glDrawElements(GL_TRIANGLES, indexCount_, GL_UNSIGNED_INT, indices_.data());
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  if (textured) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glPopMatrix();
}

void MeshOpenGL::DrawPositionsOnly() {
  if (vertexCount_ == 0 || indexCount_ == 0) return;
  const MeshVertex* source = skinnedVertices_.empty() ? vertices_.data() : skinnedVertices_.data();
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, sizeof(MeshVertex), source->position);
  glDrawElements(GL_TRIANGLES, indexCount_, GL_UNSIGNED_INT, indices_.data());
  glDisableClientState(GL_VERTEX_ARRAY);
}
