// The three kinds of file Setup shares with the game: "Projects.cfg", "Game.cfg" and
// the head of each project file. Nothing here knows about widgets, so the readers can
// be checked on their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The settings Setup edits, one set shared by its dialogs.
struct SetupSettings {
  int fullscreen = 1;
  int driver = 0;
  int multisample = 2;
  int depth = 1;
  int projectChoice = -1;  // position in the project list, -1 when none
  int language = 0;
  int modelQuality = 1;
  int texQuality = 1;
  double textSpeedValue = 1.0;

  // What "Reset to deafults" restores; the project stays.
  void ResetToDefaults();
};

// Everything but `projectChoice`, which only makes sense against one project list.
bool SameSettings(const SetupSettings& a, const SetupSettings& b);

// Game data names files with backslashes and in any letter case. Returns the path as
// it exists on disk ('/' separators, the case found on disk, first match), or nothing.
std::optional<std::string> ResolveGamePath(std::string_view name);
bool GameFileExists(std::string_view name);

// Reads a whole file; nothing when it cannot be opened. Files larger than maxBytes
// are refused rather than read.
std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t maxBytes = 1 << 20);

// The text split into lines; "\n" and "\r\n" both end a line, and a final line
// without an end counts.
std::vector<std::string> SplitLines(std::string_view text);

// "Projects.cfg": pairs of lines (project file, scene to launch); an unpaired last
// line is ignored.
std::vector<std::pair<std::string, std::string>> ParseProjectsList(std::string_view text);

// The first two strings of a project file: title and string-database path, each a
// 32-bit little-endian byte count and that many bytes.
struct ProjectHead {
  std::string title;
  std::string stringDatabase;
};
inline constexpr std::uint32_t kMaxProjectString = 4096;
// Nothing when the data ends early or a count exceeds kMaxProjectString.
std::optional<ProjectHead> ParseProjectHead(std::string_view data);
// The head of the project file at path (the rest of the file may be of any size).
std::optional<ProjectHead> ReadProjectHead(const std::string& path);

// Values by line position: the text after the last space of the line. Trailing
// blanks and a carriage return are not part of the value.
std::optional<int> GetArgumentAsInteger(std::string_view line);
// Always with a point as decimal separator, whatever the process locale.
std::optional<double> GetArgumentAsDouble(std::string_view line);
// The text between the last two double quotes of the line.
std::optional<std::string> GetArgumentAsString(std::string_view line);

// A leading "./" (or ".\\") names the same file, but a quoted value that begins with
// a dot is taken for a key by the game's document reader, which would leave it with
// no project at all; it is dropped when written and when compared.
std::string_view WithoutCurrentDirPrefix(std::string_view path);

// The twelve CR LF lines of "Game.cfg".
std::string FormatGameConfig(const SetupSettings& settings, std::string_view projectPath,
                             std::string_view runScene);

// Reads "Game.cfg" by line position (the keys are not looked at). Lines that are
// missing or unreadable keep the values settings already holds; their 1-based
// numbers are returned in badLines. The scene is kept only for writing it back when
// the project list offers nothing to choose from, so a bad line 7 is no damage.
struct GameConfigText {
  std::string projectPath;
  std::string runScene;
  std::vector<int> badLines;
};
GameConfigText ParseGameConfig(std::string_view text, SetupSettings* settings);

// Puts text into folder/name whole or not at all: written to a temporary beside it
// (named name + kTemporaryMarker + six characters), flushed to the disk, then renamed
// over the old file, which stays as it was on any failure. A folder that takes no new
// files is a failure too: writing the only copy in place could leave it half-written.
// False with the system's reason in error.
inline constexpr std::string_view kTemporaryMarker = ".setup-";
bool ReplaceFileWhole(const std::string& folder, const std::string& name, std::string_view text,
                      std::string* error = nullptr);
// Removes the temporaries ReplaceFileWhole leaves when it is killed before the rename;
// one that a running writer still holds stays. Returns how many were removed.
int RemoveStaleTemporaries(const std::string& folder, const std::string& name);

// The player's own "Game.cfg" folder, for a game folder the player cannot write (an
// installed game): "$XDG_CONFIG_HOME/quenmoor/", else "$HOME/.config/quenmoor/"; a
// variable that is unset, empty or relative does not count. Empty when neither gives
// an absolute folder.
std::string PlayerConfigFolder();
// True when this process may create files in folder.
bool FolderTakesFiles(const std::string& folder);
// Creates path and its missing parents, new ones private to the player (0700). False
// with the system's reason in error.
bool MakeFolders(const std::string& path, std::string* error = nullptr);

// ASCII case-insensitive equality, as game names are compared.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
