/*
 * Ties the preference fields to the keys of an FBS document through one table of descriptors,
 * built in the constructor. Loading parses the document first and then writes each key it finds
 * through the descriptor's pointer; saving walks the same table and formats the fields back into
 * text. A setting missing from the table is therefore neither read nor written. The language names
 * and the current language live outside the object.
 */
#include "app/preferences.h"

#include <array>
#include <cstdio>

#include "core/fbs.h"
#include "core/log.h"
#include "core/module.h"
#include "core/text.h"
#include "core/vfs.h"

namespace {

// One buffer for every string-kind node of a load, as the settings editor's format
// has always been read.
constexpr std::size_t kTextCapacity = 1024;

struct LanguageRow {
  const char* suffix;
  const char* name;
};

// The position is the language id that ".LANGUAGE" stores, so reordering rows changes what
// existing files mean.
constexpr std::array<LanguageRow, kLanguageCount> kLanguages{{
    {"", "Development"},
    {"_EK", "English"},
    {"_SP", "Spanish"},
    {"_FR", "French"},
    {"_GE", "German"},
    {"_IT", "Italian"},
}};

// Indexed by ".MULTISAMPLE", in the same order as the choices "NONE" to "16X" in the constructor.
constexpr std::array<int, 5> kMultisampleCounts{0, 2, 4, 8, 16};

// Not part of the preferences object, so it outlives ReleasePreferences.
int gCurrentLanguage = 0;

// Drops the flag bit so that the kind can be switched on: 0x20000008 gives 8, an integer.
std::uint32_t KindOf(std::uint32_t code) {
  return code & ~kSettingFlag;
}

}  // namespace

Preferences::Preferences() {
  const std::vector<std::string> quality{"LOW", "MEDIUM", "HIGH"};
  std::vector<std::string> languages;
  for (int id = 0; id < kLanguageCount; ++id) languages.emplace_back(GetLanguageName(id));

  // Each pointer's type must match its kind, because Apply and Save pick it with std::get, which
  // throws on a mismatch. The pointers lead into this very object, so a copied table would still
  // change the original.
  settings_ = {
      {".FULLSCREEN", "Fullscreen", kSettingBoolean, &fullscreen_, {}},
      {".DRIVER", "Driver", kSettingEnumeration, &driver_, {"DIRECTX", "OPENGL"}},
      {".MULTISAMPLE",
       "Multisampling",
       kSettingEnumeration,
       &multisample_,
       {"NONE", "2X", "4X", "8X", "16X"}},
      {".SCREENDEPTH", "Color depth", kSettingEnumeration, &screenDepth_, {"16-bits", "32-bits"}},
      {".PROJECT", "Project file", kSettingFileName, &project_, {}},
      {".RUNSCENE", "Scene to launch", kSettingFileName, &runScene_, {}},
      {".LANGUAGE", "Language", kSettingEnumeration, &language_, languages},
      {".MODELQUALITY", "Model quality", kSettingEnumeration, &modelQuality_, quality},
      {".TEXTUREQUALITY", "Textures quality", kSettingEnumeration, &textureQuality_, quality},
      {".TEXTSPEED", "Text speed (0.25..2)", kSettingFloat, &textSpeed_, {}},
  };
}

Preferences::~Preferences() = default;

// Fields change only after the document has loaded, so a failed load leaves them all as they were.
bool Preferences::Load(const std::string& path) {
  FbsFile file;
  if (!file.Load(path)) return false;
  Apply(file.GetRoot());
  return true;
}

bool Preferences::LoadFromText(std::string_view text) {
  FbsFile file;
  if (!file.LoadFromMemory(text)) return false;
  Apply(file.GetRoot());
  return true;
}

void Preferences::Apply(const FbsNode* root) {
  if (!root) return;

  // Cleared once: a string-kind key whose node is not a String gets the text of the
  // string-kind key read before it.
  char text[kTextCapacity] = {};
  for (SettingDescriptor& setting : settings_) {
    const FbsNode* node = root->Find(setting.name);
    if (!node) continue;
    switch (KindOf(setting.code)) {
      // Only 1 turns a boolean on; 2 reads as false.
      case kSettingBoolean:
        *std::get<bool*>(setting.value) = node->AsInt() == 1;
        break;
      case kSettingInteger:
      // Stored without a range check: a ".MULTISAMPLE" of 7 stays 7 here, and GetMultisampleCount
      // turns it into 0.
      case kSettingEnumeration:
        *std::get<int*>(setting.value) = node->AsInt();
        break;
      case kSettingFloat:
        *std::get<float*>(setting.value) = static_cast<float>(node->AsFloat());
        break;
      case kSettingString:
        node->AsString(text, sizeof text);
        *std::get<std::string*>(setting.value) = text;
        break;
      case kSettingFileName:
        node->AsString(text, sizeof text);
        std::get<FileNameSetting*>(setting.value)->value = text;
        break;
      default:
        break;
    }
  }
}

namespace {

// The preferences have no tag of their own for their start; a failed save needs one.
constexpr const wchar_t* kSaveTag = L"PREFERENCES";
constexpr std::size_t kPathCapacity = 1024;

// Formats twice, first to measure and then to write, so a line has no fixed length limit. "
// .DRIVER 1" with its newline measures 12: the text grows by 13 to hold the terminating zero, then
// shrinks by one. An empty or failed format adds nothing.
template <class... Args>
void AppendLine(std::string& text, const char* format, Args... args) {
  int n = std::snprintf(nullptr, 0, format, args...);
  if (n <= 0) return;
  std::size_t at = text.size();
  text.resize(at + static_cast<std::size_t>(n) + 1);
  std::snprintf(text.data() + at, static_cast<std::size_t>(n) + 1, format, args...);
  text.resize(at + static_cast<std::size_t>(n));
}

}  // namespace

// Writes the raw fields, not what the getters make of them, so an unknown index survives a load
// and a save.
bool Preferences::Save(const std::string& path) const {
  std::string text = "[\n";
  for (const SettingDescriptor& setting : settings_) {
    const char* name = setting.name.c_str();
    switch (KindOf(setting.code)) {
      case kSettingBoolean:
        AppendLine(text, "  %s %d\n", name, *std::get<bool*>(setting.value) ? 1 : 0);
        break;
      case kSettingInteger:
      case kSettingEnumeration:
        AppendLine(text, "  %s %d\n", name, *std::get<int*>(setting.value));
        break;
      case kSettingFloat:
        AppendLine(text, "  %s %f\n", name, static_cast<double>(*std::get<float*>(setting.value)));
        break;
      case kSettingString:
        AppendLine(text, "  %s \"%s\"\n", name, std::get<std::string*>(setting.value)->c_str());
        break;
      case kSettingFileName:
        AppendLine(text, "  %s \"%s\"\n", name, std::get<FileNameSetting*>(setting.value)->value.c_str());
        break;
      default:
        break;
    }
  }
  text += "]\n";
  Vfs* vfs = GetVfs();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  // Without a VFS the save fails and is logged like a failed write.
  if (!vfs || !vfs->WriteAll(path, std::span(bytes, text.size()))) {
    WriteLog(kSaveTag, L"ERROR Unable to write the preferences file: %ls",
             Widen(path, kPathCapacity).c_str());
    return false;
  }
  return true;
}

// Index 3 gives 8 samples; -1 or 5 gives 0.
int Preferences::GetMultisampleCount() const {
  if (multisample_ < 0 || multisample_ >= static_cast<int>(kMultisampleCounts.size())) return 0;
  return kMultisampleCounts[multisample_];
}

Preferences* GetPreferences() {
  return GetModule<Preferences>();
}

Preferences* CreatePreferences() {
  return CreateModule<Preferences>(nullptr, nullptr);
}

void ReleasePreferences() {
  ReleaseModule<Preferences>();
}

// Id 0 returns an empty string, not null, so callers can tell the base language from an unknown
// id.
const char* GetLanguageSuffix(int id) {
  if (id < 0 || id >= kLanguageCount) return nullptr;
  return kLanguages[id].suffix;
}

const char* GetLanguageName(int id) {
  if (id < 0 || id >= kLanguageCount) return nullptr;
  return kLanguages[id].name;
}

void SetCurrentLanguage(int id) {
  // Stored before the lookup and whatever the id, so GetCurrentLanguage can return one for which
  // GetLanguageSuffix gives null.
  gCurrentLanguage = id;
  const char* name = GetLanguageName(id);
  if (name) {
    WriteLog(L"LANGUGE", L"LANGUAGE: %hs", name);
  } else {
    // A hand-edited ".LANGUAGE" outside the table: no name and no suffix.
    WriteLog(L"LANGUGE", L"LANGUAGE: Unknown (%d)", id);
  }
}

int GetCurrentLanguage() {
  return gCurrentLanguage;
}
