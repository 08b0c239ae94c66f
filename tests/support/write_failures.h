// Ways to make a file write fail, for the tests of everything that saves.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace qmtest {

// A device where every write fails with "No space left on device", as on a full disk.
inline constexpr const char* kFullDevice = "/dev/full";

// Takes the write permission away from dir. False when the folder still takes new files
// (the superuser writes anywhere); the permission is then given back.
inline bool MakeFolderReadOnly(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::permissions(dir, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove, ec);
  const fs::path probe = dir / ".write_probe";
  if (std::FILE* f = std::fopen(probe.c_str(), "wb")) {
    std::fclose(f);
    fs::remove(probe, ec);
    fs::permissions(dir, fs::perms::owner_write, fs::perm_options::add, ec);
    return false;
  }
  return !ec;
}

inline void MakeFolderWritable(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::permissions(dir, std::filesystem::perms::owner_write, std::filesystem::perm_options::add,
                               ec);
}

// While it lives, no file of this process can grow past limit bytes: a longer write
// fails ("File too large"), for the superuser too. Keep what else the test writes
// meanwhile (the log) under the limit.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previousHandler_ = signal(SIGXFSZ, SIG_IGN);  // the write fails instead of killing us
    rlimit lowered = saved_;
    lowered.rlim_cur = limit;
    applied_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  bool applied() const { return applied_; }

 private:
  rlimit saved_{};
  sighandler_t previousHandler_ = SIG_DFL;
  bool applied_ = false;
};

}  // namespace qmtest
