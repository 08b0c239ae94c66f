// The entity database ("QMENTITYBDD") and the manager that owns one Entity per record
// for the whole game. An entity's index is its position in the file; it stays valid
// until the next Load or Clear. Names compare ignoring case; the first match wins.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/name_index.h"
#include "databases/entity.h"

// One record of the file, as the tools build it.
struct EntityRecord {
  std::string name;
  TextRef textId;
  std::string model;
  std::uint32_t pickable = 1;  // exactly 1 means pickable
  Rgba textColour;
  std::string icon;
  std::uint32_t useOperations = 1;
};

class EntityManager {
 public:
  using Factory = std::function<std::unique_ptr<Entity>()>;

  EntityManager();
  virtual ~EntityManager();

  // The world installs its entity type here; by default records become plain Entity.
  void SetEntityFactory(Factory factory) { factory_ = std::move(factory); }

  bool Load(const std::string& fileName);
  // The same from bytes already in memory (no file name is remembered). On failure
  // nothing is loaded and the list is empty.
  bool LoadFromMemory(std::span<const std::uint8_t> data, std::string_view source = {});
  bool Save(const std::string& fileName) const;
  void Clear();

  const std::string& fileName() const { return fileName_; }
  int Count() const { return static_cast<int>(entities_.size()); }
  int Find(const std::string& name) const;  // -1 when none
  int CountActive() const;
  // Null for an index out of range.
  Entity* Get(int index) const;

  void Update(float dt);
  void DeactivateAll();
  // Every entity inactive and back to its record's values (model, text colour, use
  // operations), as a new game or a loaded one begins; what a story changed is gone.
  void ResetToRecords();
  int Add(const std::string& name);
  void Remove(const std::string& name);
  // An active entity is deactivated and activated again with the new model; its
  // inventory and owner are kept across the change.
  void SetModel(int index, const std::string& modelName);
  // The item goes into the picker's inventory and gets the picker as owner; it leaves
  // the inventory of the owner it had.
  void PickEntity(int pickerIndex, const std::string& itemName);

  // Forwarders by index; an index out of range does nothing and answers a default.
  std::string GetName(int index) const;
  bool IsPickable(int index) const;
  std::string GetModelName(int index) const;
  TextRef GetTextId(int index) const;
  bool IsActive(int index) const;
  void Activate(int index);
  void Deactivate(int index);
  bool IsOnScreen(int index) const;
  void PlaceOnPoint(int index, PathPoint* point);
  PathPoint* GetPoint(int index) const;
  ObjId GetNetworkId(int index) const;
  Clump* GetClump(int index) const;
  EntityScreenRect GetScreenRect(int index, Camera* camera) const;
  void WalkAlong(int index, const std::vector<Vector3>& positions);
  std::vector<Vector3> GetPath(int index) const;
  Vector3 GetHeadPosition(int index) const;
  Rgba GetTextColour(int index) const;
  void Say(int index, const TextRef& textId);
  // Ends every line being said by an active entity; the number of lines ended.
  int EndSpeech();
  TextRef GetSpokenTextId(int index) const;
  void OrientTo(int index, const Vector3& point);
  void AddOwned(int index, const std::string& name);
  void RemoveOwned(int index, const std::string& name);
  int OwnedCount(int index) const;
  std::string OwnedName(int index, int i) const;
  bool IsOwned(int index) const;
  void SetOwner(int index, const std::string& name);
  std::string GetOwner(int index) const;
  std::string GetIconName(int index) const;
  Image* GetIcon(int index);
  std::uint32_t GetUseOps(int index) const;
  void SetUseOps(int index, std::uint32_t count);
  void PlayAnimation(int index, const std::string& name);
  int GetState(int index) const;

  // The file layout, for the tools: records in index order.
  static std::vector<std::uint8_t> Encode(std::span<const EntityRecord> records);
  // Parses without touching any manager; false (and a log line) on bad input.
  // source, the file's path, is named in the messages.
  static bool Decode(std::span<const std::uint8_t> data, std::vector<EntityRecord>* records,
                     std::string_view source = {});

 private:
  std::unique_ptr<Entity> MakeEntity() const;

  std::string fileName_;
  // Rebuilt whenever the list changes: every placement of a scene and every name a
  // script passes asks Find.
  void IndexNames();

  std::vector<std::unique_ptr<Entity>> entities_;
  // The file's records, entity for entity (ResetToRecords).
  std::vector<EntityRecord> records_;
  NameIndex names_;  // first entity of each name
  Factory factory_;
};

class ModuleStack;

EntityManager* GetEntityManager();
// Logs "Init." under "ENTITY_MANAGER", and "ShutDown." when owner releases it.
EntityManager& CreateEntityManager(ModuleStack& owner);
