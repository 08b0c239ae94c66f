// The animation database ("QMANIMATBDD"): for each model, the named animations that
// exist for it, the animation file of each and whether it loops. Model and animation
// names compare ignoring case; the first match wins.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/name_index.h"

struct AnimationEntry {
  std::string name;
  std::string file;
  bool loop = false;  // stored as a 32-bit flag, true only when exactly 1
};

struct AnimationSet {
  std::string model;
  std::vector<AnimationEntry> entries;
};

class AnimationDatabase {
 public:
  AnimationDatabase();
  virtual ~AnimationDatabase();

  bool Load(const std::string& fileName);
  // The same from bytes in memory; no file name is remembered.
  bool LoadFromMemory(std::span<const std::uint8_t> data);
  bool Save(const std::string& fileName) const;

  const std::string& fileName() const { return fileName_; }
  const std::vector<AnimationSet>& sets() const { return sets_; }
  int FindSet(const std::string& modelName) const;
  int FindAnimation(int setIndex, const std::string& name) const;
  // Null when either index is out of range.
  const AnimationEntry* Entry(int setIndex, int entryIndex) const;

  static std::vector<std::uint8_t> Encode(std::span<const AnimationSet> sets);
  // source, the file's path, is named in the messages.
  static bool Decode(std::span<const std::uint8_t> data, std::vector<AnimationSet>* sets,
                     std::string_view source = {});

 private:
  // Every load indexes the sets' models once: each entity of the entity database asks.
  void IndexSets();

  std::string fileName_;
  std::vector<AnimationSet> sets_;
  NameIndex setIndex_;  // first set of each model name
};

class ModuleStack;

AnimationDatabase* GetAnimationDatabase();
// Logs "Init." under "BDD_ANIMS", and "ShutDown." when owner releases it.
AnimationDatabase& CreateAnimationDatabase(ModuleStack& owner);
