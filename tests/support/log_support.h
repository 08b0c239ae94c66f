// What the runtime logged, for tests: a fresh "Game.log" with a VFS, and its text.
#pragma once

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "core/log.h"
#include "core/vfs.h"

namespace qmtest {

// A fresh "Game.log" in the working directory and a VFS on it. A test that reads built
// files outside its folder (the demo's models, sounds) takes every name as given.
inline void StartLogAndVfs(VfsNames names = VfsNames::GameFolder) {
  ReleaseVfs();
  ReleaseLog();
  CreateLog(true, true);
  CreateVfs(names);
}

inline std::string LogText() {
  std::ifstream in("Game.log", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void ClearLogText() {
  std::fclose(std::fopen("Game.log", "wb"));
}

}  // namespace qmtest
