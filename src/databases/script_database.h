// The script database ("QMSCRIPTBDD"): which script file answers a game event, as
// records (kind, name, file) kept in file order. The game script manager owns the
// records and starts the scripts; until it exists the database is a module of its own.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Kinds the runtime looks up: the verbs on an entity, the scene script, a verb's
// default script. Other kinds are kept but never asked for.
inline constexpr std::uint32_t kScriptLook = 0;
inline constexpr std::uint32_t kScriptWalk = 1;
inline constexpr std::uint32_t kScriptUse = 2;
inline constexpr std::uint32_t kScriptTalk = 3;
inline constexpr std::uint32_t kScriptScene = 4;
inline constexpr std::uint32_t kScriptVerbDefault = 7;

struct ScriptRecord {
  std::uint32_t kind = 0;
  std::string name;
  std::string file;
};

class ScriptDatabase {
 public:
  ScriptDatabase();
  virtual ~ScriptDatabase();

  // Replaces the records with the file's; on failure the records are empty.
  bool OpenDatabase(const std::string& path);
  bool OpenFromMemory(std::span<const std::uint8_t> data);
  bool SaveDatabase(const std::string& path) const;
  void Clear() { records_.clear(); }

  // The file of the first record of that kind whose name equals name ignoring case;
  // null when none.
  const std::string* FindScriptFile(std::uint32_t kind, const std::string& name) const;

  const std::vector<ScriptRecord>& records() const { return records_; }
  std::vector<ScriptRecord>& records() { return records_; }

  // Texts are at most this long minus one.
  static constexpr std::size_t kMaxText = 512;

  static std::vector<std::uint8_t> Encode(std::span<const ScriptRecord> records);
  // A file that ends before its last record is refused, as every database is; source
  // (the file's path) is named in the messages.
  static bool Decode(std::span<const std::uint8_t> data, std::vector<ScriptRecord>* records,
                     std::string_view source = {});

 private:
  std::vector<ScriptRecord> records_;
};

class ModuleStack;

ScriptDatabase* GetScriptDatabase();
// Silent: the script manager logs its own start.
ScriptDatabase& CreateScriptDatabase(ModuleStack& owner);
