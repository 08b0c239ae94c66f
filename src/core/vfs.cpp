/*
 * Turns names into disk paths, opens, reads, writes and deletes the files behind them, and takes
 * paths apart. A name goes through Locate, which applies the folder rule by way of MakeRelative
 * and FoldInside; DiskPath then finds the spelling that exists on disk. FindNoCase serves DiskPath
 * from listings_, a cache that has to be cleared whenever an entry may have appeared or gone.
 * WriteAll adds the name rules and the log to WriteFileReplacing, which itself knows only disk
 * paths. The path helpers at the end work on text alone and never touch the disk.
 */
#include "core/vfs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <random>
#include <system_error>

#include "core/log.h"
#include "core/module.h"
#include "core/text.h"
#include "platform/system.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kNameCapacity = 1024;       // a relative name is copied up to 1023 characters
constexpr std::size_t kRelativeKept = 255;        // MakeRelative keeps at most this much of the rest
constexpr std::size_t kWideNameCharacters = 511;  // OpenW narrows at most this many

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Names of no or one character count as absolute too, so Resolve hands them back without a prefix.
bool IsAbsoluteName(const std::string& name) {
  if (name.size() <= 1) return true;
  if (IsSeparator(name[0])) return true;
  return IsLetter(name[0]) && name[1] == ':';
}

// Offset of the last component: just past the last separator, 0 without one.
std::size_t LastComponent(std::string_view path) {
  std::size_t pos = path.find_last_of("/\\");
  return pos == std::string_view::npos ? 0 : pos + 1;
}

// The terminator counts: 8 characters need a capacity of 9. Otherwise out keeps its old content,
// which ChangeExtension relies on to leave a name whole rather than cut.
void WriteIfFits(std::string_view result, char* out, std::size_t capacity) {
  if (!out || result.size() + 1 > capacity) return;
  std::memcpy(out, result.data(), result.size());
  out[result.size()] = '\0';
}

// Cuts at the first NUL, where a C string would end; without one, find gives npos and the whole
// text is kept.
std::string Sanitized(std::string_view s) {
  return std::string(s.substr(0, s.find('\0')));
}

}  // namespace

// ---- Vfs ----

Vfs::Vfs(std::string baseDir, VfsNames names) : baseDir_(std::move(baseDir)), names_(names) {
  if (baseDir_.empty()) baseDir_ = platform::CurrentDirectory();
  // The closing separator lets Resolve simply append, and makes MakeRelative match whole folder
  // names: "/games/demo/" is no prefix of "/games/demo2/a.x".
  if (baseDir_.empty() || !IsSeparator(baseDir_.back())) baseDir_ += '/';
}

Vfs::~Vfs() = default;

// With baseDir "/games/demo/", the path "/Games/Demo\Data/a.x" becomes "Data/a.x". When the front
// does not match, path is unchanged and the result is false.
bool Vfs::MakeRelative(std::string& path) const {
  if (path.size() < baseDir_.size()) return false;
  for (std::size_t i = 0; i < baseDir_.size(); ++i) {
    char a = path[i], b = baseDir_[i];
    if (IsSeparator(a) && IsSeparator(b)) continue;
    if (Lower(a) != Lower(b)) return false;
  }
  path = path.substr(baseDir_.size(), kRelativeKept);
  return true;
}

std::string Vfs::Resolve(const std::string& name) const {
  if (IsAbsoluteName(name)) return name;
  std::string copy = name.substr(0, kNameCapacity - 1);
  // Matters when baseDir is itself relative: with "game/", the name "Game/a.x" gives "game/a.x"
  // and not "game/Game/a.x".
  MakeRelative(copy);
  return baseDir_ + copy;
}

std::string Vfs::DiskPath(const std::string& name) {
  std::string path = Resolve(name);
  std::replace(path.begin(), path.end(), '\\', '/');
  std::error_code ec;
  // The usual case ends here, without reading a directory.
  if (path.empty() || fs::exists(path, ec)) return path;

  // Walk the components; each one that does not exist as written takes the first entry
  // of its directory that matches it ignoring case. The unmatched rest is kept as given,
  // so a file about to be created keeps its name.
  std::string built = path[0] == '/' ? "/" : "";
  std::size_t pos = built.size();
  bool matching = true;
  // With "/g/Data/model.x" on disk, "/g/data/Model.x" is rebuilt as "/g/", "/g/Data/",
  // "/g/Data/model.x". The bound includes path.size() so that a path ending in '/' passes once
  // more with an empty component and keeps its slash.
  while (pos <= path.size()) {
    std::size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    std::string component = path.substr(pos, next - pos);
    bool last = next == path.size();
    if (!component.empty()) {
      std::string candidate = built + component;
      if (matching && !fs::exists(candidate, ec)) {
        const std::string* found = FindNoCase(built.empty() ? "." : built, component);
        if (found) {
          candidate = built + *found;
        } else {
          // Nothing can exist below a missing component, so the remaining ones are appended
          // without further look-ups.
          matching = false;
        }
      }
      built = candidate;
    }
    if (last) break;
    built += '/';
    pos = next + 1;
  }
  return built;
}

// "Data/../Maps/./a.x" folds to "Maps/a.x", while "Data/../../a.x" fails at the second "..", when
// no part is left to drop. An empty name succeeds and folds to nothing. The parts are views into
// name, so folded must be a different string. It is written only on success.
bool FoldInside(const std::string& name, std::string* folded) {
  if (!name.empty() && IsSeparator(name[0])) return false;
  if (name.size() >= 2 && IsLetter(name[0]) && name[1] == ':') return false;
  std::vector<std::string_view> parts;
  std::string_view rest = name;
  while (true) {
    const std::size_t end = rest.find_first_of("/\\");
    const std::string_view part = rest.substr(0, end);
    if (part == "..") {
      if (parts.empty()) return false;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  folded->clear();
  for (std::string_view part : parts) {
    if (!folded->empty()) *folded += '/';
    *folded += part;
  }
  return true;
}

// Locate looks for exactly this string. Another spelling of the same path, even in letter case
// alone, falls under the folder rule.
void Vfs::AllowPlayerName(const std::string& name) {
  playerNames_.insert(name);
}

// The other file methods call this before touching the disk, and stop when it is false; diskPath
// is then not set.
bool Vfs::Locate(const std::string& name, std::string* diskPath) {
  if (names_ == VfsNames::Any || playerNames_.count(name)) {
    *diskPath = DiskPath(name);
    return true;
  }
  std::string relative = name.substr(0, kNameCapacity - 1);
  // Has to come before FoldInside, which refuses absolute names: the folder's own path written out
  // is made relative here, and other absolute names stay as they are and are refused.
  MakeRelative(relative);
  std::string folded;
  if (!FoldInside(relative, &folded)) {
    WriteLog(L"VFS", L"ERROR File outside the game folder refused: %ls", Widen(name).c_str());
    return false;
  }
  // Folded by name, so a ".." never climbs back out of a link the system followed.
  *diskPath = DiskPath(baseDir_ + folded);
  return true;
}

// The pointer leads into listings_ and lasts only until that listing is replaced or the cache
// cleared, so DiskPath copies the entry at once.
const std::string* Vfs::FindNoCase(const std::string& dir, const std::string& entry) {
  auto match = [&](const std::vector<std::string>& entries) -> const std::string* {
    for (const std::string& e : entries) {
      if (EqualsNoCase(e, entry)) return &e;
    }
    return nullptr;
  };
  auto it = listings_.find(dir);
  if (it != listings_.end()) {
    // Only a hit is taken from the cache; a miss always reads the directory again.
    if (const std::string* found = match(it->second)) return found;
  }
  // Not listed yet, or listed before the entry appeared: look again.
  std::vector<std::string> entries;
  std::error_code ec;
  // A directory that cannot be read ends the loop through ec and is listed with what was gathered,
  // possibly nothing.
  for (fs::directory_iterator d(dir, ec), end; !ec && d != end; d.increment(ec)) {
    entries.push_back(d->path().filename().string());
  }
  std::sort(entries.begin(), entries.end());  // the first match must not depend on the file system's order
  return match(listings_.insert_or_assign(dir, std::move(entries)).first->second);
}

namespace {

// The system opens directories as streams; the game never means one.
std::FILE* OpenFile(const std::string& path, const char* mode) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return nullptr;
  return std::fopen(path.c_str(), mode);
}

}  // namespace

std::FILE* Vfs::Open(const std::string& name, const char* mode) {
  std::string path;
  if (!Locate(name, &path)) return nullptr;
  // Only for the log, which shows the name in the game's form and not the spelling found on disk.
  std::string resolved = Resolve(name);
  std::FILE* f = OpenFile(path, mode);
  if (f) {
    WriteLog(L"VFS", L"Opening file: %ls", Widen(resolved).c_str());
    // Modes with 'w' or 'a' can create a file; "r+b" cannot, so it leaves the cache alone.
    if (mode && std::strpbrk(mode, "wa")) listings_.clear();  // a new entry may have appeared
  } else {
    WriteLog(L"VFS", L"Error opening file: %ls", Widen(resolved).c_str());
  }
  return f;
}

std::FILE* Vfs::OpenW(const std::wstring& name, const char* mode) {
  std::string narrow;
  std::size_t n = std::min(name.size(), kWideNameCharacters);
  narrow.reserve(n);
  // Keeps the low byte of each character, where Narrow would put '?' for those above 255.
  for (std::size_t i = 0; i < n; ++i) narrow += char(static_cast<unsigned char>(name[i] & 0xFF));
  // Done before Locate, so that the name judged is the same one fopen gets to see.
  narrow = Sanitized(narrow);
  std::string path;
  if (!Locate(narrow, &path)) return nullptr;
  std::FILE* f = OpenFile(path, mode);
  std::wstring shown = name.substr(0, kWideNameCharacters);
  if (f) {
    WriteLog(L"VFS", L"Opening file: %ls", shown.c_str());
    if (mode && std::strpbrk(mode, "wa")) listings_.clear();
  } else {
    WriteLog(L"VFS", L"Error opening file: %ls", shown.c_str());
  }
  return f;
}

void Vfs::Close(std::FILE* stream) {
  if (stream) std::fclose(stream);
}

// Exists means that it opens for reading: a directory or an unreadable file gives false. Unlike
// Open, it logs nothing about the attempt; a refusal by Locate is still logged.
bool Vfs::Exists(const std::string& name) {
  std::string path;
  if (!Locate(name, &path)) return false;
  std::FILE* f = OpenFile(path, "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

bool Vfs::Delete(const std::string& name) {
  std::string path;
  if (!Locate(name, &path)) return false;
  std::error_code ec;
  // symlink_status looks at the link and not at what it names, so a link can be deleted, even a
  // dangling one, and its target stays.
  if (!fs::is_regular_file(fs::symlink_status(path, ec)) && !fs::is_symlink(fs::symlink_status(path, ec))) {
    return false;  // only files, as the system's file deletion
  }
  bool removed = fs::remove(path, ec) && !ec;
  if (removed) listings_.clear();
  return removed;
}

// When the open fails, out keeps its content; when the reading fails after that, it is emptied. An
// empty file is a success.
bool Vfs::ReadAll(const std::string& name, std::vector<unsigned char>* out) {
  std::FILE* f = Open(name, "rb");
  if (!f) return false;
  bool ok = false;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    long size = std::ftell(f);
    if (size >= 0 && std::fseek(f, 0, SEEK_SET) == 0) {
      try {
        out->resize(static_cast<std::size_t>(size));
        ok = size == 0 || std::fread(out->data(), 1, out->size(), f) == out->size();
      } catch (const std::bad_alloc&) {
        ok = false;  // a size no buffer can hold: a device or a broken file system
      }
    }
  }
  std::fclose(f);
  if (!ok) out->clear();
  return ok;
}

bool Vfs::WriteAll(const std::string& name, std::span<const std::uint8_t> bytes) {
  std::string path;
  if (!Locate(name, &path)) return false;
  const std::wstring shown = Widen(Resolve(name));
  WriteFailure failure;
  bool ok = WriteFileReplacing(path, bytes, &failure);
  // A failure after the open gives two lines, "Opening file" and then "Error writing file"; one
  // before it gives only "Error opening file".
  if (ok || failure.opened) {
    WriteLog(L"VFS", L"Opening file: %ls", shown.c_str());
    listings_.clear();  // a new entry may have appeared, or a temporary one gone
  }
  if (!ok) {
    const wchar_t* format =
        failure.opened ? L"Error writing file: %ls (%ls)" : L"Error opening file: %ls (%ls)";
    WriteLog(L"VFS", format, shown.c_str(), Widen(failure.reason).c_str());
  }
  return ok;
}

Vfs* GetVfs() {
  return GetModule<Vfs>();
}

bool CreateVfs(VfsNames names) {
  // The empty base makes the constructor take the directory current at this moment.
  return CreateModule<Vfs>(L"VFS", L"Init", std::string(), names) != nullptr;
}

void ReleaseVfs() {
  ReleaseModule<Vfs>(L"VFS", L"ShutDown");
}

// ---- Whole-file writes ----

namespace {

constexpr int kTemporaryNameTries = 16;

std::string SystemReason(int error) {
  return std::generic_category().message(error);
}

// Writes and closes, checking both: a full disk often shows only at the close, when the
// buffered rest goes out.
bool WriteAndClose(std::FILE* f, std::span<const std::uint8_t> bytes, int* error) {
  // Cleared so that a value left by an earlier call is not reported as the reason. If the failing
  // call sets none, EIO stands in.
  errno = 0;
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = ok && std::fflush(f) == 0;
  if (!ok) *error = errno ? errno : EIO;
  // The stream is closed even after a failed write, but the first error is the one kept.
  if (std::fclose(f) != 0 && ok) {
    *error = errno ? errno : EIO;
    ok = false;
  }
  return ok;
}

}  // namespace

bool WriteFileReplacing(const std::string& path, std::span<const std::uint8_t> bytes, WriteFailure* failure) {
  WriteFailure local;
  WriteFailure& out = failure ? *failure : local;
  // Returns false, so that a caller can record the reason and leave in one statement.
  auto fail = [&](int error, bool opened) {
    out.reason = SystemReason(error);
    out.opened = opened;
    return false;
  };

  std::error_code ec;
  fs::path target = path;
  // A rename works on the link itself and would put a plain file in its place, so the target
  // becomes the file the link names.
  if (fs::is_symlink(fs::symlink_status(target, ec))) {
    fs::path followed = fs::weakly_canonical(target, ec);
    if (!ec) target = followed;
  }
  const fs::file_status status = fs::status(target, ec);
  if (fs::is_directory(status)) return fail(EISDIR, false);

  if (fs::exists(status) && !fs::is_regular_file(status)) {
    // A device or a pipe cannot be replaced, only written.
    std::FILE* f = std::fopen(target.c_str(), "wb");
    if (!f) return fail(errno, false);
    int error = 0;
    // fail runs only when the write failed, and its false becomes the result.
    return WriteAndClose(f, bytes, &error) || fail(error, true);
  }

  if (fs::exists(status)) {
    // The rename would replace a file the system does not let us write: refuse it as an
    // open for writing would (opened for update, nothing is changed).
    std::FILE* probe = std::fopen(target.c_str(), "r+b");
    if (!probe) return fail(errno, false);
    std::fclose(probe);
  }

  // The temporary goes into the target's own folder, because a rename cannot cross file systems.
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::random_device random;
  fs::path temporary;
  std::FILE* f = nullptr;
  int openError = 0;
  for (int i = 0; i < kTemporaryNameTries && !f; ++i) {
    // "Game.cfg" is written as ".Game.cfg.", a random number and ".tmp".
    temporary = folder / ("." + target.filename().string() + "." + std::to_string(random()) + ".tmp");
    f = std::fopen(temporary.c_str(), "wbx");  // never an existing file
    openError = f ? 0 : errno;
    // Only a name already taken is worth another try. Success leaves here too, with openError 0.
    if (openError != EEXIST) break;
  }
  if (!f) return fail(openError, false);
  // The temporary's mode survives the rename, so the old file's mode is copied over first.
  if (fs::exists(status)) fs::permissions(temporary, status.permissions(), ec);

  int error = 0;
  if (!WriteAndClose(f, bytes, &error)) {
    fs::remove(temporary, ec);
    return fail(error, true);
  }
  // The target changes only in this step; until here the old file is untouched.
  fs::rename(temporary, target, ec);
  if (ec) {
    // Saved first, because the removal below overwrites ec.
    const int renameError = ec.value();
    fs::remove(temporary, ec);
    return fail(renameError, true);
  }
  return true;
}

// ---- Path helpers ----

std::string GetFileTitle(const std::string& path) {
  std::string_view last = std::string_view(path).substr(LastComponent(path));
  // Cuts at the first dot, while GetExtension starts after the last: "Data/a.b.x" has the title
  // "a" and the extension "x".
  return std::string(last.substr(0, last.find('.')));
}

std::string GetDirectory(const std::string& path) {
  return path.substr(0, LastComponent(path));
}

std::string GetFileName(const std::string& path) {
  return path.substr(LastComponent(path));
}

std::string GetExtension(const std::string& path) {
  std::string_view last = std::string_view(path).substr(LastComponent(path));
  std::size_t dot = last.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(last.substr(dot + 1));
}

// The extension may come with or without its dot. "a.b.x" with "def" or ".def" gives "a.b.def",
// and with an empty one "a.b". A name without an extension gets it appended.
std::string ChangeExtension(const std::string& path, const std::string& extension) {
  std::string_view ext = extension;
  if (!ext.empty() && ext[0] == '.') ext.remove_prefix(1);
  // Only a dot of the last component starts an extension: "./Data/model" has none.
  std::size_t start = LastComponent(path);
  std::size_t dot = path.rfind('.');
  if (dot != std::string::npos && dot >= start) {
    if (ext.empty()) return path.substr(0, dot);
    return path.substr(0, dot + 1) + std::string(ext);
  }
  if (ext.empty()) return path;
  return path + "." + std::string(ext);
}

// The buffer forms wrap the string ones; a null path leaves out untouched.
void GetFileTitle(const char* path, char* out, std::size_t capacity) {
  if (path) WriteIfFits(GetFileTitle(std::string(path)), out, capacity);
}

void GetDirectory(const char* path, char* out, std::size_t capacity) {
  if (path) WriteIfFits(GetDirectory(std::string(path)), out, capacity);
}

void GetFileName(const char* path, char* out, std::size_t capacity) {
  if (path) WriteIfFits(GetFileName(std::string(path)), out, capacity);
}

void GetExtension(const char* path, char* out, std::size_t capacity) {
  if (path) WriteIfFits(GetExtension(std::string(path)), out, capacity);
}

void ChangeExtension(char* path, std::size_t capacity, const char* extension) {
  if (!path) return;
  // Built in a separate string, since path is both source and destination. A null extension acts
  // as an empty one and removes the old extension.
  std::string result = ChangeExtension(std::string(path), std::string(extension ? extension : ""));
  WriteIfFits(result, path, capacity);
}
