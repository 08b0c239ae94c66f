// A private working directory per test (CTest runs cases in parallel from one folder)
// and a reader for the "Game.log" the test wrote there.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/log.h"

class ScratchDir {
 public:
  ScratchDir() : previous_(std::filesystem::current_path()) {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info ? info->name() : "test") + "-" + std::to_string(std::random_device{}());
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    path_ = std::filesystem::absolute("scratch") / name;
    std::filesystem::create_directories(path_);
    std::filesystem::current_path(path_);
  }
  ~ScratchDir() {
    ReleaseLog();
    std::filesystem::current_path(previous_);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The directory as the VFS writes it, with its trailing slash.
  std::string base() const { return path_.string() + "/"; }

  void WriteFile(const std::string& relative, const std::string& bytes) const {
    std::filesystem::path p = path_ / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

// The raw bytes of a file, empty when it is missing.
inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The lines of "Game.log" in the current directory, without their CR LF.
inline std::vector<std::string> LogLines() {
  std::string bytes = ReadBytes("Game.log");
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t pos; (pos = bytes.find("\r\n", start)) != std::string::npos; start = pos + 2) {
    lines.push_back(bytes.substr(start, pos - start));
  }
  if (start < bytes.size()) lines.push_back(bytes.substr(start));  // an unterminated tail
  return lines;
}

inline int CountLinesStartingWith(const std::string& prefix) {
  int n = 0;
  for (const std::string& line : LogLines()) n += line.rfind(prefix, 0) == 0;
  return n;
}
