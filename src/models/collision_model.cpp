/*
 * Keeps spheres and boxes attached to a clump's bones and tests segments against them. Each
 * primitive is stored relative to its bone; Pose derives the world-space shapes from the clump's
 * current matrices, and IsHitBy tests only those derived shapes. On disk the model is a version, a
 * count and fixed-size records, and Encode and LoadFromMemory must agree on the field order.
 */
#include "models/collision_model.h"

#include <cstring>

#include "core/binary_reader.h"
#include "core/vfs.h"
#include "models/clump.h"
#include "models/skeleton.h"
#include "render/frame.h"

namespace {

Vector3 ReadVector(BinaryReader& r) {
  // Separate declarators are evaluated left to right, which the order of the reads needs; function
  // arguments would not guarantee it.
  float x = r.F32(), y = r.F32(), z = r.F32();
  return {x, y, z};
}

void WriteVector(BinaryWriter& w, const Vector3& v) {
  w.F32(v.x);
  w.F32(v.y);
  w.F32(v.z);
}

}  // namespace

bool CollisionModel::Load(const std::string& fileName) {
  primitives_.clear();
  Vfs* vfs = GetVfs();
  std::vector<unsigned char> bytes;
  if (!vfs || !vfs->ReadAll(fileName, &bytes)) return false;
  return LoadFromMemory({bytes.data(), bytes.size()});
}

bool CollisionModel::LoadFromMemory(std::span<const std::uint8_t> data) {
  primitives_.clear();
  BinaryReader r(data);
  if (r.U32() != kVersion || !r.ok()) return false;
  const std::int32_t count = r.I32();
  // The count is checked against the bytes left before anything is allocated, and by division, so
  // a huge count cannot overflow the test.
  if (!r.ok() || count < 0 || static_cast<std::size_t>(count) > r.remaining() / kRecordSize) return false;
  // Filled aside and moved in only when every read succeeded, so a failed load leaves the model
  // empty.
  std::vector<Primitive> list(static_cast<std::size_t>(count));
  for (Primitive& p : list) {
    p.bone = r.I32();
    p.position = ReadVector(r);
    p.kind = r.I32();
    p.radius = r.F32();
    p.lowOffset = ReadVector(r);
    p.highOffset = ReadVector(r);
    // 48 is the size of the fields just read: 4 + 12 + 4 + 4 + 12 + 12.
    r.Skip(kRecordSize - 48);  // the posed part is recomputed before use
  }
  if (!r.ok()) return false;
  primitives_ = std::move(list);
  return true;
}

std::vector<std::uint8_t> CollisionModel::Encode() const {
  BinaryWriter w;
  w.U32(kVersion);
  w.I32(static_cast<std::int32_t>(primitives_.size()));
  for (const Primitive& p : primitives_) {
    w.I32(p.bone);
    WriteVector(w, p.position);
    w.I32(p.kind);
    w.F32(p.radius);
    WriteVector(w, p.lowOffset);
    WriteVector(w, p.highOffset);
    // The posed shapes are written as the last Pose left them; loading skips them.
    WriteVector(w, p.posedSphere.centre);
    w.F32(p.posedSphere.radius);
    WriteVector(w, p.posedBox.centre);
    for (float h : p.posedBox.halfExtents) w.F32(h);
    for (const Vector3& a : p.posedBox.axes) WriteVector(w, a);
  }
  return w.bytes();
}

bool CollisionModel::Save(const std::string& fileName) const {
  BinaryWriter w;
  w.bytes() = Encode();
  return w.SaveTo(fileName);
}

void CollisionModel::AddSphere(int bone, const Vector3& centre, float radius) {
  Primitive p;
  p.bone = bone;
  p.position = centre;
  p.kind = kSphere;
  p.radius = radius;
  primitives_.push_back(p);
}

void CollisionModel::AddBox(int bone, const Vector3& position, const Vector3& lowOffset,
                            const Vector3& highOffset) {
  Primitive p;
  p.bone = bone;
  p.position = position;
  p.kind = kBox;
  p.lowOffset = lowOffset;
  p.highOffset = highOffset;
  primitives_.push_back(p);
}

int CollisionModel::FindPrimitiveOfBone(int bone) const {
  for (std::size_t i = 0; i < primitives_.size(); ++i) {
    if (primitives_[i].bone == bone) return static_cast<int>(i);
  }
  return -1;
}

// Later primitives move down by one, so indices held by a caller shift. An index out of range is
// ignored.
void CollisionModel::RemovePrimitive(int i) {
  if (i >= 0 && i < GetPrimitiveCount()) primitives_.erase(primitives_.begin() + i);
}

void CollisionModel::Pose(const Clump& clump) {
  const Matrix node = clump.GetNode() ? clump.GetNode()->GetWorldMatrix() : Matrix();
  const Skeleton* skeleton = clump.GetSkeleton();
  for (Primitive& p : primitives_) {
    Matrix m = node;
    if (skeleton && p.bone >= 0 && p.bone < skeleton->BoneCount()) {
      // Bone first, then node, in row-vector order. A bone index outside the skeleton, such as -1,
      // leaves the primitive attached to the clump's frame alone.
      m = Matrix::Multiply(skeleton->GetBone(p.bone)->worldTransform, node);
    }
    if (p.kind == kSphere) {
      p.posedSphere.centre = m.TransformPoint(p.position);
      // The radius is copied as it is, so scale in the matrix does not change it.
      p.posedSphere.radius = p.radius;
    } else {
      OrientedBox box;
      // Offsets (-1, 0, 0) and (3, 2, 2) around position 0 give centre (1, 1, 1) and half extents
      // (2, 1, 1).
      box.centre = p.position + (p.lowOffset + p.highOffset) * 0.5f;
      const Vector3 half = (p.highOffset - p.lowOffset) * 0.5f;
      // The absolute value keeps the extents positive when low and high are swapped.
      box.halfExtents[0] = half.x < 0 ? -half.x : half.x;
      box.halfExtents[1] = half.y < 0 ? -half.y : half.y;
      box.halfExtents[2] = half.z < 0 ? -half.z : half.z;
      box.Transform(m);
      p.posedBox = box;
    }
  }
}

bool CollisionModel::IsHitBy(const Segment& segment) {
  // Without an owner the test uses the shapes from the last Pose call.
  if (owner_) Pose(*owner_);
  for (const Primitive& p : primitives_) {
    if (p.kind == kSphere) {
      float distance = 0;
      if (segment.IntersectSphere(p.posedSphere, &distance)) return true;
    } else if (p.kind == kBox) {
      if (segment.IntersectBox(p.posedBox).count > 0) return true;
    }
  }
  return false;
}
