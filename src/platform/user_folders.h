// The player's own folders, apart from the game folder (which may be read-only and is
// shared by every user of an installed game).
#pragma once

#include <string>
#include <string_view>

namespace platform {

enum class UserFolderKind {
  Config,  // $XDG_CONFIG_HOME, else ~/.config: settings the player chose
  Data,    // $XDG_DATA_HOME, else ~/.local/share: saves and options
  State,   // $XDG_STATE_HOME, else ~/.local/state: logs
};

// "<base>/quenmoor/" and, when project is not empty, "<project>/"; always ends with '/'.
// The project's name comes from game data, so it is made one harmless folder name: no
// separators, no leading dot, nothing outside printable ASCII. A base variable that is
// unset, empty or relative is ignored, as the XDG rules say. Empty when neither the
// variable nor HOME gives an absolute folder.
std::string UserFolder(UserFolderKind kind, std::string_view project = {});

// The project's name as UserFolder uses it ("game" when nothing of it is usable).
std::string UserFolderName(std::string_view project);

// Creates path and any missing parents; new folders are private to the player (0700).
// False, with the system's reason in *error when given, when a part cannot be made.
bool MakeUserFolder(const std::string& path, std::string* error = nullptr);

}  // namespace platform
