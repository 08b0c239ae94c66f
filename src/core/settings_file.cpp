/*
 * Keeps a list of named numbers and strings that is read from a parsed block, queried with
 * fallbacks and written back as text. Load and LoadFromText empty the list and hand the parsed
 * file to Take, which puts accepted nodes through the same setters that callers use, so loaded and
 * set values share one stored form. Values are held as text and converted by the getters on each
 * call. Changes reach the file only through Save, which writes what Text builds.
 */
#include "core/settings_file.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "core/fbs.h"
#include "core/log.h"
#include "core/text.h"
#include "core/vfs.h"

namespace {

constexpr const wchar_t* kTag = L"SETTINGS";
constexpr std::size_t kPathCapacity = 1024;

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// A dot and the bytes a name token is made of.
bool UsableName(std::string_view name) {
  if (name.size() < 2 || name[0] != '.') return false;
  for (char c : name) {
    const bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_';
    if (!word) return false;
  }
  return true;
}

}  // namespace

bool SettingsFile::Load(const std::string& path) {
  entries_.clear();
  Vfs* vfs = GetVfs();
  // A missing file counts as success with no entries, so the getters then answer their fallbacks.
  if (!vfs || !vfs->Exists(path)) return true;
  FbsFile file;
  if (!file.Load(path) || !Take(file)) {
    WriteLog(kTag, L"WARNING Unable to read the settings file: %ls", Widen(path, kPathCapacity).c_str());
    return false;
  }
  return true;
}

bool SettingsFile::LoadFromText(std::string_view text) {
  entries_.clear();
  FbsFile file;
  return file.LoadFromMemory(text) && Take(file);
}

// The root is checked before any entry is stored, so a false return leaves the list empty.
bool SettingsFile::Take(const FbsFile& file) {
  const FbsNode* root = file.GetRoot();
  if (!root || root->GetType() != FbsType::Block) return false;
  for (std::size_t i = 0; i < root->GetChildCount(); ++i) {
    const FbsNode* node = root->GetChild(i);
    // The first of a name counts, as everywhere else in these documents; a name that
    // would not read back as one is no setting.
    if (!node || !UsableName(node->name()) || Has(node->name())) continue;
    // Values are kept in the form Save writes, so what is saved reads back the same.
    if (node->GetType() == FbsType::Integer) {
      SetInt(node->name(), node->AsInt());
    } else if (node->GetType() == FbsType::Float && std::isfinite(node->AsFloat())) {
      SetFloat(node->name(), static_cast<float>(node->AsFloat()));
    } else if (node->GetType() == FbsType::String) {
      SetString(node->name(), node->AsStdString());
    }
    // Blocks and lists are no settings.
  }
  return true;
}

std::string SettingsFile::Text() const {
  std::string text = "[\n";
  for (const Entry& e : entries_) {
    text += "  " + e.name + " ";
    // Strings are quoted without escapes, which works because SetString has already removed any
    // quote inside them.
    text += e.kind == Kind::String ? "\"" + e.text + "\"" : e.text;
    text += "\n";
  }
  text += "]\n";
  return text;
}

bool SettingsFile::Save(const std::string& path) const {
  const std::string text = Text();
  Vfs* vfs = GetVfs();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  if (!vfs || !vfs->WriteAll(path, std::span(bytes, text.size()))) {
    WriteLog(kTag, L"ERROR Unable to write the settings file: %ls", Widen(path, kPathCapacity).c_str());
    return false;
  }
  return true;
}

// The pointer refers into entries_, so use it before the list changes.
const SettingsFile::Entry* SettingsFile::Find(std::string_view name) const {
  for (const Entry& e : entries_) {
    if (SameName(e.name, name)) return &e;
  }
  return nullptr;
}

bool SettingsFile::Has(std::string_view name) const {
  return Find(name) != nullptr;
}

int SettingsFile::GetInt(std::string_view name, int fallback) const {
  const Entry* e = Find(name);
  // atoi stops at the decimal point, so a stored 2.750000 is read as 2.
  return e && e->kind == Kind::Number ? std::atoi(e->text.c_str()) : fallback;
}

float SettingsFile::GetFloat(std::string_view name, float fallback) const {
  const Entry* e = Find(name);
  return e && e->kind == Kind::Number ? static_cast<float>(std::atof(e->text.c_str())) : fallback;
}

bool SettingsFile::GetBool(std::string_view name, bool fallback) const {
  const Entry* e = Find(name);
  // Only an integer part of 1 is true: 2 gives false, not the fallback, which is for missing names
  // and strings.
  return e && e->kind == Kind::Number ? GetInt(name, 0) == 1 : fallback;
}

std::string SettingsFile::GetString(std::string_view name, std::string_view fallback) const {
  const Entry* e = Find(name);
  return e && e->kind == Kind::String ? e->text : std::string(fallback);
}

void SettingsFile::Set(std::string_view name, Kind kind, std::string text) {
  for (Entry& e : entries_) {
    if (SameName(e.name, name)) {
      // An overwritten entry keeps its place and its first spelling, but its kind may change; a
      // string set over a number makes GetInt answer the fallback.
      e.kind = kind;
      e.text = std::move(text);
      return;
    }
  }
  entries_.push_back({std::string(name), kind, std::move(text)});
}

void SettingsFile::SetInt(std::string_view name, int value) {
  Set(name, Kind::Number, std::to_string(value));
}

void SettingsFile::SetFloat(std::string_view name, float value) {
  if (!std::isfinite(value)) return;  // no token reads back as one
  char text[64];
  // Six decimals are kept, so 0.5 is stored as 0.500000. The largest float needs 39 digits, a
  // point, six decimals, a sign and the terminator, 48 bytes of the 64.
  std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
  Set(name, Kind::Number, text);
}

void SettingsFile::SetString(std::string_view name, std::string_view value) {
  std::string kept;
  for (char c : value) {
    // The cast keeps bytes from 0x80 up, which a signed char would make negative and so drop as
    // control bytes.
    if (c != '"' && static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) kept += c;
  }
  Set(name, Kind::String, std::move(kept));
}
