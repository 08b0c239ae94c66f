// Operating-system services that stand in for the platform calls the runtime was
// written against. Nothing outside src/platform/ includes SDL or POSIX headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

// The debugger output: UTF-8 text to stderr, as given.
void DebugOutput(const std::string& utf8);

// A modal message box with an error icon. Without a display (or in tests, with
// QM_NO_MESSAGE_BOXES set) the text goes to stderr and nothing waits.
void ShowMessageBox(const std::string& captionUtf8, const std::string& textUtf8);

// The process's current directory, without a trailing separator.
std::string CurrentDirectory();
// True when this process may create files in dir.
bool IsWritableFolder(const std::string& dir);
// Makes dir the current directory; false when it cannot be.
bool ChangeDirectory(const std::string& dir);
// The folder holding the running program's own file (links resolved), without a
// trailing separator; empty when the system cannot tell.
std::string ExecutableDirectory();

// Single instance: takes an exclusive lock named after name in $XDG_RUNTIME_DIR (else
// the temp dir), held until the process ends; the kernel drops it when a process dies.
// False when another live process holds it.
bool AcquireInstanceLock(const char* name);

// Monotonic clock.
std::int64_t MonotonicTicks();
std::int64_t MonotonicFrequency();  // ticks per second

// System queries for the report written at driver start.
struct OsVersion {
  std::string prettyName;  // from /etc/os-release, empty when unknown
  std::string kernel;      // "Linux 6.1.0-18-amd64 x86_64"
};
bool QueryOsVersion(OsVersion* out);
std::uint64_t TotalPhysicalMemory();  // bytes, 0 when unknown

// CPUID; false when the processor has no CPUID instruction.
bool Cpuid(std::uint32_t function, std::uint32_t regs[4]);  // eax, ebx, ecx, edx

// SIGINT/SIGTERM set a flag the message loop polls, and wake WaitForStopSignal.
void InstallStopSignals();
bool StopRequested();
// How many stop signals arrived since the start.
int StopSignalCount();
// Blocks the calling thread until a stop signal arrives or timeoutMs pass; true when
// one arrived since the last call.
bool WaitForStopSignal(int timeoutMs);

// Ends the process at once with status: no destructors, no exit handlers.
[[noreturn]] void ExitNow(int status);
// Writes bytes to the stream's file with no lock and no buffering, for a thread that
// must not wait on one another thread holds; the second also closes the file.
void WriteUnlocked(std::FILE* file, const char* bytes, std::size_t size);
void WriteAndCloseUnlocked(std::FILE* file, const char* bytes, std::size_t size);

// Blocks of kLargeBlockBytes or more (pictures, depth images and their copies) are taken
// from the system and given back when freed. The C library otherwise raises that limit
// each time such a block is freed, after which they come from the heap, where, mixed with
// blocks that live on, they fragment it: it grew with every background loaded.
inline constexpr std::size_t kLargeBlockBytes = 512 * 1024;
void ReturnLargeBlocksOnFree();

}  // namespace platform
