/*
 * Converts text to UTF-8 through iconv, appending the output in pieces of up to 4096 bytes.
 */
#include "platform/charset.h"

#include <errno.h>
#include <iconv.h>

bool ConvertToUtf8(const std::string& charset, std::string_view in, std::string* out,
                   std::size_t* badOffset) {
  out->clear();
  *badOffset = std::string::npos;
  iconv_t cd = iconv_open("UTF-8", charset.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  char* src = const_cast<char*>(in.data());
  std::size_t left = in.size();
  char buffer[4096];
  bool ok = true;
  while (left > 0) {
    char* dst = buffer;
    std::size_t room = sizeof buffer;
    const std::size_t result = iconv(cd, &src, &left, &dst, &room);
    out->append(buffer, static_cast<std::size_t>(dst - buffer));
    // E2BIG means the buffer filled up, so the loop goes on from src. Another error stops it: 10
    // bytes in with 3 left gives offset 7.
    if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
      *badOffset = in.size() - left;
      ok = false;
      break;
    }
  }
  iconv_close(cd);
  return ok;
}
