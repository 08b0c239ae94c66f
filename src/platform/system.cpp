/*
 * Wraps Linux, POSIX and SDL calls in small free functions. The file-level variables serve the
 * stop signals: InstallStopSignals makes a pipe and registers one handler, which sets a flag,
 * raises a counter and writes a byte to the pipe. StopRequested and StopSignalCount read the
 * atomics, while WaitForStopSignal sleeps on the pipe's read end and drains it. Without the pipe,
 * waiting is just a timed sleep.
 */
#include "platform/system.h"

#include <SDL.h>
#include <cpuid.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace platform {

namespace {

std::atomic<bool> gStopRequested{false};
std::atomic<int> gStopSignals{0};
// Written by the signal handler, read by the thread that waits for stop signals.
int gWakePipe[2] = {-1, -1};

// Runs in signal context, so it keeps to atomics and write, which is async-signal-safe. The write
// may change errno, which the interrupted code could be about to read.
void OnStopSignal(int) {
  const int savedErrno = errno;
  gStopRequested = true;
  gStopSignals.fetch_add(1);
  if (gWakePipe[1] >= 0) {
    const char byte = 1;
    ssize_t written = write(gWakePipe[1], &byte, 1);
    (void)written;  // a full pipe already wakes the reader
  }
  errno = savedErrno;
}

// A driver SDL already runs decides alone; before that the environment is asked.
// SDL_VIDEODRIVER=dummy gives false even with DISPLAY set.
bool HasDisplay() {
  if (std::getenv("QM_NO_MESSAGE_BOXES")) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver) {
    std::string d = driver;
    return d != "offscreen" && d != "dummy";
  }
  const char* requested = std::getenv("SDL_VIDEODRIVER");
  if (requested) {
    std::string d = requested;
    if (d == "offscreen" || d == "dummy") return false;
  }
  return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

}  // namespace

void DebugOutput(const std::string& utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
  std::fflush(stderr);
}

void ShowMessageBox(const std::string& captionUtf8, const std::string& textUtf8) {
  if (HasDisplay() &&
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, captionUtf8.c_str(), textUtf8.c_str(), nullptr) == 0) {
    return;
  }
  std::fprintf(stderr, "%s: %s\n", captionUtf8.c_str(), textUtf8.c_str());
  std::fflush(stderr);
}

std::string CurrentDirectory() {
  std::string buffer(4096, '\0');
  if (!getcwd(buffer.data(), buffer.size())) return ".";
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  while (buffer.size() > 1 && buffer.back() == '/') buffer.pop_back();
  return buffer;
}

bool IsWritableFolder(const std::string& dir) {
  return access(dir.c_str(), W_OK) == 0;
}

bool ChangeDirectory(const std::string& dir) {
  return chdir(dir.c_str()) == 0;
}

std::string ExecutableDirectory() {
  std::string buffer(4096, '\0');
  ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink adds no terminator and cuts long paths silently, so a result filling the whole buffer
  // counts as cut off.
  if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return {};
  buffer.resize(static_cast<std::size_t>(n));
  std::size_t slash = buffer.rfind('/');
  if (slash == std::string::npos) return {};
  // "/opt/tool" gives "/opt"; "/tool" gives "/" rather than an empty string.
  return slash == 0 ? "/" : buffer.substr(0, slash);
}

bool AcquireInstanceLock(const char* name) {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  if (!dir || !*dir) dir = std::getenv("TMPDIR");
  if (!dir || !*dir) dir = "/tmp";
  std::string path = std::string(dir) + "/" + name + ".lock";
  // O_CLOEXEC keeps the descriptor out of programs started later, which would otherwise hold the
  // lock after this process ends.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return true;                             // no lock to be had: behave as the only instance
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;  // fd stays open until exit
  // Held elsewhere: wait up to 100 ms, as the named mutex did.
  for (int i = 0; i < 10; ++i) {
    usleep(10 * 1000);
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  }
  close(fd);
  return false;
}

std::int64_t MonotonicTicks() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

std::int64_t MonotonicFrequency() {
  return 1000000000LL;
}

bool QueryOsVersion(OsVersion* out) {
  utsname u{};
  if (uname(&u) != 0) return false;
  out->kernel = std::string(u.sysname) + " " + u.release + " " + u.machine;
  out->prettyName.clear();
  std::ifstream in("/etc/os-release");
  if (!in) in.open("/usr/lib/os-release");  // where the file lives when /etc has no copy
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("PRETTY_NAME=", 0) == 0) {
      std::string v = line.substr(12);
      // The quotes go only as a matching pair; the size check keeps a lone quote from counting as
      // both ends.
      if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        v = v.substr(1, v.size() - 2);
      }
      out->prettyName = v;
      break;
    }
  }
  return true;
}

std::uint64_t TotalPhysicalMemory() {
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return 0;
  // totalram counts units of mem_unit bytes; widening comes before the multiplication so that it
  // cannot overflow 32 bits.
  return std::uint64_t(info.totalram) * info.mem_unit;
}

bool Cpuid(std::uint32_t function, std::uint32_t regs[4]) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid_count(function, 0, &a, &b, &c, &d)) {
    // Extended and out-of-range functions report nothing rather than failing.
    regs[0] = regs[1] = regs[2] = regs[3] = 0;
    // An unsupported function still returns true with zeroed registers, as long as CPUID itself
    // exists.
    return __get_cpuid_max(0, nullptr) != 0;
  }
  regs[0] = a;
  regs[1] = b;
  regs[2] = c;
  regs[3] = d;
  return true;
}

void InstallStopSignals() {
  // Both ends are non-blocking: the handler cannot stall on a full pipe, and the drain loop ends
  // once it is empty. A repeated call keeps the existing pipe.
  if (gWakePipe[0] < 0 && pipe2(gWakePipe, O_CLOEXEC | O_NONBLOCK) != 0) gWakePipe[0] = gWakePipe[1] = -1;
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

bool StopRequested() {
  return gStopRequested;
}

int StopSignalCount() {
  return gStopSignals;
}

bool WaitForStopSignal(int timeoutMs) {
  if (gWakePipe[0] < 0) {
    usleep(static_cast<useconds_t>(timeoutMs) * 1000);
    return false;
  }
  pollfd wake{gWakePipe[0], POLLIN, 0};
  // The result is ignored because the read below decides. Three signals before a call are drained
  // together and give one true.
  poll(&wake, 1, timeoutMs);  // a signal landing on this thread ends it early too
  bool woken = false;
  char drained[64];
  while (read(gWakePipe[0], drained, sizeof drained) > 0) woken = true;
  return woken;
}

void ExitNow(int status) {
  _exit(status);
}

void WriteUnlocked(std::FILE* file, const char* bytes, std::size_t size) {
  const int fd = fileno_unlocked(file);
  // write may take only part: with 4 of 10 bytes taken, the next round sends the other 6. An
  // interrupted call is retried; on other errors the rest is dropped without a report.
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

void WriteAndCloseUnlocked(std::FILE* file, const char* bytes, std::size_t size) {
  WriteUnlocked(file, bytes, size);
  // Closes the descriptor beneath the stream, not the stream: text still in its buffer is not
  // flushed, and the stream must not be used afterwards.
  close(fileno_unlocked(file));
}

void ReturnLargeBlocksOnFree() {
#if defined(__GLIBC__)
  // A threshold set by hand stays where it is.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargeBlockBytes));
#endif
}

}  // namespace platform
