// A C function that never returns, for the tests of a game stuck in C, where no
// instruction budget reaches: preloaded into the runtime, this strftime stands in for
// the C library's, and a script's os.date('%Q') ends up in it for good. Every other
// format goes on to the real one.
#include <dlfcn.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

struct tm;

extern "C" std::size_t strftime(char* out, std::size_t size, const char* format, const tm* time) noexcept {
  if (std::strcmp(format, "%Q") == 0) {
    // Said on stderr, so a test knows the game is stuck from now on.
    static const char kStuck[] = "stuck in C: strftime never returns\n";
    ssize_t said = write(STDERR_FILENO, kStuck, sizeof kStuck - 1);
    (void)said;
    for (;;) pause();  // a signal's handler runs, and it waits again
  }
  using Strftime = std::size_t (*)(char*, std::size_t, const char*, const tm*);
  static const Strftime real = reinterpret_cast<Strftime>(dlsym(RTLD_NEXT, "strftime"));
  return real(out, size, format, time);
}
