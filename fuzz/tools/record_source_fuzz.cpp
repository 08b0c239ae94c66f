// Readable sources of any bytes through `qmtool build`'s readers: record text, or a PO
// file when QM_FUZZ_PO is defined. A refused source is an error message, never a crash,
// and whatever builds must read back (the builder checks that itself).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "build_source.h"
#include "command.h"

// cmd_build.cpp registers its command; the registry belongs to qmtool's main.
bool RegisterCommand(const QmCommand&) {
  return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#ifdef QM_FUZZ_PO
  const std::string file = "fuzz/Text.po";
#else
  const std::string file = "fuzz/source.txt";
#endif
  std::vector<std::uint8_t> bytes;
  std::string error;
  BuildFromSource(file, std::string(reinterpret_cast<const char*>(data), size), &bytes, &error);
  return 0;
}
