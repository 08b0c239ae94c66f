// The primitives (spheres and boxes carried by bones) that picking tests against a
// model instance. File ".cmo": version 1, a count, then records of 124 bytes each whose
// posed part (from offset 48) is recomputed before every use.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/math.h"

class Clump;

class CollisionModel {
 public:
  enum Kind { kSphere = 1, kBox = 2 };

  struct Primitive {
    std::int32_t bone = 0;
    Vector3 position;
    std::int32_t kind = kSphere;
    float radius = 0;
    Vector3 lowOffset;
    Vector3 highOffset;
    // Posed in world space by Pose().
    Sphere posedSphere;
    OrientedBox posedBox;
  };

  static constexpr std::uint32_t kVersion = 1;
  static constexpr std::size_t kRecordSize = 124;

  CollisionModel() = default;
  virtual ~CollisionModel() = default;

  // Empties the list, then reads the file; false when it cannot be opened, has another
  // version, or is cut short (the list then stays empty).
  bool Load(const std::string& fileName);
  bool LoadFromMemory(std::span<const std::uint8_t> data);
  bool Save(const std::string& fileName) const;
  std::vector<std::uint8_t> Encode() const;

  int GetPrimitiveCount() const { return static_cast<int>(primitives_.size()); }
  const Primitive& GetPrimitive(int i) const { return primitives_[i]; }
  int GetKind(int i) const { return primitives_[i].kind; }
  const Sphere& GetPosedSphere(int i) const { return primitives_[i].posedSphere; }
  const OrientedBox& GetPosedBox(int i) const { return primitives_[i].posedBox; }

  void AddSphere(int bone, const Vector3& centre, float radius);
  void AddBox(int bone, const Vector3& position, const Vector3& lowOffset, const Vector3& highOffset);
  int FindPrimitiveOfBone(int bone) const;
  void RemovePrimitive(int i);

  void SetOwner(Clump* owner) { owner_ = owner; }
  Clump* GetOwner() const { return owner_; }

  // Places every primitive by its bone's world transform followed by the instance's
  // node. A primitive whose bone the skeleton lacks (or a model without skeleton) is
  // placed by the node alone.
  void Pose(const Clump& clump);
  // Poses through the owner, then true at the first primitive the segment hits.
  bool IsHitBy(const Segment& segment);

 private:
  std::vector<Primitive> primitives_;
  Clump* owner_ = nullptr;
};
