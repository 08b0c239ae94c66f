/*
 * Serves texts by six-character identifier from one file: two characters pick a section, four pick
 * a string in it. Open loads the index into sections_, and Lookup resolves a TextRef against it,
 * reading the text from path_ on first use and adding it to cache_. The cache position is then
 * kept in both the index entry and the caller's ref, so the same ref skips the search next time
 * and other refs skip the read. The static methods handle the file layout alone and touch no
 * instance.
 */
#include "databases/string_manager.h"

#include <cstring>

#include "core/binary_reader.h"
#include "core/log.h"
#include "core/module.h"
#include "core/text.h"
#include "core/vfs.h"
#include "databases/database_header.h"

namespace {

constexpr const wchar_t* kTag = L"STRING_MANAGER";
constexpr std::string_view kMagic = "QMFLI";
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kMinSectionBytes = 2 + 4;
// Identifier, length, offset, in that order in the file; StringEntry declares offset before
// length, so it cannot be read as one block.
constexpr std::size_t kEntryBytes = 4 + 4 + 4;

// The identifier as the log shows it (its bytes as characters, NULs included).
std::wstring SixChars(const TextRef& ref) {
  std::string id(ref.section, 2);
  id.append(ref.string, 4);
  return Widen(id);
}

}  // namespace

StringManager::StringManager(int cacheSize) : cacheSize_(cacheSize) {}
StringManager::~StringManager() = default;

std::vector<std::uint8_t> StringManager::Encode(std::span<const StringRecord> records) {
  // Group by section, keeping the order in which sections and strings first appear.
  std::vector<std::pair<std::string, std::vector<const StringRecord*>>> groups;
  for (const StringRecord& r : records) {
    std::string section = r.id.substr(0, 2);
    auto it = groups.begin();
    while (it != groups.end() && it->first != section) ++it;
    if (it == groups.end()) {
      groups.push_back({section, {}});
      it = groups.end() - 1;
    }
    it->second.push_back(&r);
  }
  // The texts follow the index directly, so its full size is needed before the first offset can be
  // written. One section with two strings gives 5 + 4 + 4 + 6 + 2 * 12 = 43, the offset of the
  // first text.
  std::size_t indexSize = kMagic.size() + 4 + 4;
  for (const auto& g : groups) indexSize += kMinSectionBytes + g.second.size() * kEntryBytes;

  BinaryWriter w;
  w.Raw(kMagic);
  w.U32(kVersion);
  w.U32(static_cast<std::uint32_t>(groups.size()));
  std::uint32_t offset = static_cast<std::uint32_t>(indexSize);
  for (const auto& g : groups) {
    w.Raw(std::string_view(g.first).substr(0, 2));
    // A section shorter than two characters is filled with zero bytes, which keeps the section
    // header at its fixed size.
    for (std::size_t pad = g.first.size(); pad < 2; ++pad) w.U8(0);
    w.U32(static_cast<std::uint32_t>(g.second.size()));
    for (const StringRecord* r : g.second) {
      std::string id = r->id.size() >= 6 ? r->id.substr(2, 4) : std::string(4, '\0');
      w.Raw(id);
      w.U32(static_cast<std::uint32_t>(r->text.size()));
      w.U32(offset);
      offset += static_cast<std::uint32_t>(r->text.size());
    }
  }
  // The texts must go out in the same group and string order in which the offsets were handed out
  // above.
  for (const auto& g : groups) {
    for (const StringRecord* r : g.second) w.Raw(r->text);
  }
  return std::move(w.bytes());
}

bool StringManager::DecodeIndex(std::span<const std::uint8_t> data, std::vector<Section>* sections,
                                std::string_view source) {
  sections->clear();
  BinaryReader r(data);
  if (!ReadDatabaseHeader(r, kMagic, kVersion, kTag, L"ERROR Not a valid FLI file.",
                          L"ERROR The version of the file is not valid.")) {
    return false;
  }
  std::vector<Section> out;
  std::uint32_t sectionCount = r.Count(kMinSectionBytes);
  if (r.ok()) out.reserve(sectionCount);
  for (std::uint32_t i = 0; r.ok() && i < sectionCount; ++i) {
    Section s;
    r.Bytes(s.id, 2);
    std::uint32_t stringCount = r.Count(kEntryBytes);
    if (r.ok()) s.entries.reserve(stringCount);
    for (std::uint32_t j = 0; r.ok() && j < stringCount; ++j) {
      StringEntry e;
      r.Bytes(e.id, 4);
      e.length = r.U32();
      e.offset = r.U32();
      // Every text must lie inside the file and be shorter than a text buffer.
      if (e.length >= kMaxText || e.offset > data.size() || e.length > data.size() - e.offset) r.Fail();
      s.entries.push_back(e);
    }
    out.push_back(std::move(s));
  }
  // An entry out of range fails the reader, which ends both loops, so one bad entry refuses the
  // whole file and *sections stays empty.
  if (!r.ok()) {
    WriteLog(kTag, L"ERROR The FLI file is damaged.%ls", FileNamed(source).c_str());
    return false;
  }
  *sections = std::move(out);
  return true;
}

bool StringManager::Visit(std::span<const std::uint8_t> data, const TextVisitor& visit) {
  std::vector<Section> sections;
  if (!DecodeIndex(data, &sections)) return false;
  // DecodeIndex has checked that every text lies inside data.
  const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
  // One buffer is rewritten for each string, so the id view is good only during the visit call and
  // must be copied to be kept. The text view lasts as long as data does.
  char id[6];
  for (const Section& s : sections) {
    std::memcpy(id, s.id, 2);
    for (const StringEntry& e : s.entries) {
      std::memcpy(id + 2, e.id, 4);
      visit(std::string_view(id, 6), bytes.substr(e.offset, e.length));
    }
  }
  return true;
}

bool StringManager::Decode(std::span<const std::uint8_t> data, std::vector<StringRecord>* records) {
  records->clear();
  return Visit(data, [records](std::string_view id, std::string_view text) {
    records->push_back({std::string(id), std::string(text)});
  });
}

bool StringManager::Open(const std::string& path) {
  WriteLog(kTag, L"Set strings file: %ls", Widen(path, 1024).c_str());
  path_.clear();
  sections_.clear();
  cache_.clear();
  std::vector<unsigned char> bytes;
  Vfs* vfs = GetVfs();
  if (!vfs || !vfs->ReadAll(path, &bytes)) {
    WriteLog(kTag, L"Unable to open file: %ls", Widen(path, 1024).c_str());
    return false;
  }
  if (!DecodeIndex(bytes, &sections_, path)) return false;
  // Set only once the index is accepted. After a failed Open both path_ and sections_ are empty,
  // so Lookup stops at the section search.
  path_ = path;
  return true;
}

const char* StringManager::Lookup(TextRef& ref) {
  if (ref.IsNone()) return nullptr;
  // A ref may carry a position from a file or from before the last Open, so both the range and the
  // cached identifier are checked. Position 3 with two texts cached, or a position holding another
  // identifier, falls through to the full search.
  if (ref.cacheIndex >= 0 && static_cast<std::size_t>(ref.cacheIndex) < cache_.size()) {
    const CachedText& c = cache_[static_cast<std::size_t>(ref.cacheIndex)];
    if (std::memcmp(c.id, ref.section, 2) == 0 && std::memcmp(c.id + 2, ref.string, 4) == 0) {
      return c.text.c_str();
    }
  }
  ref.cacheIndex = -1;

  Section* section = nullptr;
  for (Section& s : sections_) {
    if (std::memcmp(s.id, ref.section, 2) == 0) {
      section = &s;
      break;
    }
  }
  if (!section) {
    WriteLog(kTag, L"WARNING Section %ls not found.", Widen(std::string_view(ref.section, 2)).c_str());
    return nullptr;
  }
  StringEntry* entry = nullptr;
  for (StringEntry& e : section->entries) {
    if (std::memcmp(e.id, ref.string, 4) == 0) {
      entry = &e;
      break;
    }
  }
  if (!entry) {
    WriteLog(kTag, L"WARNING String %ls not found.", Widen(std::string_view(ref.string, 4)).c_str());
    return nullptr;
  }
  // Another ref with this identifier has already brought the text in; this one only takes over its
  // position.
  if (entry->cacheIndex != -1) {
    ref.cacheIndex = entry->cacheIndex;
    return cache_[static_cast<std::size_t>(entry->cacheIndex)].text.c_str();
  }
  if (cacheSize_ != 0) {
    WriteLog(kTag, L"Cache miss for string %ls.", SixChars(ref).c_str());
    return nullptr;
  }

  Vfs* vfs = GetVfs();
  std::FILE* f = vfs ? vfs->Open(path_, "rb") : nullptr;
  if (!f) {
    WriteLog(kTag, L"ERROR Unable to open string databse file: %ls", Widen(path_, 1024).c_str());
    return nullptr;
  }
  CachedText text;
  std::memcpy(text.id, ref.section, 2);
  std::memcpy(text.id + 2, ref.string, 4);
  text.text.resize(entry->length);
  // An empty text counts as read: fread then returns 0, which equals the length.
  bool read = std::fseek(f, static_cast<long>(entry->offset), SEEK_SET) == 0 &&
              std::fread(text.text.data(), 1, entry->length, f) == entry->length;
  vfs->Close(f);
  if (!read) {
    // The file changed under us since Open.
    WriteLog(kTag, L"ERROR Unable to read string %ls.", SixChars(ref).c_str());
    return nullptr;
  }
  cache_.push_back(std::move(text));
  // The new text is the last element, and until the next Open the cache only grows, so positions
  // stored in entries and refs stay right.
  entry->cacheIndex = static_cast<std::int32_t>(cache_.size() - 1);
  ref.cacheIndex = entry->cacheIndex;
  return cache_.back().text.c_str();
}

StringManager* GetStringManager() {
  return GetModule<StringManager>();
}
StringManager& CreateStringManager(ModuleStack& owner, int cacheSize) {
  WriteLog(kTag, L"Init. Cache Size: %d", cacheSize);
  return owner.Start<StringManager>({}, cacheSize);
}
