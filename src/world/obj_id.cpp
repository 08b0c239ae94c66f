/*
 * Hands out object numbers per kind from counters in a shared module. ResetObjIds, NewObjId and
 * LoadedObjId reach it through Table(), so they need no earlier CreateObjIdTable call.
 */
#include "world/obj_id.h"

#include "core/module.h"

void ObjIdTable::Reset() {
  for (std::uint32_t& c : counters_) c = 0;
}

ObjId ObjIdTable::New(ObjKind kind) {
  std::uint32_t& c = counters_[static_cast<int>(kind)];
  return ObjId(kind, c++);
}

ObjId ObjIdTable::Loaded(ObjKind kind, std::uint32_t number) {
  // With the counter at 3, loading number 7 raises it to 8, and loading number 2 after that leaves
  // it at 8.
  std::uint32_t& c = counters_[static_cast<int>(kind)];
  // 0xFFFFFFFF + 1 wraps to 0, which never lifts the counter.
  if (number + 1 > c) c = number + 1;
  return ObjId(kind, number);
}

std::uint32_t ObjIdTable::Counter(ObjKind kind) const {
  return counters_[static_cast<int>(kind)];
}

ObjIdTable* GetObjIdTable() {
  return GetModule<ObjIdTable>();
}

ObjIdTable* CreateObjIdTable() {
  return CreateModule<ObjIdTable>(L"OBJID", L"Init");
}

void ReleaseObjIdTable() {
  ReleaseModule<ObjIdTable>();
}

namespace {

ObjIdTable& Table() {
  ObjIdTable* t = GetObjIdTable();
  return t ? *t : *CreateObjIdTable();
}

}  // namespace

void ResetObjIds() {
  Table().Reset();
}

ObjId NewObjId(ObjKind kind) {
  return Table().New(kind);
}

ObjId LoadedObjId(ObjKind kind, std::uint32_t number) {
  return Table().Loaded(kind, number);
}
