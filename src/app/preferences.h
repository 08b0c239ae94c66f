// The user's settings for one run, read once from "Game.cfg" (an FBS document written
// by the setup program) and then changed only by the command line. The runtime never
// writes the file back; Save exists for tools and tests and writes the same shape.
//
// Values are kept as read: enumerations hold whatever index the file gives, and the
// getters decide what an unknown index means.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "render/driver_type.h"

// Kind codes as stored in each descriptor. kSettingFlag is masked off before the kind
// is tested.
enum SettingKind : std::uint32_t {
  kSettingBoolean = 2,
  kSettingInteger = 8,
  kSettingFloat = 32,
  kSettingString = 64,
  kSettingFileName = 512,
  kSettingEnumeration = 1024,
};
inline constexpr std::uint32_t kSettingFlag = 0x20000000;

struct FileNameSetting {
  std::string filter;  // for a settings editor, never a value
  std::string value;
  bool flag = false;
};

struct SettingDescriptor {
  std::string name;   // the FBS key, with its leading dot
  std::string label;  // for display
  std::uint32_t code = 0;
  std::variant<bool*, int*, float*, std::string*, FileNameSetting*> value;
  std::vector<std::string> choices;  // enumerations only
};

class FbsNode;

class Preferences {
 public:
  Preferences();
  virtual ~Preferences();
  Preferences(const Preferences&) = delete;
  Preferences& operator=(const Preferences&) = delete;

  // Reads an FBS document through the VFS and applies every key it finds; keys it
  // lacks keep their current values. False when the document cannot be loaded.
  bool Load(const std::string& path);
  // The same from a document already in memory.
  bool LoadFromText(std::string_view text);
  // False when the file cannot be opened.
  bool Save(const std::string& path) const;

  const std::vector<SettingDescriptor>& settings() const { return settings_; }

  bool IsFullscreen() const { return fullscreen_; }
  void SetFullscreen(bool fullscreen) { fullscreen_ = fullscreen; }
  int GetDriver() const { return driver_; }  // the ".DRIVER" index as read
  DriverType GetDriverType() const { return static_cast<DriverType>(driver_); }
  int GetWidth() const { return kWidth; }
  int GetHeight() const { return kHeight; }
  int GetMultisampleCount() const;  // 0, 2, 4, 8 or 16; 0 for an unknown index
  int GetColorBits() const { return screenDepth_ == 0 ? 16 : 32; }
  int GetModelQuality() const { return modelQuality_; }
  int GetTextureQuality() const { return textureQuality_; }
  int GetLanguage() const { return language_; }
  const std::string& GetProjectPath() const { return project_.value; }
  void SetProjectPath(const std::string& path) { project_.value = path; }
  const std::string& GetRunScene() const { return runScene_.value; }
  void SetRunScene(const std::string& scene) { runScene_.value = scene; }
  float GetTextSpeed() const { return textSpeed_; }
  void SetTextSpeed(float speed) { textSpeed_ = speed; }

  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;

 private:
  void Apply(const FbsNode* root);

  std::vector<SettingDescriptor> settings_;
  bool fullscreen_ = false;
  int driver_ = 0;
  int multisample_ = 0;
  int screenDepth_ = 1;
  FileNameSetting project_{"*.prj", {}, false};
  FileNameSetting runScene_{"*.scn", {}, false};
  int language_ = 0;
  int modelQuality_ = 1;
  int textureQuality_ = 1;
  float textSpeed_ = 1.0f;
};

Preferences* GetPreferences();
// Creates the preferences with their defaults unless they exist; logs nothing.
Preferences* CreatePreferences();
void ReleasePreferences();

// The fixed language table. The suffix is appended to the project's string database
// name; "Development" (0) has none and uses the base database.
inline constexpr int kLanguageCount = 6;
const char* GetLanguageSuffix(int id);  // null when id is not in the table
const char* GetLanguageName(int id);    // null when id is not in the table

// The process-wide language, set once at game start from ".LANGUAGE"; logged under
// "LANGUGE".
void SetCurrentLanguage(int id);
int GetCurrentLanguage();
