// The player's own settings file: "Settings.cfg" in the player's data folder for the
// project (beside the saves), read at start on top of "Game.cfg" and written whenever
// the player changes a setting. "Game.cfg" itself is never written by the runtime.
//
//   .VOLUME      master volume, 0 to 1
//   .TEXTSPEED   as in "Game.cfg"
//   .FULLSCREEN  as in "Game.cfg"
//   .SOUNDSVOLUME, .MUSICVOLUME, .VOICESVOLUME   each channel's gain under the master, 0 to 1
#pragma once

#include <string>

#include "world/player_settings.h"

class Preferences;

// Empty when the player has no data folder (no HOME, no XDG_DATA_HOME).
std::string UserSettingsPath(const std::string& projectPath);

// What the run starts with: the preferences' values under the file's (a missing or
// unreadable file changes nothing); keep writes the file at path.
PlayerSettings ReadUserSettings(const std::string& path, const Preferences& preferences);

// Writes the values into the file, keeping whatever else it holds; the folder is
// made when it is missing. False, logged, when the file cannot be written.
bool KeepUserSettings(const std::string& path, const PlayerSettings& settings);
