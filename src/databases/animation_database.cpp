/*
 * Reads and writes the table of animations per model and answers lookups by model and animation
 * name. Load fetches its bytes through the Vfs and LoadFromMemory is handed them; both run Decode
 * and then rebuild the name index, so that index and list describe the same sets. A caller turns a
 * model name into a set index with FindSet and passes that number to FindAnimation and Entry.
 * Encode writes the fields in the order Decode reads them, so a change to one needs the same
 * change in the other.
 */
#include "databases/animation_database.h"

#include "core/binary_reader.h"
#include "core/log.h"
#include "core/module.h"
#include "core/text.h"
#include "core/vfs.h"
#include "databases/database_header.h"

namespace {

constexpr const wchar_t* kTag = L"BDD_ANIMS";
constexpr std::string_view kMagic = "QMANIMATBDD";
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kMaxString = 1024;
constexpr std::size_t kMinSetBytes = 4 + 4;        // model name count, animation count
constexpr std::size_t kMinEntryBytes = 4 + 4 + 4;  // name count, file count, loop

}  // namespace

AnimationDatabase::AnimationDatabase() = default;
AnimationDatabase::~AnimationDatabase() = default;

std::vector<std::uint8_t> AnimationDatabase::Encode(std::span<const AnimationSet> sets) {
  BinaryWriter w;
  w.Raw(kMagic);
  w.U32(kVersion);
  w.U32(static_cast<std::uint32_t>(sets.size()));
  for (const AnimationSet& s : sets) {
    w.String(s.model);
    w.U32(static_cast<std::uint32_t>(s.entries.size()));
    for (const AnimationEntry& e : s.entries) {
      w.String(e.name);
      w.String(e.file);
      w.Flag(e.loop);
    }
  }
  return std::move(w.bytes());
}

bool AnimationDatabase::Decode(std::span<const std::uint8_t> data, std::vector<AnimationSet>* sets,
                               std::string_view source) {
  sets->clear();
  BinaryReader r(data);
  if (!ReadDatabaseHeader(r, kMagic, kVersion, kTag, L"ERROR: The file is not a valid ADB file.",
                          L"ERROR: The version of the file is not valid.")) {
    return false;
  }
  // The sets are built in a local list and handed over only once the whole file has been read, so
  // a file cut short in its third set leaves *sets empty rather than half filled.
  std::vector<AnimationSet> out;
  std::uint32_t setCount = r.Count(kMinSetBytes);
  if (r.ok()) out.reserve(setCount);
  // Testing r.ok() on each pass stops both loops at the first failed read instead of running on to
  // the stored count. The item being read is still pushed, but out is then dropped.
  for (std::uint32_t i = 0; r.ok() && i < setCount; ++i) {
    AnimationSet s;
    s.model = r.String(kMaxString);
    std::uint32_t entryCount = r.Count(kMinEntryBytes);
    if (r.ok()) s.entries.reserve(entryCount);
    for (std::uint32_t j = 0; r.ok() && j < entryCount; ++j) {
      AnimationEntry e;
      e.name = r.String(kMaxString);
      e.file = r.String(kMaxString);
      e.loop = r.Flag();
      s.entries.push_back(std::move(e));
    }
    out.push_back(std::move(s));
  }
  if (!r.ok()) {
    WriteLog(kTag, L"ERROR: The animation data base file is damaged.%ls", FileNamed(source).c_str());
    return false;
  }
  *sets = std::move(out);
  return true;
}

bool AnimationDatabase::LoadFromMemory(std::span<const std::uint8_t> data) {
  fileName_.clear();
  sets_.clear();
  const bool ok = Decode(data, &sets_);
  IndexSets();
  return ok;
}

// The index stores positions in sets_, so it must be rebuilt after each change to that list.
void AnimationDatabase::IndexSets() {
  setIndex_.Clear();
  setIndex_.Reserve(sets_.size());
  for (std::size_t i = 0; i < sets_.size(); ++i) setIndex_.Add(sets_[i].model, static_cast<int>(i));
}

bool AnimationDatabase::Load(const std::string& fileName) {
  fileName_.clear();
  sets_.clear();
  std::vector<unsigned char> bytes;
  Vfs* vfs = GetVfs();
  // The early return below skips IndexSets, so without this FindSet could still answer positions
  // in the list just emptied.
  setIndex_.Clear();
  if (!vfs || !vfs->ReadAll(fileName, &bytes)) {
    WriteLog(kTag, L"ERROR: Cannot open animation data base file.");
    return false;
  }
  const bool ok = Decode(bytes, &sets_, fileName);
  IndexSets();
  if (!ok) return false;
  // Set only after success, so fileName() stays empty when a load fails.
  fileName_ = fileName;
  return true;
}

bool AnimationDatabase::Save(const std::string& fileName) const {
  std::vector<std::uint8_t> bytes = Encode(sets_);
  Vfs* vfs = GetVfs();
  if (!vfs || !vfs->WriteAll(fileName, bytes)) {
    WriteLog(kTag, L"ERROR: Cannot create animations data base file.");
    return false;
  }
  return true;
}

int AnimationDatabase::FindSet(const std::string& modelName) const {
  return setIndex_.Find(modelName);
}

// A -1 from FindSet may be passed straight in: the range check answers -1 again.
int AnimationDatabase::FindAnimation(int setIndex, const std::string& name) const {
  if (setIndex < 0 || static_cast<std::size_t>(setIndex) >= sets_.size()) return -1;
  const auto& entries = sets_[static_cast<std::size_t>(setIndex)].entries;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (EqualsNoCase(entries[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

// The pointer leads into sets_, so the next load invalidates it.
const AnimationEntry* AnimationDatabase::Entry(int setIndex, int entryIndex) const {
  if (setIndex < 0 || static_cast<std::size_t>(setIndex) >= sets_.size()) return nullptr;
  const auto& entries = sets_[static_cast<std::size_t>(setIndex)].entries;
  if (entryIndex < 0 || static_cast<std::size_t>(entryIndex) >= entries.size()) return nullptr;
  return &entries[static_cast<std::size_t>(entryIndex)];
}

AnimationDatabase* GetAnimationDatabase() {
  return GetModule<AnimationDatabase>();
}
AnimationDatabase& CreateAnimationDatabase(ModuleStack& owner) {
  return owner.Start<AnimationDatabase>({kTag, L"Init.", L"ShutDown."});
}
