/*
 * Shares the opening checks and the path suffix of the database readers. The magic is tested
 * before the version, so a foreign file is reported as such, not as one of another version.
 */
#include "databases/database_header.h"

#include "core/binary_reader.h"
#include "core/log.h"
#include "core/text.h"

std::wstring FileNamed(std::string_view source) {
  return source.empty() ? std::wstring() : L" (" + Widen(std::string(source), 1024) + L")";
}

bool ReadDatabaseHeader(BinaryReader& r, std::string_view magic, std::uint32_t version, const wchar_t* tag,
                        const wchar_t* badMagic, const wchar_t* badVersion) {
  if (!r.Magic(magic)) {
    WriteLog(tag, L"%ls", badMagic);
    return false;
  }
  std::uint32_t found = r.U32();
  if (r.ok() && found != version) {
    WriteLog(tag, L"%ls", badVersion);
    return false;
  }
  return true;
}
