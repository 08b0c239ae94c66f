// A small file of named values in the form "Game.cfg" has: "[", one "  .NAME value"
// line each, "]". The player's own settings live in one (kept beside the saves); any
// part of the game that keeps a few values per player may add its own names. Read
// whole, written whole: a save lands complete or leaves the old file as it was. Names
// a reader does not know are kept as they were read, so a save of one part's values
// never loses another's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class FbsFile;

class SettingsFile {
 public:
  // A file that is not there is no error: true, and no values. A file that is there
  // but is no such document: false after the reader's log line, and no values.
  bool Load(const std::string& path);
  // Through the VFS's atomic writer; false (logged) when the file cannot be written.
  bool Save(const std::string& path) const;
  // The document as Save writes it, and the same read from memory (false, no values,
  // when it is no such document).
  std::string Text() const;
  bool LoadFromText(std::string_view text);

  bool Has(std::string_view name) const;
  // A value that is missing, or of another kind, gives the fallback. A boolean is true
  // exactly when its number is 1.
  int GetInt(std::string_view name, int fallback) const;
  float GetFloat(std::string_view name, float fallback) const;
  bool GetBool(std::string_view name, bool fallback) const;
  std::string GetString(std::string_view name, std::string_view fallback = {}) const;

  // Names begin with a dot and are made of letters, digits, '-', '.' and '_'; a new name
  // goes after the others. A string keeps no double quote and no control character
  // (they would end its token); a number that is not finite is not kept.
  void SetInt(std::string_view name, int value);
  void SetFloat(std::string_view name, float value);
  void SetBool(std::string_view name, bool value) { SetInt(name, value ? 1 : 0); }
  void SetString(std::string_view name, std::string_view value);

 private:
  enum class Kind { Number, String };
  struct Entry {
    std::string name;
    Kind kind = Kind::Number;
    std::string text;  // the number's token, or the string without its quotes
  };
  bool Take(const FbsFile& file);
  const Entry* Find(std::string_view name) const;
  void Set(std::string_view name, Kind kind, std::string text);

  std::vector<Entry> entries_;
};
