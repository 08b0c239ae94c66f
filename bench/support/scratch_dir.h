// A scratch folder of this benchmark run's own under the system's temporary folder, made
// on first use and removed at exit, so that two runs on one machine never share their
// fixture files.
#pragma once

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace bench_scratch {

class Folder {
 public:
  Folder() {
    std::random_device device;
    std::mt19937_64 random(
        device() ^ static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (;;) {
      path_ = base / ("qm_bench_" + std::to_string(random()));
      std::error_code ec;
      if (std::filesystem::create_directory(path_, ec)) break;
      if (ec) throw std::filesystem::filesystem_error("no scratch folder", path_, ec);
    }
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The run's folder.
inline const std::filesystem::path& Path() {
  static const Folder folder;
  return folder.path();
}

// A file name inside it.
inline std::string File(const std::string& name) {
  return (Path() / name).string();
}

}  // namespace bench_scratch
