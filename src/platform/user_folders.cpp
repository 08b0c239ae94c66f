/*
 * Works out where the player's files go and creates those folders. A base folder comes from the
 * environment, gets a fixed subfolder and, if a project is given, its cleaned name; nothing
 * touches the disk until MakeUserFolder. An empty string carries failure from BaseFolder through
 * UserFolder to MakeUserFolder, which rejects it with a message.
 */
#include "platform/user_folders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

constexpr std::size_t kMaxFolderNameBytes = 64;

std::string BaseFolder(UserFolderKind kind) {
  const char* variable = "XDG_CONFIG_HOME";
  const char* fallback = "/.config";
  switch (kind) {
    case UserFolderKind::Config:
      break;
    case UserFolderKind::Data:
      variable = "XDG_DATA_HOME", fallback = "/.local/share";
      break;
    case UserFolderKind::State:
      variable = "XDG_STATE_HOME", fallback = "/.local/state";
      break;
  }
  const char* value = std::getenv(variable);
  if (value && value[0] == '/') return value;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + fallback;
  return {};
}

}  // namespace

// The cut to 64 bytes comes before the trimming, so a long name with leading dots ends up shorter.
// Each byte outside the allowed set becomes one '_': "a/b" gives "a_b", while ".." is trimmed to
// nothing and gives "game".
std::string UserFolderName(std::string_view project) {
  std::string name;
  for (char c : project) {
    if (name.size() == kMaxFolderNameBytes) break;
    const bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_' || c == '.' || c == ' ';
    name += safe ? c : '_';
  }
  while (!name.empty() && (name.front() == '.' || name.front() == ' ')) name.erase(0, 1);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name.empty() ? "game" : name;
}

std::string UserFolder(UserFolderKind kind, std::string_view project) {
  std::string base = BaseFolder(kind);
  if (base.empty()) return {};
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string path = base + "/quenmoor/";
  if (!project.empty()) path += UserFolderName(project) + "/";
  return path;
}

bool MakeUserFolder(const std::string& path, std::string* error) {
  if (path.empty()) {
    if (error) *error = "no folder given";
    return false;
  }
  // Starting at 1 skips the root slash: "/a/b/" makes "/a", then "/a/b", then meets "/a/b/" as
  // existing.
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string part = path.substr(0, end);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      if (error) *error = part + ": " + std::strerror(errno);
      return false;
    }
    if (end == std::string::npos) break;
  }
  // mkdir reports EEXIST for a plain file too, so the final path must still prove to be a folder.
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    if (error) *error = path + ": not a folder";
    return false;
  }
  return true;
}

}  // namespace platform
