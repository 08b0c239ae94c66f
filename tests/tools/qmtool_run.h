// Runs qmtool with its output captured, for tests that check both.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace qmtest {

struct ToolRun {
  int status = -1;
  std::string output;  // stdout and stderr
};

inline ToolRun RunQmtool(const std::string& args) {
  const std::string command = std::string(QMTOOL_PATH) + " " + args + " > qmtool.txt 2>&1";
  ToolRun run;
  run.status = std::system(command.c_str());
  std::ifstream in("qmtool.txt", std::ios::binary);
  run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return run;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace qmtest
