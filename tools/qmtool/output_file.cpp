/*
 * Passes the bytes to WriteFileReplacing and turns a failure into one line on stderr and a false
 * result.
 */
#include "output_file.h"

#include <cstdio>

#include "core/vfs.h"

bool WriteOutputFile(const char* who, const std::string& path, std::span<const std::uint8_t> bytes) {
  WriteFailure failure;
  if (WriteFileReplacing(path, bytes, &failure)) return true;
  std::fprintf(stderr, "%s: cannot write %s (%s)\n", who, path.c_str(), failure.reason.c_str());
  return false;
}

bool WriteOutputFile(const char* who, const std::string& path, std::string_view text) {
  // Views the text's bytes in place, adding no newline or terminator.
  return WriteOutputFile(who, path,
                         std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}
