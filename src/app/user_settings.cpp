/*
 * Lays the player's settings file over the preferences at start and writes it back when a setting
 * is kept. ReadUserSettings takes the preferences' values first, lets the file override them key
 * by key, and stores a callback that hands later values to KeepUserSettings with the same path. An
 * empty path means there is no place to save: nothing is read, no callback is set and a save
 * returns false.
 */
#include "app/user_settings.h"

#include <algorithm>

#include "app/preferences.h"
#include "core/log.h"
#include "core/settings_file.h"
#include "core/text.h"
#include "core/vfs.h"
#include "platform/user_folders.h"

namespace {

constexpr const char* kFileName = "Settings.cfg";
constexpr const char* kVolume = ".VOLUME";
constexpr const char* kTextSpeed = ".TEXTSPEED";
constexpr const char* kFullscreen = ".FULLSCREEN";
// By AudioChannel.
constexpr const char* kChannelVolumes[kAudioChannels] = {".SOUNDSVOLUME", ".MUSICVOLUME", ".VOICESVOLUME"};
constexpr const char* kSubtitles = ".SUBTITLES";

// The file is the player's, outside the game folder whose names the VFS keeps inside.
void AllowTheFile(const std::string& path) {
  if (Vfs* vfs = GetVfs()) vfs->AllowPlayerName(path);
}

}  // namespace

std::string UserSettingsPath(const std::string& projectPath) {
  const std::string folder = platform::UserFolder(platform::UserFolderKind::Data, GetFileTitle(projectPath));
  // No separator is added here, so the folder has to come with one at its end.
  return folder.empty() ? std::string() : folder + kFileName;
}

PlayerSettings ReadUserSettings(const std::string& path, const Preferences& preferences) {
  PlayerSettings settings;
  settings.fullscreen = preferences.IsFullscreen();
  settings.textSpeed = preferences.GetTextSpeed();
  SettingsFile file;
  if (!path.empty()) AllowTheFile(path);
  if (!path.empty() && file.Load(path)) {
    // The value so far is the fallback, so a key the file lacks leaves the setting as it was.
    settings.volume = file.GetFloat(kVolume, settings.volume);
    settings.textSpeed = file.GetFloat(kTextSpeed, settings.textSpeed);
    settings.fullscreen = file.GetBool(kFullscreen, settings.fullscreen);
    for (int c = 0; c < kAudioChannels; ++c) {
      float& volume = settings.channelVolumes[static_cast<std::size_t>(c)];
      // A file edited by hand may hold anything: 1.7 becomes 1 and -0.2 becomes 0.
      volume = std::clamp(file.GetFloat(kChannelVolumes[c], volume), 0.0f, 1.0f);
    }
    settings.subtitles = file.GetBool(kSubtitles, settings.subtitles);
  }
  // The path is captured by value because the callback outlives this call.
  if (!path.empty()) settings.keep = [path](const PlayerSettings& s) { return KeepUserSettings(path, s); };
  return settings;
}

bool KeepUserSettings(const std::string& path, const PlayerSettings& settings) {
  if (path.empty()) return false;
  std::string error;
  if (!platform::MakeUserFolder(GetDirectory(path), &error)) {
    WriteLog(L"SETTINGS", L"ERROR Unable to make the folder of %ls (%ls)", Widen(path).c_str(),
             Widen(error).c_str());
    return false;
  }
  AllowTheFile(path);
  SettingsFile file;
  file.Load(path);  // what else it holds is kept; an unreadable file is written anew
  file.SetFloat(kVolume, settings.volume);
  file.SetFloat(kTextSpeed, settings.textSpeed);
  file.SetBool(kFullscreen, settings.fullscreen);
  for (int c = 0; c < kAudioChannels; ++c) {
    file.SetFloat(kChannelVolumes[c], settings.channelVolumes[static_cast<std::size_t>(c)]);
  }
  file.SetBool(kSubtitles, settings.subtitles);
  return file.Save(path);
}
