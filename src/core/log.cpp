#include "core/log.h"

#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <vector>

#include "core/text.h"
#include "platform/system.h"

namespace {

constexpr std::size_t kWideMessageCapacity = 2048;
constexpr std::size_t kNarrowMessageCapacity = 1024;
constexpr std::size_t kLineCapacity = 2048;

std::unique_ptr<Log> gLog;

// vswprintf reports truncation as failure, so grow until the text fits, then cut.
std::wstring FormatWide(const wchar_t* format, va_list args, std::size_t capacity) {
  std::vector<wchar_t> buffer(capacity);
  for (;;) {
    va_list copy;
    va_copy(copy, args);
    int n = std::vswprintf(buffer.data(), buffer.size(), format, copy);
    va_end(copy);
    if (n >= 0) break;
    if (buffer.size() >= (1u << 20)) {
      // Not a length problem (an argument the C library cannot convert): log the format.
      return std::wstring(format).substr(0, capacity - 1);
    }
    buffer.resize(buffer.size() * 4);
  }
  std::wstring text(buffer.data());
  if (text.size() > capacity - 1) text.resize(capacity - 1);
  return text;
}

std::string FormatNarrow(const char* format, va_list args, std::size_t capacity) {
  std::vector<char> buffer(capacity);
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(buffer.data(), buffer.size(), format, copy);
  va_end(copy);
  if (n < 0) return {};
  return std::string(buffer.data());
}

// The path holds the directory's bytes one per character; give the system those bytes.
std::string FileSystemPath(const std::wstring& path) { return Narrow(path, path.size() + 1); }

std::wstring ComposeLine(const std::wstring& tag, const std::wstring& message) {
  std::wstring line = L"[" + tag + L"]: " + message;
  if (line.size() > kLineCapacity - 2) line.resize(kLineCapacity - 2);  // room for the break
  return line;
}

}  // namespace

Log::Log(bool fileEnabled, std::wstring path) : fileEnabled_(fileEnabled), path_(std::move(path)) {
  if (fileEnabled_) {
    std::FILE* f = std::fopen(FileSystemPath(path_).c_str(), "w");
    if (f) {
      std::fclose(f);
    } else {
      fileEnabled_ = false;
    }
  }
}

Log::~Log() = default;

void Log::WriteLine(const std::wstring& line) {
  platform::DebugOutput(ToUtf8(line) + "\n");
  if (!fileEnabled_) return;
  std::FILE* f = std::fopen(FileSystemPath(path_).c_str(), "ab");
  if (!f) return;
  std::string bytes = Narrow(line, line.size() + 1);
  bytes += "\r\n";
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

bool CreateLog(bool enable, bool fileEnabled) {
  if (!enable || gLog) return true;
  std::wstring path = Widen(platform::CurrentDirectory(), 4096) + L"/Game.log";
  gLog = std::make_unique<Log>(fileEnabled, std::move(path));
  return true;
}

void ReleaseLog() { gLog.reset(); }

Log* GetLog() { return gLog.get(); }

void WriteLog(const wchar_t* tag, const wchar_t* format, ...) {
  if (!gLog) return;
  va_list args;
  va_start(args, format);
  std::wstring message = FormatWide(format, args, kWideMessageCapacity);
  va_end(args);
  gLog->WriteLine(ComposeLine(tag, message));
}

void WriteLogA(const char* tag, const char* format, ...) {
  if (!gLog) return;
  va_list args;
  va_start(args, format);
  std::string message = FormatNarrow(format, args, kNarrowMessageCapacity);
  va_end(args);
  gLog->WriteLine(ComposeLine(Widen(tag), Widen(message, kNarrowMessageCapacity)));
}

void WriteLogText(const wchar_t* tag, const std::wstring& text) {
  if (!gLog) return;
  gLog->WriteLine(ComposeLine(tag, text.substr(0, kWideMessageCapacity - 1)));
}

void WriteLogTextA(const char* tag, const std::string& text) {
  if (!gLog) return;
  gLog->WriteLine(ComposeLine(Widen(tag), Widen(text, kNarrowMessageCapacity)));
}

void ShowError(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::wstring message = FormatWide(format, args, kWideMessageCapacity);
  va_end(args);
  platform::ShowMessageBox("Error", ToUtf8(message));
  WriteLogText(L"ERROR", message);
}
