// The string database (".fli", one file per language). Open keeps the index in memory;
// each text is read from the file the first time it is asked for and kept until the
// next Open. A text returned by Lookup stays valid until the next Open.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "databases/text_ref.h"

// A text as the tools see it: its six-character identifier and its 8-bit bytes.
struct StringRecord {
  std::string id;
  std::string text;
};

class StringManager {
 public:
  struct StringEntry {
    char id[4] = {};
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    std::int32_t cacheIndex = -1;
  };
  struct Section {
    char id[2] = {};
    std::vector<StringEntry> entries;
  };
  struct CachedText {
    char id[6] = {};
    std::string text;
  };

  // 0 reads texts from the file on demand; any other size never reads them.
  explicit StringManager(int cacheSize = 0);
  virtual ~StringManager();

  bool Open(const std::string& path);
  // Null for "no text" and for unknown identifiers; updates ref.cacheIndex.
  const char* Lookup(TextRef& ref);

  int cacheSize() const { return cacheSize_; }
  const std::string& path() const { return path_; }
  const std::vector<Section>& sections() const { return sections_; }
  std::size_t cachedCount() const { return cache_.size(); }

  // Texts are shorter than this.
  static constexpr std::size_t kMaxText = 1024;

  // The file layout for the tools: sections in order of first appearance, texts after
  // the index. Identifiers must be six characters.
  static std::vector<std::uint8_t> Encode(std::span<const StringRecord> records);
  // Index only; false (with the log line) for a bad magic, version or layout.
  // source, the file's path, is named in the messages.
  static bool DecodeIndex(std::span<const std::uint8_t> data, std::vector<Section>* sections,
                          std::string_view source = {});
  // Index and texts, in file order.
  static bool Decode(std::span<const std::uint8_t> data, std::vector<StringRecord>* records);
  // The same handed to visit one text at a time, identifier and text as views (the text
  // into data): entries may share one text, and a copy of each would multiply the file.
  // False, with nothing visited, for what DecodeIndex refuses.
  using TextVisitor = std::function<void(std::string_view id, std::string_view text)>;
  static bool Visit(std::span<const std::uint8_t> data, const TextVisitor& visit);

 private:
  int cacheSize_;
  std::string path_;
  std::vector<Section> sections_;
  std::deque<CachedText> cache_;  // a deque: growing it never moves earlier texts
};

class ModuleStack;

StringManager* GetStringManager();
// Logs "Init. Cache Size: %d"; owner keeps it (a second start changes nothing).
StringManager& CreateStringManager(ModuleStack& owner, int cacheSize);
