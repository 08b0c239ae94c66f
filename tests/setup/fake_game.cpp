// A stand-in for the runtime: writes how it was started to "launch-record.txt" in its
// working directory (program name, argument count, arguments, working directory).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv) {
  std::error_code ec;
  const std::string cwd = std::filesystem::current_path(ec).string();
  if (ec) return 1;
  const char* slash = std::strrchr(argv[0], '/');
  std::FILE* out = std::fopen("launch-record.txt.part", "w");
  if (!out) return 1;
  std::fprintf(out, "%s\n%d\n", slash ? slash + 1 : argv[0], argc - 1);
  for (int i = 1; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
  std::fprintf(out, "%s\n", cwd.c_str());
  std::fclose(out);
  // Whole or not at all, so the test never reads half a record.
  return std::rename("launch-record.txt.part", "launch-record.txt") == 0 ? 0 : 1;
}
