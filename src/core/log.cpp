#include "core/log.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// One conversion of a format, formatted alone; false when the C library refuses it.
template <class T>
bool AppendOne(std::wstring* out, const std::wstring& directive, T value) {
  std::vector<wchar_t> buffer(256);
  for (;;) {
    int n = std::swprintf(buffer.data(), buffer.size(), directive.c_str(), value);
    if (n >= 0) {
      out->append(buffer.data(), std::size_t(n));
      return true;
    }
    if (buffer.size() >= (1u << 20)) return false;
    buffer.resize(buffer.size() * 4);
  }
}

// The wide printf converts narrow strings and characters through the locale, and the
// C locale refuses every byte above 127, failing the whole message. Game text is
// 8-bit: this formats one conversion at a time, widening narrow text byte by byte.
// False when the format holds something it does not know (positional arguments).
bool FormatLatin1(const wchar_t* format, va_list args, std::wstring* out) {
  for (const wchar_t* p = format; *p;) {
    if (*p != L'%') {
      *out += *p++;
      continue;
    }
    std::wstring directive = L"%";
    ++p;
    while (*p && std::wcschr(L"-+ #0'", *p)) directive += *p++;
    if (*p == L'*') {
      int width = va_arg(args, int);
      directive += std::to_wstring(width);
      ++p;
    } else {
      while (*p >= L'0' && *p <= L'9') directive += *p++;
    }
    if (*p == L'.') {
      ++p;
      if (*p == L'*') {
        int precision = va_arg(args, int);
        if (precision >= 0) directive += L"." + std::to_wstring(precision);
        ++p;
      } else {
        directive += L'.';
        while (*p >= L'0' && *p <= L'9') directive += *p++;
      }
    }
    std::wstring length;
    while (*p && std::wcschr(L"hlLqjzZt", *p)) length += *p++;
    wchar_t conversion = *p;
    if (!conversion) return false;
    ++p;
    bool ok = true;
    switch (conversion) {
      case L'%':
        *out += L'%';
        break;
      case L'd':
      case L'i':
      case L'u':
      case L'o':
      case L'x':
      case L'X': {
        directive += length + conversion;
        bool isSigned = conversion == L'd' || conversion == L'i';
        if (length == L"ll" || length == L"q" || length == L"L") {
          ok = isSigned ? AppendOne(out, directive, va_arg(args, long long))
                        : AppendOne(out, directive, va_arg(args, unsigned long long));
        } else if (length == L"l" || length == L"j" || length == L"z" || length == L"Z" || length == L"t") {
          ok = isSigned ? AppendOne(out, directive, va_arg(args, long))
                        : AppendOne(out, directive, va_arg(args, unsigned long));
        } else {
          ok = isSigned ? AppendOne(out, directive, va_arg(args, int))
                        : AppendOne(out, directive, va_arg(args, unsigned));
        }
        break;
      }
      case L'e':
      case L'E':
      case L'f':
      case L'F':
      case L'g':
      case L'G':
      case L'a':
      case L'A':
        if (length == L"L") {
          ok = AppendOne(out, directive + L"L" + conversion, va_arg(args, long double));
        } else {
          ok = AppendOne(out, directive + conversion, va_arg(args, double));
        }
        break;
      case L'c':
      case L'C':
        if (conversion == L'C' || length == L"l") {
          ok = AppendOne(out, directive + L"lc", va_arg(args, wint_t));
        } else {
          ok = AppendOne(out, directive + L"lc", wint_t(static_cast<unsigned char>(va_arg(args, int))));
        }
        break;
      case L's':
      case L'S':
        if (conversion == L'S' || length == L"l") {
          ok = AppendOne(out, directive + L"ls", va_arg(args, const wchar_t*));
        } else {
          const char* text = va_arg(args, const char*);
          if (!text) {
            ok = AppendOne(out, directive + L"ls", static_cast<const wchar_t*>(nullptr));
          } else {
            // A precision bounds the bytes read, as it does for narrow text.
            std::size_t n = std::strlen(text);
            std::size_t dot = directive.find(L'.');
            if (dot != std::wstring::npos)
              n = std::min<std::size_t>(n, std::wcstoul(directive.c_str() + dot + 1, nullptr, 10));
            ok = AppendOne(out, directive + L"ls", Widen(std::string_view(text, n), n + 1).c_str());
          }
        }
        break;
      case L'p':
        ok = AppendOne(out, directive + L"p", va_arg(args, void*));
        break;
      case L'n':
        (void)va_arg(args, void*);  // no count is reported back
        break;
      default:
        return false;
    }
    if (!ok) return false;
  }
  return true;
}

// vswprintf reports truncation as failure, so grow until the text fits, then cut. The
// text stays in a buffer of the thread's, valid until its next call.
std::wstring_view FormatWideInPlace(const wchar_t* format, va_list args, std::size_t capacity) {
  // Kept between lines: a fresh 8 KB buffer for every line costs more than the format.
  // A buffer grown past capacity earlier only means the text is cut below instead.
  thread_local std::vector<wchar_t> buffer;
  thread_local std::wstring fallback;
  if (buffer.size() < capacity) buffer.resize(capacity);
  int n = 0;
  for (;;) {
    va_list copy;
    va_copy(copy, args);
    errno = 0;
    n = std::vswprintf(buffer.data(), buffer.size(), format, copy);
    bool unconvertible = n < 0 && errno == EILSEQ;
    va_end(copy);
    if (n >= 0) break;
    if (unconvertible || buffer.size() >= (1u << 20)) {
      fallback.clear();
      va_copy(copy, args);
      bool ok = FormatLatin1(format, copy, &fallback);
      va_end(copy);
      // Nothing else can be done: log the format itself.
      if (!ok) fallback = format;
      if (fallback.size() > capacity - 1) fallback.resize(capacity - 1);
      return fallback;
    }
    buffer.resize(buffer.size() * 4);
  }
  // The text ends at its first terminator, as a C string would.
  std::wstring_view text(buffer.data(), std::wcslen(buffer.data()));
  return text.substr(0, capacity - 1);
}

std::wstring FormatWide(const wchar_t* format, va_list args, std::size_t capacity) {
  return std::wstring(FormatWideInPlace(format, args, capacity));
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
std::string FileSystemPath(const std::wstring& path) {
  return Narrow(path, path.size() + 1);
}

std::wstring ComposeLine(const std::wstring& tag, const std::wstring& message) {
  std::wstring line = L"[" + tag + L"]: " + message;
  if (line.size() > kLineCapacity - 2) line.resize(kLineCapacity - 2);  // room for the break
  return line;
}

// Echoing every line to stderr costs as much as writing it; a run asks for it.
bool EchoRequested() {
  const char* value = std::getenv("QM_DEBUG_OUTPUT");
  return value && *value && std::strcmp(value, "0") != 0;
}

}  // namespace

Log::Log(bool fileEnabled, std::wstring path)
    : fileEnabled_(fileEnabled), echo_(EchoRequested()), path_(std::move(path)) {
  if (fileEnabled_ && path_.empty()) {
    holding_ = true;
  } else if (fileEnabled_) {
    file_ = std::fopen(FileSystemPath(path_).c_str(), "wb");
    if (!file_) fileEnabled_ = false;
  }
}

Log::~Log() {
  if (file_) std::fclose(file_);
}

void Log::Hold(std::string_view bytes) {
  if (held_.size() + bytes.size() <= kHeldBytes) held_.append(bytes);
}

bool Log::Place(std::wstring path) {
  if (file_) return true;
  path_ = std::move(path);
  holding_ = false;
  file_ = std::fopen(FileSystemPath(path_).c_str(), "wb");
  fileEnabled_ = file_ != nullptr;
  if (file_) {
    std::fwrite(held_.data(), 1, held_.size(), file_);
    std::fflush(file_);
  }
  held_.clear();
  held_.shrink_to_fit();
  return file_ != nullptr;
}

void Log::WriteTagged(std::wstring_view tag, std::wstring_view message) {
  if (echo_ || !file_) {
    WriteLine(ComposeLine(std::wstring(tag), std::wstring(message)));
    return;
  }
  // The bytes ComposeLine and WriteLine would give, without the wide copies between.
  thread_local std::string bytes;
  bytes.clear();
  std::size_t room = kLineCapacity - 2;
  auto put = [&](std::wstring_view part) {
    const std::size_t n = std::min(part.size(), room);
    for (std::size_t i = 0; i < n; ++i) {
      const wchar_t c = part[i];
      bytes += (c >= 0 && c < 256) ? static_cast<char>(c) : '?';
    }
    room -= n;
  };
  put(L"[");
  put(tag);
  put(L"]: ");
  put(message);
  bytes += "\r\n";
  std::fwrite(bytes.data(), 1, bytes.size(), file_);
  std::fflush(file_);
}

void Log::WriteLine(const std::wstring& line) {
  if (echo_) platform::DebugOutput(ToUtf8(line) + "\n");
  if (!file_ && !holding_) return;
  std::string bytes = Narrow(line, line.size() + 1);
  bytes += "\r\n";
  if (!file_) return Hold(bytes);
  std::fwrite(bytes.data(), 1, bytes.size(), file_);
  // Handed to the system at once: a crash right after loses nothing.
  std::fflush(file_);
}

void Log::WriteLastLine(const wchar_t* tag, const wchar_t* message) {
  char line[kLineCapacity];
  std::size_t n = 0;
  auto put = [&](const wchar_t* part) {
    for (; *part && n < kLineCapacity - 2; ++part)
      line[n++] = (*part >= 0 && *part < 256) ? char(*part) : '?';
  };
  put(L"[");
  put(tag);
  put(L"]: ");
  put(message);
  if (echo_) {
    line[n] = '\n';
    platform::WriteUnlocked(stderr, line, n + 1);
  }
  line[n++] = '\r';
  line[n++] = '\n';
  if (file_) platform::WriteAndCloseUnlocked(file_, line, n);
}

bool CreateLog(bool enable, bool fileEnabled) {
  if (!enable || gLog) return true;
  std::wstring path = Widen(platform::CurrentDirectory(), 4096) + L"/Game.log";
  gLog = std::make_unique<Log>(fileEnabled, std::move(path));
  return true;
}

bool CreatePendingLog() {
  if (!gLog) gLog = std::make_unique<Log>(true, std::wstring());
  return true;
}

bool PlaceLogFile(const std::string& path) {
  return gLog && gLog->Place(Widen(path, path.size() + 1));
}

void ReleaseLog() {
  gLog.reset();
}

void WriteLastLogLine(const wchar_t* tag, const wchar_t* message) {
  if (gLog) gLog->WriteLastLine(tag, message);
}

Log* GetLog() {
  return gLog.get();
}

void WriteLog(const wchar_t* tag, const wchar_t* format, ...) {
  if (!gLog) return;
  va_list args;
  va_start(args, format);
  std::wstring_view message = FormatWideInPlace(format, args, kWideMessageCapacity);
  va_end(args);
  gLog->WriteTagged(tag ? std::wstring_view(tag) : std::wstring_view(), message);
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
