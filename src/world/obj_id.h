// Identifiers of scene objects: a (kind, number) pair, both -1 when unset. Numbers are
// handed out per kind by one process-wide table of counters; a loaded number lifts its
// kind's counter past it so that objects created later never collide with it.
#pragma once

#include <cstdint>

enum class ObjKind : std::int32_t { Camera = 0, ImageArea = 1, PathNetwork = 2, PathCell = 3, PathPoint = 4 };

struct ObjId {
  std::int32_t kind = -1;
  std::int32_t number = -1;

  constexpr ObjId() = default;
  constexpr ObjId(ObjKind k, std::int32_t n) : kind(static_cast<std::int32_t>(k)), number(n) {}
  constexpr ObjId(ObjKind k, std::uint32_t n)
      : kind(static_cast<std::int32_t>(k)), number(static_cast<std::int32_t>(n)) {}

  bool IsSet() const { return kind != -1 || number != -1; }
  bool operator==(const ObjId&) const = default;
};

class ObjIdTable {
 public:
  static constexpr int kKinds = 5;

  ObjIdTable() { Reset(); }
  virtual ~ObjIdTable() = default;

  void Reset();
  // The kind's counter as the new number; the counter moves on by one.
  ObjId New(ObjKind kind);
  // An object read with a stored number: the counter becomes number + 1 unless larger.
  ObjId Loaded(ObjKind kind, std::uint32_t number);
  std::uint32_t Counter(ObjKind kind) const;

 private:
  std::uint32_t counters_[kKinds];
};

// The process-wide table. Creating it logs "Init" under "OBJID"; the free functions
// create it on first use so that tools and tests need no set-up.
ObjIdTable* GetObjIdTable();
ObjIdTable* CreateObjIdTable();
void ReleaseObjIdTable();

// Zeroes every counter (a new scene starts from 0).
void ResetObjIds();
ObjId NewObjId(ObjKind kind);
ObjId LoadedObjId(ObjKind kind, std::uint32_t number);
