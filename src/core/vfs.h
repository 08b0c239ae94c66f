// The one place where names found in game data become paths on disk. Relative names
// resolve against the directory current at creation, so later changes of the current
// directory do not matter. Every Open logs one "VFS" line.
//
// Game data is written with backslashes and in any letter case: on the way to disk
// '\' becomes '/', and a path that does not exist exactly is matched component by
// component without regard to case (first match; directory listings cached).
//
// A game folder is untrusted: the names its files give are relative to the folder. A
// name that leads out of it, absolute or climbing out with "..", is refused, with one
// "VFS" line naming it, before anything is opened (the folder's own path written out
// stays inside). ".." that stays inside is folded away by name, and links inside the
// folder are followed wherever they point (distributions build game folders from
// links). The player's own names (command line, preferences) are taken as given once
// AllowPlayerName has marked them, and a tool working on its user's files takes every
// name as given (VfsNames::Any).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

enum class VfsNames {
  GameFolder,  // names from game data stay inside baseDir
  Any,         // every name as given
};

class Vfs {
 public:
  // baseDir is the current directory with a trailing '/'; tests may pass their own.
  explicit Vfs(std::string baseDir = {}, VfsNames names = VfsNames::GameFolder);
  virtual ~Vfs();

  const std::string& baseDir() const { return baseDir_; }

  // The path used on disk, in the game's own form (absolute names unchanged, relative
  // ones prefixed with baseDir).
  std::string Resolve(const std::string& name) const;
  // Resolve, then the form that exists on this file system ('/' separators and the
  // letter case found on disk). Components past the first one that matches nothing
  // are kept as written, so a file about to be created keeps its name.
  std::string DiskPath(const std::string& name);

  // The disk path of a name the game may open (DiskPath of its folded form), or false
  // with the refusal logged when the name reaches outside the game folder.
  bool Locate(const std::string& name, std::string* diskPath);
  // A name the player gave (a project or scene on the command line or in the
  // preferences): it is opened as given, wherever it lies.
  void AllowPlayerName(const std::string& name);

  // Open, OpenW, Exists, Delete, ReadAll and WriteAll go through Locate.
  // Directories never open (the system would hand out a stream for one).
  std::FILE* Open(const std::string& name, const char* mode);
  std::FILE* OpenW(const std::wstring& name, const char* mode);
  void Close(std::FILE* stream);
  bool Exists(const std::string& name);
  bool Delete(const std::string& name);
  // Reads a whole file (one read of its size). False when it cannot be opened; the
  // open is logged like Open.
  bool ReadAll(const std::string& name, std::vector<unsigned char>* out);
  // Writes a whole file through the same name rules as Open (WriteFileReplacing below);
  // a save either lands whole or leaves the file as it was. The open is logged like
  // Open's, with the system's reason on failure; a failed write, close or rename logs
  // "Error writing file: %s (reason)". False on any failure.
  bool WriteAll(const std::string& name, std::span<const std::uint8_t> bytes);

  // In place: removes baseDir from the front (ignoring case, '/' == '\').
  bool MakeRelative(std::string& path) const;

 private:
  // The first entry of dir equal to entry ignoring case, or null.
  const std::string* FindNoCase(const std::string& dir, const std::string& entry);

  std::string baseDir_;
  VfsNames names_;
  std::set<std::string> playerNames_;
  std::map<std::string, std::vector<std::string>> listings_;  // directory -> entries
};

// The relative name with "." and empty components dropped and each ".." folded into
// the component before it ('/' separators); false when the name is absolute or a ".."
// would leave the folder it is relative to.
bool FoldInside(const std::string& name, std::string* folded);

Vfs* GetVfs();
bool CreateVfs(VfsNames names = VfsNames::GameFolder);  // logs "Init" under "VFS"
void ReleaseVfs();                                      // logs "ShutDown" under "VFS"

// Writes bytes as the whole content of the file at path (a disk path: no name rules,
// no log). An existing regular file is replaced only once the new content is written
// and closed: it is written beside it under a temporary name that is then renamed over
// it, so a failure leaves the old file as it was and no temporary behind. A link is
// followed (the file it names is replaced); a device or pipe is written in place. A
// file the system would not let us write is refused like an open for writing. On
// failure, reason (when given) gets the system's text and opened tells whether the
// failure came after the file was opened.
struct WriteFailure {
  std::string reason;
  bool opened = false;
};
bool WriteFileReplacing(const std::string& path, std::span<const std::uint8_t> bytes,
                        WriteFailure* failure = nullptr);

// Path helpers; separators are '/' and '\' alike. Each writes nothing to out when the
// result would not fit in capacity (terminator included).
void GetFileTitle(const char* path, char* out, std::size_t capacity);
void GetDirectory(const char* path, char* out, std::size_t capacity);
void GetFileName(const char* path, char* out, std::size_t capacity);
void GetExtension(const char* path, char* out, std::size_t capacity);
// In place on a buffer of the given capacity.
void ChangeExtension(char* path, std::size_t capacity, const char* extension);

// std::string forms of the same helpers.
std::string GetFileTitle(const std::string& path);
std::string GetDirectory(const std::string& path);
std::string GetFileName(const std::string& path);
std::string GetExtension(const std::string& path);
std::string ChangeExtension(const std::string& path, const std::string& extension);
