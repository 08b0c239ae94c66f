/*
 * Reads and writes little-endian values byte by byte, independent of the host's byte order for
 * integers. The reader's methods reach the data through Take, which alone advances pos_ and checks
 * bounds; Next only peeks. A failure clears ok_ for good, while BinaryWriter simply appends to its
 * vector.
 */
#include "core/binary_reader.h"

#include <cstdio>
#include <cstring>

#include "core/vfs.h"

bool BinaryReader::Take(std::size_t size, const std::uint8_t** out) {
  // Subtracting cannot wrap because pos_ never exceeds the size, whereas pos_ + size could
  // overflow. With 10 bytes and pos_ at 8, asking for 4 fails since 4 > 2, and pos_ stays at 8.
  if (!ok_ || size > data_.size() - pos_) {
    ok_ = false;
    return false;
  }
  *out = data_.data() + pos_;
  pos_ += size;
  return true;
}

std::uint8_t BinaryReader::U8() {
  const std::uint8_t* p;
  return Take(1, &p) ? p[0] : 0;
}

std::uint32_t BinaryReader::U32() {
  const std::uint8_t* p;
  if (!Take(4, &p)) return 0;
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

std::int32_t BinaryReader::I32() {
  return static_cast<std::int32_t>(U32());
}

float BinaryReader::F32() {
  std::uint32_t bits = U32();
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

std::string BinaryReader::String(std::size_t maxLength) {
  std::uint32_t length = U32();
  if (!ok_ || length >= maxLength) {
    ok_ = false;
    return {};
  }
  const std::uint8_t* p;
  if (!Take(length, &p)) return {};
  return std::string(reinterpret_cast<const char*>(p), length);
}

bool BinaryReader::Magic(std::string_view magic) {
  const std::uint8_t* p;
  if (!Take(magic.size(), &p)) return false;
  // The bytes are already consumed on a mismatch, so this is no way to probe for alternatives;
  // Next is.
  if (std::memcmp(p, magic.data(), magic.size()) != 0) ok_ = false;
  return ok_;
}

bool BinaryReader::Next(std::string_view bytes) const {
  return remaining() >= bytes.size() && std::memcmp(data_.data() + pos_, bytes.data(), bytes.size()) == 0;
}

bool BinaryReader::Bytes(void* out, std::size_t size) {
  const std::uint8_t* p;
  if (!Take(size, &p)) return false;
  if (size) std::memcpy(out, p, size);
  return true;
}

bool BinaryReader::Skip(std::size_t size) {
  const std::uint8_t* p;
  return Take(size, &p);
}

std::uint32_t BinaryReader::Count(std::size_t minBytesEach) {
  std::uint32_t count = U32();
  if (!ok_) return 0;
  // Dividing avoids the overflow a multiplication could meet. With 40 bytes left at 16 each, 2
  // elements pass and 3 fail. A minBytesEach of 0 turns the check off.
  if (minBytesEach > 0 && count > remaining() / minBytesEach) {
    ok_ = false;
    return 0;
  }
  return count;
}

void BinaryWriter::U32(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void BinaryWriter::F32(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  U32(bits);
}

void BinaryWriter::Raw(const void* data, std::size_t size) {
  if (!size) return;
  // Kept as an offset because resize may move the buffer.
  std::size_t at = bytes_.size();
  bytes_.resize(at + size);
  std::memcpy(bytes_.data() + at, data, size);
}

void BinaryWriter::String(std::string_view s) {
  U32(static_cast<std::uint32_t>(s.size()));
  Raw(s);
}

bool BinaryWriter::SaveTo(const std::string& path) const {
  return WriteFileReplacing(path, bytes_);
}
