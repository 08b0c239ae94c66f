/*
 * Reads and writes the files Setup exchanges with the game, and works out where they lie. Text is
 * split into lines first and values are then taken by line position, while project files are read
 * as counted strings. Input that cannot be used comes back as an empty optional or a bad line
 * number, so a caller can keep its defaults. For writing, FormatGameConfig builds the complete
 * text in memory, and ReplaceFileWhole puts a text on disk through a locked temporary;
 * RemoveStaleTemporaries uses that lock to tell an abandoned temporary from one in use.
 */
#include "game_files.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cstdlib>

namespace fs = std::filesystem;

void SetupSettings::ResetToDefaults() {
  fullscreen = 1;
  driver = 0;
  multisample = 2;
  depth = 1;
  modelQuality = 1;
  texQuality = 1;
  textSpeedValue = 1.0;
  language = 0;
}

bool SameSettings(const SetupSettings& a, const SetupSettings& b) {
  return a.fullscreen == b.fullscreen && a.driver == b.driver && a.multisample == b.multisample &&
         a.depth == b.depth && a.language == b.language && a.modelQuality == b.modelQuality &&
         a.texQuality == b.texQuality && a.textSpeedValue == b.textSpeedValue;
}

// Folds A to Z and nothing else, so the result does not depend on the locale and bytes above 127,
// such as UTF-8 letters, must match exactly.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::optional<std::string> ResolveGamePath(std::string_view name) {
  if (name.empty()) return std::nullopt;
  std::string path(name);
  for (char& c : path)
    if (c == '\\') c = '/';
  std::error_code ec;
  // The spelling as given wins, so the directories are searched only when it does not exist.
  if (fs::exists(path, ec)) return path;

  // Walk the components, taking the first directory entry that matches each one.
  fs::path current = path.front() == '/' ? fs::path("/") : fs::path();
  for (const fs::path& part : fs::path(path).relative_path()) {
    const std::string want = part.string();
    if (want.empty()) continue;
    fs::path exact = current / part;
    // "." and ".." need this shortcut because a directory listing does not return them. For other
    // names an exact match is preferred over one in another case.
    if (want == "." || want == ".." || fs::exists(exact, ec)) {
      current = exact;
      continue;
    }
    bool found = false;
    // A relative path starts with an empty current, which cannot be listed; "." stands in for the
    // listing alone, so the result gains no "./" in front.
    const fs::path dir = current.empty() ? fs::path(".") : current;
    // A directory that cannot be opened sets ec, which skips the loop and counts as no match.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string have = it->path().filename().string();
      if (EqualsIgnoreCase(have, want)) {
        current /= have;
        found = true;
        break;
      }
    }
    if (!found) return std::nullopt;
  }
  return current.string();
}

bool GameFileExists(std::string_view name) {
  const auto path = ResolveGamePath(name);
  std::error_code ec;
  return path && fs::is_regular_file(*path, ec);
}

std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t maxBytes) {
  std::error_code ec;
  // Directories, pipes and devices are refused here, before anything is opened; a pipe could block
  // and has no useful size.
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  const auto size = fs::file_size(path, ec);
  if (ec || size > maxBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(static_cast<std::size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file that shrank after its size was taken gives nothing rather than a text padded with zero
  // bytes.
  if (static_cast<std::size_t>(in.gcount()) != text.size()) return std::nullopt;
  return text;
}

// "a\r\nb" gives "a" and "b"; "a\n" gives just "a", and an empty text gives no lines. Blank lines
// in the middle are kept, which matters because callers count lines.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::vector<std::pair<std::string, std::string>> ParseProjectsList(std::string_view text) {
  const std::vector<std::string> lines = SplitLines(text);
  std::vector<std::pair<std::string, std::string>> projects;
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2) projects.emplace_back(lines[i], lines[i + 1]);
  return projects;
}

namespace {

// Takes one counted string off the front of data, so that a second call reads the string after it.
// On failure data is left where it was.
std::optional<std::string> TakeString(std::string_view* data) {
  if (data->size() < 4) return std::nullopt;
  const auto* b = reinterpret_cast<const unsigned char*>(data->data());
  // Bytes 05 01 00 00 give 5 + 256 = 261. The top byte is widened first because shifting it as an
  // int could reach the sign bit.
  const std::uint32_t count = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
  // The four count bytes are subtracted from the size, already known to be at least 4, instead of
  // added to count, so no sum can wrap.
  if (count > kMaxProjectString || data->size() - 4 < count) return std::nullopt;
  std::string text(data->substr(4, count));
  data->remove_prefix(4 + count);
  return text;
}

// The value after the last space, without trailing blanks or a carriage return.
std::string_view LastArgument(std::string_view line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
    line.remove_suffix(1);
  const std::size_t space = line.find_last_of(" \t");
  return space == std::string_view::npos ? line : line.substr(space + 1);
}

}  // namespace

std::optional<ProjectHead> ParseProjectHead(std::string_view data) {
  ProjectHead head;
  auto title = TakeString(&data);
  if (!title) return std::nullopt;
  auto strings = TakeString(&data);
  if (!strings) return std::nullopt;
  head.title = std::move(*title);
  head.stringDatabase = std::move(*strings);
  return head;
}

std::optional<ProjectHead> ReadProjectHead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // Room for both strings at their longest: 2 * (4096 + 4) = 8200 bytes.
  std::string prefix(2 * (kMaxProjectString + 4), '\0');
  in.read(prefix.data(), std::streamsize(prefix.size()));
  // A shorter file sets the stream's fail state but is no error here; the buffer is cut to the
  // bytes read and the parser decides whether they suffice.
  prefix.resize(std::size_t(std::max<std::streamsize>(in.gcount(), 0)));
  return ParseProjectHead(prefix);
}

std::optional<int> GetArgumentAsInteger(std::string_view line) {
  std::string_view arg = LastArgument(line);
  // from_chars accepts a minus sign but not a plus.
  if (!arg.empty() && arg.front() == '+') arg.remove_prefix(1);
  int value = 0;
  const auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), value);
  // The whole argument must be a number: "  .DRIVER 0" gives 0, while "12x" stops early and is
  // refused, as is a value too large for an int.
  if (arg.empty() || ec != std::errc() || end != arg.data() + arg.size()) return std::nullopt;
  return value;
}

std::optional<double> GetArgumentAsDouble(std::string_view line) {
  const std::string_view arg = LastArgument(line);
  double value = 0.0;
  // from_chars never looks at the locale, unlike strtod.
  const auto [end, ec] =
      std::from_chars(arg.data(), arg.data() + arg.size(), value, std::chars_format::general);
  // "nan" and "inf" parse, but are no text speed and would be written back as such.
  if (arg.empty() || ec != std::errc() || end != arg.data() + arg.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// Unlike the numeric readers this does not split at spaces, so "  .PROJECT \"My Game.prj\"" gives
// My Game.prj. The closing quote must end the line apart from blanks; an empty pair of quotes
// gives an empty string, not a failure.
std::optional<std::string> GetArgumentAsString(std::string_view line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
    line.remove_suffix(1);
  if (line.size() < 2 || line.back() != '"') return std::nullopt;
  line.remove_suffix(1);
  const std::size_t open = line.rfind('"');
  if (open == std::string_view::npos) return std::nullopt;
  return std::string(line.substr(open + 1));
}

namespace {

void AppendLine(std::string* out, std::string_view key, int value) {
  out->append("  ").append(key).append(" ").append(std::to_string(value)).append("\r\n");
}

void AppendQuoted(std::string* out, std::string_view key, std::string_view value) {
  out->append("  ").append(key).append(" \"").append(value).append("\"\r\n");
}

// "%.2f" with a point: to_chars is locale-independent, where printf follows
// LC_NUMERIC (which Qt sets from the environment).
std::string FormatSpeed(double value) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
  // Fixed notation writes out each digit before the point, so a finite but huge value such as 1e70
  // does not fit in 64 characters and falls back to the default speed.
  if (ec != std::errc()) return "1.00";
  return std::string(buffer, end);
}

}  // namespace

// Repeated prefixes go too: "././a" becomes "a". "../a" stays because its second character is a
// dot, and a bare "./" stays because the size must exceed 2.
std::string_view WithoutCurrentDirPrefix(std::string_view path) {
  while (path.size() > 2 && path[0] == '.' && (path[1] == '/' || path[1] == '\\')) path.remove_prefix(2);
  return path;
}

std::string FormatGameConfig(const SetupSettings& s, std::string_view projectPath,
                             std::string_view runScene) {
  std::string out = "[\r\n";
  AppendLine(&out, ".FULLSCREEN", s.fullscreen);
  AppendLine(&out, ".DRIVER", s.driver);
  AppendLine(&out, ".MULTISAMPLE", s.multisample);
  AppendLine(&out, ".SCREENDEPTH", s.depth);
  AppendQuoted(&out, ".PROJECT", WithoutCurrentDirPrefix(projectPath));
  AppendQuoted(&out, ".RUNSCENE", WithoutCurrentDirPrefix(runScene));
  AppendLine(&out, ".LANGUAGE", s.language);
  AppendLine(&out, ".MODELQUALITY", s.modelQuality);
  AppendLine(&out, ".TEXTUREQUALITY", s.texQuality);
  out.append("  .TEXTSPEED ").append(FormatSpeed(s.textSpeedValue)).append("\r\n");
  out.append("]\r\n");
  return out;
}

GameConfigText ParseGameConfig(std::string_view text, SetupSettings* s) {
  GameConfigText result;
  const std::vector<std::string> lines = SplitLines(text);
  // Numbers are 1-based. A line past the end reads as empty, which the argument readers refuse, so
  // missing and malformed lines take the same path. The views point into lines, which outlives
  // their use.
  auto line = [&](int number) -> std::string_view {
    return number <= static_cast<int>(lines.size()) ? std::string_view(lines[number - 1])
                                                    : std::string_view();
  };
  auto integer = [&](int number, int* value) {
    if (auto v = GetArgumentAsInteger(line(number)))
      *value = *v;
    else
      result.badLines.push_back(number);
  };
  // Line 1 ("[") carries nothing.
  integer(2, &s->fullscreen);
  integer(3, &s->driver);
  integer(4, &s->multisample);
  integer(5, &s->depth);
  if (auto path = GetArgumentAsString(line(6)))
    result.projectPath = std::move(*path);
  else
    result.badLines.push_back(6);
  if (auto scene = GetArgumentAsString(line(7))) result.runScene = std::move(*scene);
  integer(8, &s->language);
  integer(9, &s->modelQuality);
  integer(10, &s->texQuality);
  if (auto v = GetArgumentAsDouble(line(11)))
    s->textSpeedValue = *v;
  else
    result.badLines.push_back(11);
  return result;
}

namespace {

std::string SystemReason(int error) {
  return std::strerror(error);
}

// Closes a descriptor and removes the temporary it wrote unless told it was renamed.
class Temporary {
 public:
  Temporary(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~Temporary() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_) ::unlink(path_.c_str());
  }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // close() reports what the file system could not store, so it is checked.
  bool Close() {
    const int fd = fd_;
    // Cleared before the close, even one that fails, so the destructor cannot close the same
    // number again after it has been given to another file.
    fd_ = -1;
    return ::close(fd) == 0;
  }
  // Called after the rename, when the temporary's old name is no longer this object's to remove.
  void Keep() { kept_ = true; }

 private:
  int fd_;
  std::string path_;
  bool kept_ = false;
};

// write() may store just part of the text, so the loop goes on with the rest and repeats a call
// interrupted by a signal. On false, errno holds the reason; a write of zero bytes sets none, so
// EIO is filled in.
bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool IsOurTemporary(std::string_view entry, std::string_view name) {
  const std::size_t prefix = name.size() + kTemporaryMarker.size();
  // For "Game.cfg" the length must be 8 + 7 + 6 = 21. Testing it first also keeps the substr
  // positions below within the entry.
  return entry.size() == prefix + 6 && entry.substr(0, name.size()) == name &&
         entry.substr(name.size(), kTemporaryMarker.size()) == kTemporaryMarker;
}

}  // namespace

bool ReplaceFileWhole(const std::string& folder, const std::string& name, std::string_view text,
                      std::string* error) {
  // The error code is passed in while errno is still fresh; Temporary's destructor runs after this
  // and its calls may change errno.
  auto fail = [&](int code) {
    if (error) *error = SystemReason(code);
    return false;
  };
  const std::string dir = folder.empty() ? std::string(".") : folder;
  const std::string target = dir + "/" + name;
  // The temporary lies in the target's own folder because rename() cannot cross file systems.
  // mkostemp replaces the six X characters in place, so pattern then holds the real name.
  std::string pattern = target + std::string(kTemporaryMarker) + "XXXXXX";
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    const int code = errno;
    if (code == EACCES || code == EPERM || code == EROFS) {
      if (error) *error = "the folder is not writable (" + SystemReason(code) + ")";
      return false;
    }
    return fail(code);
  }
  Temporary temp(fd, pattern);
  // Held until the rename, so a second Setup starting meanwhile leaves it alone.
  ::flock(fd, LOCK_EX);

  // The new file keeps the old one's permissions; a first one gets the usual ones.
  struct stat old {};
  // mkostemp creates the file as 0600, so the mode has to be set explicitly. The mask 07777 drops
  // the file type bits that st_mode also carries.
  mode_t mode = 0644;
  if (::stat(target.c_str(), &old) == 0) mode = old.st_mode & 07777;
  if (::fchmod(fd, mode) != 0) return fail(errno);

  if (!WriteAll(fd, text)) return fail(errno);
  // A full disk may only tell at the flush.
  if (::fsync(fd) != 0) return fail(errno);
  if (!temp.Close()) return fail(errno);
  // From here the new text has the target's name. Renaming before the flush and the checked close
  // could put an incomplete file over the old one.
  if (::rename(temp.path().c_str(), target.c_str()) != 0) return fail(errno);
  temp.Keep();
  // The rename itself reaches the disk with the folder's flush.
  if (const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

// Tries to lock each matching file without waiting; a lock refused means a writer is at work and
// the file stays. A folder that cannot be opened counts as nothing removed.
int RemoveStaleTemporaries(const std::string& folder, const std::string& name) {
  const std::string dir = folder.empty() ? std::string(".") : folder;
  DIR* listing = ::opendir(dir.c_str());
  if (!listing) return 0;
  int removed = 0;
  while (const dirent* entry = ::readdir(listing)) {
    if (!IsOurTemporary(entry->d_name, name)) continue;
    const std::string path = dir + "/" + entry->d_name;
    // O_NOFOLLOW refuses a symbolic link in place of the temporary, and O_NONBLOCK keeps the open
    // from hanging on a pipe of that name.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat info {};
    // A writer that still runs holds its lock.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::unlink(path.c_str()) == 0)
      ++removed;
    ::close(fd);
  }
  ::closedir(listing);
  return removed;
}

std::string PlayerConfigFolder() {
  std::string base;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
    base = config;
  else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
    base = std::string(home) + "/.config";
  else
    return {};
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  // Trailing slashes were cut above, so "/home/p/cfg//" gives "/home/p/cfg/quenmoor/". The result
  // ends in a slash.
  return base + "/quenmoor/";
}

bool FolderTakesFiles(const std::string& folder) {
  return ::access(folder.c_str(), W_OK) == 0;
}

bool MakeFolders(const std::string& path, std::string* error) {
  // Tries each prefix that ends before a slash, then the whole path: "/a/b/" gives "/a", "/a/b"
  // and "/a/b/". The search starts at 1 to pass over the root's own slash.
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string part = path.substr(0, end);
    // A folder that exists already is no failure and keeps its permissions.
    if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      if (error) *error = SystemReason(errno);
      return false;
    }
    if (end == std::string::npos) break;
  }
  struct stat info {};
  // EEXIST is also what mkdir reports for a plain file of that name, so the final path is checked
  // to be a folder.
  if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    if (error) *error = SystemReason(ENOTDIR);
    return false;
  }
  return true;
}
