// The runtime's diagnostics channel: one line per event, "[TAG]: message", to "Game.log"
// in the current directory and, when QM_DEBUG_OUTPUT is set (not empty, not "0"), to
// stderr (the debugger output). The file stays open and is flushed after every line,
// so it holds each line as soon as it is written.
//
// Wide formats follow the C library's wide printf: a wide string argument is %ls,
// a narrow one %hs. Narrow game text (8-bit) is widened with Widen() first.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

class Log {
 public:
  Log(bool fileEnabled, std::wstring path);
  virtual ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  bool fileEnabled() const { return fileEnabled_; }
  const std::wstring& path() const { return path_; }

  // Sends one finished line (without its line break) to the file, if enabled, and to
  // stderr when asked for.
  void WriteLine(const std::wstring& line);
  // The same for the line "[tag]: message".
  void WriteTagged(std::wstring_view tag, std::wstring_view message);
  // The line "[tag]: message" written straight to the file (and stderr when echoed),
  // without the stream's lock or any allocation, and the file closed: for the last
  // line of a process that ends at once while another thread may be anywhere, in a
  // log call included. Nothing may be logged after it.
  void WriteLastLine(const wchar_t* tag, const wchar_t* message);

  // A file-enabled log made with an empty path holds its lines (up to kHeldBytes) until
  // Place names its file, which then gets them first. False when the file cannot be
  // created; the log then goes on without one.
  bool Place(std::wstring path);
  static constexpr std::size_t kHeldBytes = 1 << 20;

 private:
  void Hold(std::string_view bytes);

  bool fileEnabled_;
  bool echo_;
  bool holding_ = false;
  std::wstring path_;
  std::FILE* file_ = nullptr;
  std::string held_;
};

// Creates the log unless one exists. With enable false nothing is created and every
// later call is a no-op. With fileEnabled, "Game.log" is created empty; when that
// fails the run goes on with stderr only. Always true.
bool CreateLog(bool enable, bool fileEnabled);
// Creates the log before the run knows where its file goes (the player's folders take
// the project's name): lines are held until PlaceLogFile. Always true.
bool CreatePendingLog();
// Creates the pending log's file at path, the held lines first; false when it cannot
// be, and the run goes on with stderr only.
bool PlaceLogFile(const std::string& path);
void ReleaseLog();
Log* GetLog();

// Message cut at 2047 wide characters, line at 2047.
void WriteLog(const wchar_t* tag, const wchar_t* format, ...);
// Message cut at 1023 bytes, line at 2047.
void WriteLogA(const char* tag, const char* format, ...);
// Logs text as data (no format directives) under a tag.
void WriteLogText(const wchar_t* tag, const std::wstring& text);
void WriteLogTextA(const char* tag, const std::string& text);

// Log::WriteLastLine on the log, if there is one.
void WriteLastLogLine(const wchar_t* tag, const wchar_t* message);

// A modal box captioned "Error" (stderr without a display), then the text under "ERROR".
void ShowError(const wchar_t* format, ...);
