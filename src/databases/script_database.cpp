/*
 * Loads and saves a list of script records in a binary layout and finds a record's script file by
 * kind and name. Loading runs from the Vfs or a caller's buffer into Decode, which hands records
 * over only when the whole buffer has parsed; saving runs Encode over records_ and passes the
 * bytes to the Vfs. Encode and Decode must agree on one layout: magic, version, record count, then
 * a kind and two texts per record.
 */
#include "databases/script_database.h"

#include "core/binary_reader.h"
#include "databases/database_header.h"
#include "core/log.h"
#include "core/module.h"
#include "core/text.h"
#include "core/vfs.h"

namespace {

constexpr const wchar_t* kTag = L"SCRIPT_MANAGER";
constexpr std::string_view kMagic = "QMSCRIPTBDD";
constexpr std::uint32_t kVersion = 1;

// False for a length the format does not allow (*tooLong) or one the file cannot hold.
bool Text(BinaryReader& r, std::string* out, bool* tooLong) {
  const std::uint32_t length = r.U32();
  if (!r.ok()) return false;
  // Tested before the resize, so a corrupt length such as 0xFFFFFFFF is refused instead of
  // allocated; 511 is the longest accepted.
  if (length >= ScriptDatabase::kMaxText) {
    *tooLong = true;
    return false;
  }
  out->resize(length);
  return r.Bytes(out->data(), length);
}

}  // namespace

ScriptDatabase::ScriptDatabase() = default;
ScriptDatabase::~ScriptDatabase() = default;

std::vector<std::uint8_t> ScriptDatabase::Encode(std::span<const ScriptRecord> records) {
  BinaryWriter w;
  w.Raw(kMagic);
  w.U32(kVersion);
  w.U32(static_cast<std::uint32_t>(records.size()));
  for (const ScriptRecord& r : records) {
    w.U32(r.kind);
    w.String(r.name);
    w.String(r.file);
  }
  return std::move(w.bytes());
}

bool ScriptDatabase::Decode(std::span<const std::uint8_t> data, std::vector<ScriptRecord>* records,
                            std::string_view source) {
  records->clear();
  BinaryReader r(data);
  if (!r.Magic(kMagic)) {
    WriteLog(kTag, L"ERROR The file is not a valid script data base.");
    return false;
  }
  std::uint32_t version = r.U32();
  if (!r.ok() || version != kVersion) {
    WriteLog(kTag, L"The version of the file is not valid.");
    return false;
  }
  // A record is at least its kind and two lengths.
  const std::uint32_t count = r.Count(12);
  std::vector<ScriptRecord> out;
  bool tooLong = false;
  for (std::uint32_t i = 0; r.ok() && i < count; ++i) {
    ScriptRecord rec;
    rec.kind = r.U32();
    if (!Text(r, &rec.name, &tooLong) || !Text(r, &rec.file, &tooLong)) break;
    out.push_back(std::move(rec));
  }
  // Tested before the damage check: a text that is too long also leaves out shorter than count,
  // and would otherwise be logged as damage.
  if (tooLong) {
    WriteLog(kTag, L"ERROR A text of the script data base is too long.%ls", FileNamed(source).c_str());
    return false;
  }
  // A file cut short would give a last record that is not the one written.
  if (!r.ok() || out.size() != count) {
    WriteLog(kTag, L"ERROR The script data base file is damaged.%ls", FileNamed(source).c_str());
    return false;
  }
  *records = std::move(out);
  return true;
}

bool ScriptDatabase::OpenFromMemory(std::span<const std::uint8_t> data) {
  return Decode(data, &records_);
}

bool ScriptDatabase::OpenDatabase(const std::string& path) {
  WriteLog(kTag, L"Set scripts database: %ls", Widen(path, 1024).c_str());
  // Cleared before the read, because Decode, which also clears, is not reached when the file
  // cannot be opened.
  records_.clear();
  std::vector<unsigned char> bytes;
  Vfs* vfs = GetVfs();
  if (!vfs || !vfs->ReadAll(path, &bytes)) {
    WriteLog(kTag, L"ERROR Unable to open file.");
    return false;
  }
  return Decode(bytes, &records_, path);
}

bool ScriptDatabase::SaveDatabase(const std::string& path) const {
  std::vector<std::uint8_t> bytes = Encode(records_);
  Vfs* vfs = GetVfs();
  if (!vfs || !vfs->WriteAll(path, bytes)) {
    WriteLog(kTag, L"ERROR Unable to open file.");
    return false;
  }
  return true;
}

// Scans in file order, so the first of several matches wins. The pointer refers into records_ and
// lasts only until the records are reloaded, cleared or changed through records().
const std::string* ScriptDatabase::FindScriptFile(std::uint32_t kind, const std::string& name) const {
  for (const ScriptRecord& r : records_) {
    if (r.kind == kind && EqualsNoCase(r.name, name)) return &r.file;
  }
  return nullptr;
}

ScriptDatabase* GetScriptDatabase() {
  return GetModule<ScriptDatabase>();
}
ScriptDatabase& CreateScriptDatabase(ModuleStack& owner) {
  return owner.Start<ScriptDatabase>({});
}
