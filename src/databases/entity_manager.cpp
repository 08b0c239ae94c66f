/*
 * Turns the entity file into live Entity objects and gives the rest of the game access to them by
 * index. Load reads the bytes and passes them to LoadFromMemory, which decodes them to records,
 * makes one entity from each and indexes the names. Three lists must stay in step: entities_, the
 * records_ they came from, and names_, which maps a name to a position. Callers usually get an
 * index from Find and hand it to a forwarder, which goes through Get, so a bad index ends there.
 */
#include "databases/entity_manager.h"

#include <cstring>

#include "core/binary_reader.h"
#include "core/log.h"
#include "core/module.h"
#include "core/text.h"
#include "core/vfs.h"
#include "databases/database_header.h"

namespace {

constexpr const wchar_t* kTag = L"ENTITY_MANAGER";
constexpr std::string_view kMagic = "QMENTITYBDD";
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kMaxString = 1024;
// name, model and icon counts, text id, pickable, colour, use operations.
constexpr std::size_t kMinRecordBytes = 4 + 6 + 4 + 4 + 16 + 4 + 4;

}  // namespace

EntityManager::EntityManager() = default;
EntityManager::~EntityManager() = default;

std::vector<std::uint8_t> EntityManager::Encode(std::span<const EntityRecord> records) {
  BinaryWriter w;
  w.Raw(kMagic);
  w.U32(kVersion);
  w.I32(static_cast<std::int32_t>(records.size()));
  for (const EntityRecord& r : records) {
    w.String(r.name);
    // The two parts of a text id are written as exactly 2 and 4 raw bytes, matching the two Bytes
    // calls in Decode.
    w.Raw(std::string_view(r.textId.section, 2));
    w.Raw(std::string_view(r.textId.string, 4));
    w.String(r.model);
    w.U32(r.pickable);
    w.F32(r.textColour.r);
    w.F32(r.textColour.g);
    w.F32(r.textColour.b);
    w.F32(r.textColour.a);
    w.String(r.icon);
    w.U32(r.useOperations);
  }
  return std::move(w.bytes());
}

bool EntityManager::Decode(std::span<const std::uint8_t> data, std::vector<EntityRecord>* records,
                           std::string_view source) {
  records->clear();
  BinaryReader r(data);
  if (!ReadDatabaseHeader(r, kMagic, kVersion, kTag, L"ERROR: The file is not a valid EDB file.",
                          L"ERROR: The version of the file is not valid.")) {
    return false;
  }
  // With its three strings empty a record takes 4 + 6 + 4 + 4 + 16 + 4 + 4 = 42 bytes, the minimum
  // given to Count. A new field in the layout must be added to that sum too.
  std::uint32_t count = r.Count(kMinRecordBytes);
  std::vector<EntityRecord> out;
  if (r.ok()) out.reserve(count);
  for (std::uint32_t i = 0; r.ok() && i < count; ++i) {
    EntityRecord e;
    e.name = r.String(kMaxString);
    r.Bytes(e.textId.section, 2);
    r.Bytes(e.textId.string, 4);
    e.model = r.String(kMaxString);
    e.pickable = r.U32();
    e.textColour.r = r.F32();
    e.textColour.g = r.F32();
    e.textColour.b = r.F32();
    e.textColour.a = r.F32();
    e.icon = r.String(kMaxString);
    e.useOperations = r.U32();
    out.push_back(std::move(e));
  }
  // One check covers the count and all the records, since the loop stops at the first failed read.
  // Until it passes, *records stays empty.
  if (!r.ok()) {
    WriteLog(kTag, L"ERROR: The entity data base file is damaged.%ls", FileNamed(source).c_str());
    return false;
  }
  *records = std::move(out);
  return true;
}

// A factory that returns null falls back to a plain Entity, so the result is never null and
// callers use it unchecked.
std::unique_ptr<Entity> EntityManager::MakeEntity() const {
  if (factory_) {
    if (std::unique_ptr<Entity> e = factory_()) return e;
  }
  return std::make_unique<Entity>();
}

// The old list is dropped before decoding, so bad input leaves the manager empty rather than with
// the previous entities.
bool EntityManager::LoadFromMemory(std::span<const std::uint8_t> data, std::string_view source) {
  Clear();
  std::vector<EntityRecord> records;
  if (!Decode(data, &records, source)) return false;
  entities_.reserve(records.size());
  for (const EntityRecord& rec : records) {
    std::unique_ptr<Entity> e = MakeEntity();
    // Empty strings skip their setters, so the entity keeps its defaults; with no model name, for
    // example, the animation set stays -1.
    if (!rec.name.empty()) e->SetName(rec.name);
    e->SetTextId(rec.textId);
    if (!rec.model.empty()) e->SetModelName(rec.model);
    // The stored number counts as true only when it is 1; a record holding 2 gives an entity that
    // cannot be picked.
    e->SetPickable(rec.pickable == 1);
    e->SetTextColour(rec.textColour);
    if (!rec.icon.empty()) e->SetIconName(rec.icon);
    e->SetUseOps(rec.useOperations);
    entities_.push_back(std::move(e));
  }
  // Moved only after the loop, which still reads the records. From here records_[i] describes
  // entities_[i].
  records_ = std::move(records);
  IndexNames();
  return true;
}

// Stores each entity's position, so it has to run again whenever positions shift, as they do in
// Remove.
void EntityManager::IndexNames() {
  names_.Clear();
  names_.Reserve(entities_.size());
  for (std::size_t i = 0; i < entities_.size(); ++i) names_.Add(entities_[i]->GetName(), static_cast<int>(i));
}

bool EntityManager::Load(const std::string& fileName) {
  WriteLog(kTag, L"Set entities file: %ls", Widen(fileName, 1024).c_str());
  Clear();
  std::vector<unsigned char> bytes;
  Vfs* vfs = GetVfs();
  if (!vfs || !vfs->ReadAll(fileName, &bytes)) {
    WriteLog(kTag, L"ERROR: Cannot open entity data base file.");
    return false;
  }
  if (!LoadFromMemory(bytes, fileName)) return false;
  // LoadFromMemory calls Clear, which empties fileName_, so the name can only be set afterwards.
  fileName_ = fileName;
  return true;
}

// Writes the entities' present values, not records_, so entities added since the load and changed
// models are included. Active state, inventory and owner have no field in the record and are not
// saved.
bool EntityManager::Save(const std::string& fileName) const {
  std::vector<EntityRecord> records;
  records.reserve(entities_.size());
  for (const auto& e : entities_) {
    EntityRecord r;
    r.name = e->GetName();
    r.textId = e->GetTextId();
    r.model = e->GetModelName();
    r.pickable = e->IsPickable() ? 1 : 0;
    r.textColour = e->GetTextColour();
    r.icon = e->GetIconName();
    r.useOperations = e->GetUseOps();
    records.push_back(std::move(r));
  }
  std::vector<std::uint8_t> bytes = Encode(records);
  Vfs* vfs = GetVfs();
  if (!vfs || !vfs->WriteAll(fileName, bytes)) {
    WriteLog(kTag, L"ERROR: Cannot create entity file.");
    return false;
  }
  return true;
}

void EntityManager::Clear() {
  entities_.clear();
  records_.clear();
  names_.Clear();
  fileName_.clear();
}

int EntityManager::Find(const std::string& name) const {
  return names_.Find(name);
}

int EntityManager::CountActive() const {
  int n = 0;
  for (const auto& e : entities_) n += e->IsActive() ? 1 : 0;
  return n;
}

// The pointer stays owned by the manager and dangles once the entity is removed or the list is
// cleared.
Entity* EntityManager::Get(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return entities_[static_cast<std::size_t>(index)].get();
}

// Nothing called from an entity's Update may add or remove entities, because that would invalidate
// this loop over entities_.
void EntityManager::Update(float dt) {
  for (const auto& e : entities_) {
    if (e->IsActive()) e->Update(dt);
  }
}

void EntityManager::DeactivateAll() {
  for (const auto& e : entities_) {
    if (e->IsActive()) e->Deactivate();
  }
}

// Deactivating first empties inventories and owners, and lets the model change below without a new
// activation.
void EntityManager::ResetToRecords() {
  DeactivateAll();
  // Add makes no record, so added entities lie past the end of records_. With 3 records and 4
  // entities, the last entity is deactivated but otherwise left as it is.
  for (std::size_t i = 0; i < entities_.size() && i < records_.size(); ++i) {
    Entity& e = *entities_[i];
    const EntityRecord& rec = records_[i];
    // A pair whose names differ no longer belongs together, so the entity does not take that
    // record's values.
    if (!EqualsNoCase(e.GetName(), rec.name)) continue;
    if (!EqualsNoCase(e.GetModelName(), rec.model)) e.SetModelName(rec.model);
    e.SetTextColour(rec.textColour);
    e.SetUseOps(rec.useOperations);
  }
}

// Appending leaves existing indices valid, so one new name is enough for the index. The entity
// starts inactive unless the factory makes it otherwise.
int EntityManager::Add(const std::string& name) {
  std::unique_ptr<Entity> e = MakeEntity();
  e->SetName(name);
  entities_.push_back(std::move(e));
  names_.Add(name, Count() - 1);
  return Count() - 1;
}

void EntityManager::Remove(const std::string& name) {
  int i = Find(name);
  if (i < 0) return;
  entities_.erase(entities_.begin() + i);
  // Erasing the same position in both lists keeps the later pairs aligned for ResetToRecords. An
  // added entity has no record, hence the size check.
  if (static_cast<std::size_t>(i) < records_.size()) records_.erase(records_.begin() + i);
  IndexNames();  // later indices moved down
}

// A name that differs only in case counts as the same model and changes nothing, so an active
// entity is not restarted for it.
void EntityManager::SetModel(int index, const std::string& modelName) {
  Entity* e = Get(index);
  if (!e || EqualsNoCase(e->GetModelName(), modelName)) return;
  if (e->IsActive()) {
    // Deactivation empties the inventory; a change of clothes must not lose it.
    std::vector<std::string> owned;
    for (std::size_t i = 0; i < e->OwnedCount(); ++i) owned.push_back(e->OwnedName(i));
    // Copied, not referenced, because Deactivate clears the owner string. Both inventory and owner
    // are put back only after Activate.
    const std::string owner = e->GetOwner();
    e->Deactivate();
    e->SetModelName(modelName);
    e->Activate();
    for (const std::string& name : owned) e->AddOwned(name);
    if (!owner.empty()) e->SetOwner(owner);
  } else {
    e->SetModelName(modelName);
  }
}

void EntityManager::PickEntity(int pickerIndex, const std::string& itemName) {
  Entity* picker = Get(pickerIndex);
  // Get turns a failed Find into null, so an unknown item name leaves both inventories untouched.
  Entity* item = Get(Find(itemName));
  if (!picker || !item) return;
  // An item is in one inventory at a time: a new owner takes it from the last one.
  if (Entity* previous = Get(Find(item->GetOwner())); previous && previous != picker)
    previous->RemoveOwned(item->GetName());
  // The name comes from the item, not from itemName, so the inventory holds the entity's own
  // spelling whatever case the caller used.
  picker->AddOwned(item->GetName());
  // The owner is overwritten last, since the old value was needed above to find the previous
  // holder.
  item->SetOwner(picker->GetName());
}

// The forwarders return names by value, so a result outlives the entity it came from.
std::string EntityManager::GetName(int index) const {
  Entity* e = Get(index);
  return e ? e->GetName() : std::string();
}
bool EntityManager::IsPickable(int index) const {
  Entity* e = Get(index);
  return e && e->IsPickable();
}
std::string EntityManager::GetModelName(int index) const {
  Entity* e = Get(index);
  return e ? e->GetModelName() : std::string();
}
TextRef EntityManager::GetTextId(int index) const {
  Entity* e = Get(index);
  return e ? e->GetTextId() : TextRef{};
}
bool EntityManager::IsActive(int index) const {
  Entity* e = Get(index);
  return e && e->IsActive();
}
void EntityManager::Activate(int index) {
  if (Entity* e = Get(index)) e->Activate();
}
void EntityManager::Deactivate(int index) {
  if (Entity* e = Get(index)) e->Deactivate();
}
bool EntityManager::IsOnScreen(int index) const {
  Entity* e = Get(index);
  return e && e->IsOnScreen();
}
void EntityManager::PlaceOnPoint(int index, PathPoint* point) {
  if (Entity* e = Get(index)) e->PlaceOnPoint(point);
}
PathPoint* EntityManager::GetPoint(int index) const {
  Entity* e = Get(index);
  return e ? e->GetPoint() : nullptr;
}
ObjId EntityManager::GetNetworkId(int index) const {
  Entity* e = Get(index);
  return e ? e->GetNetworkId() : ObjId{};
}
EntityScreenRect EntityManager::GetScreenRect(int index, Camera* camera) const {
  Entity* e = Get(index);
  return e ? e->GetScreenRect(camera) : EntityScreenRect{};
}
void EntityManager::WalkAlong(int index, const std::vector<Vector3>& positions) {
  if (Entity* e = Get(index)) e->WalkAlong(positions);
}
std::vector<Vector3> EntityManager::GetPath(int index) const {
  Entity* e = Get(index);
  return e ? e->GetPath() : std::vector<Vector3>{};
}
Vector3 EntityManager::GetHeadPosition(int index) const {
  Entity* e = Get(index);
  return e ? e->GetHeadPosition() : Vector3{};
}
void EntityManager::OrientTo(int index, const Vector3& point) {
  if (Entity* e = Get(index)) e->OrientTo(point);
}
Clump* EntityManager::GetClump(int index) const {
  Entity* e = Get(index);
  return e ? e->GetClump() : nullptr;
}
// A bad index answers the default colour, with all four components 1.
Rgba EntityManager::GetTextColour(int index) const {
  Entity* e = Get(index);
  return e ? e->GetTextColour() : Rgba{};
}
void EntityManager::Say(int index, const TextRef& textId) {
  if (Entity* e = Get(index)) e->Say(textId);
}
int EntityManager::EndSpeech() {
  int ended = 0;
  for (const auto& e : entities_) {
    if (e && e->IsActive() && e->EndSpeech()) ++ended;
  }
  return ended;
}
TextRef EntityManager::GetSpokenTextId(int index) const {
  Entity* e = Get(index);
  return e ? e->GetSpokenTextId() : TextRef{};
}
void EntityManager::AddOwned(int index, const std::string& name) {
  if (Entity* e = Get(index)) e->AddOwned(name);
}
void EntityManager::RemoveOwned(int index, const std::string& name) {
  if (Entity* e = Get(index)) e->RemoveOwned(name);
}
int EntityManager::OwnedCount(int index) const {
  Entity* e = Get(index);
  return e ? static_cast<int>(e->OwnedCount()) : 0;
}
// A negative i is refused before the cast to an unsigned type; the upper bound is left to the
// entity's OwnedName.
std::string EntityManager::OwnedName(int index, int i) const {
  Entity* e = Get(index);
  if (!e || i < 0) return {};
  return e->OwnedName(static_cast<std::size_t>(i));
}
bool EntityManager::IsOwned(int index) const {
  Entity* e = Get(index);
  return e && e->IsOwned();
}
void EntityManager::SetOwner(int index, const std::string& name) {
  if (Entity* e = Get(index)) e->SetOwner(name);
}
std::string EntityManager::GetOwner(int index) const {
  Entity* e = Get(index);
  return e ? e->GetOwner() : std::string();
}
std::string EntityManager::GetIconName(int index) const {
  Entity* e = Get(index);
  return e ? e->GetIconName() : std::string();
}
Image* EntityManager::GetIcon(int index) {
  Entity* e = Get(index);
  return e ? e->GetIcon() : nullptr;
}
void EntityManager::SetUseOps(int index, std::uint32_t count) {
  if (Entity* e = Get(index)) e->SetUseOps(count);
}
// A bad index answers 0, whereas a newly made Entity starts with 1.
std::uint32_t EntityManager::GetUseOps(int index) const {
  Entity* e = Get(index);
  return e ? e->GetUseOps() : 0;
}
void EntityManager::PlayAnimation(int index, const std::string& name) {
  if (Entity* e = Get(index)) e->PlayAnimation(name);
}
int EntityManager::GetState(int index) const {
  Entity* e = Get(index);
  return e ? e->GetState() : kEntityInactive;
}

EntityManager* GetEntityManager() {
  return GetModule<EntityManager>();
}
EntityManager& CreateEntityManager(ModuleStack& owner) {
  return owner.Start<EntityManager>({kTag, L"Init.", L"ShutDown."});
}
