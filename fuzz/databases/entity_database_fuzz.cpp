// The entity database from arbitrary bytes, through the manager the game uses.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "databases/entity_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  EntityManager entities;
  if (!entities.LoadFromMemory(bytes)) {
    if (entities.Count() != 0) std::abort();  // a refused file leaves nothing behind
    return 0;
  }
  for (int i = 0; i < entities.Count(); ++i) {
    if (entities.Find(entities.GetName(i)) > i) std::abort();  // the first match wins
  }
  std::vector<EntityRecord> records;
  if (!EntityManager::Decode(bytes, &records)) std::abort();
  std::vector<EntityRecord> again;
  if (!EntityManager::Decode(EntityManager::Encode(records), &again) || again.size() != records.size())
    std::abort();
  return 0;
}
