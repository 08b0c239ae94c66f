// The one reader every binary loader goes through: little-endian values from a byte
// span, never past its end. After the first failure every read fails and returns a
// zero value, so a loader may read a whole record and check ok() once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class BinaryReader {
 public:
  explicit BinaryReader(std::span<const std::uint8_t> data) : data_(data) {}

  bool ok() const { return ok_; }
  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return ok_ ? data_.size() - pos_ : 0; }
  bool AtEnd() const { return pos_ >= data_.size(); }
  void Fail() { ok_ = false; }

  std::uint8_t U8();
  std::uint32_t U32();
  std::int32_t I32();
  float F32();
  // A 32-bit flag, true only when exactly 1.
  bool Flag() { return U32() == 1; }

  // A 32-bit byte count and that many bytes. Fails when the count is maxLength or more
  // or exceeds what is left.
  std::string String(std::size_t maxLength = 1024);
  // Exactly magic.size() bytes that must equal magic.
  bool Magic(std::string_view magic);
  // Whether the next bytes are these; nothing is read.
  bool Next(std::string_view bytes) const;
  bool Bytes(void* out, std::size_t size);
  bool Skip(std::size_t size);

  // A 32-bit element count that the remaining bytes can hold, at minBytesEach bytes per
  // element; fails (before anything is allocated) when they cannot.
  std::uint32_t Count(std::size_t minBytesEach);

 private:
  bool Take(std::size_t size, const std::uint8_t** out);

  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// Builds the same encoding; used by the tools and by tests.
class BinaryWriter {
 public:
  void U8(std::uint8_t v) { bytes_.push_back(v); }
  void U32(std::uint32_t v);
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void F32(float v);
  void Flag(bool v) { U32(v ? 1 : 0); }
  void String(std::string_view s);
  void Raw(std::string_view s) { Raw(s.data(), s.size()); }
  void Raw(std::span<const std::uint8_t> s) { Raw(s.data(), s.size()); }
  void Raw(const void* data, std::size_t size);

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::vector<std::uint8_t>& bytes() { return bytes_; }
  bool SaveTo(const std::string& path) const;

 private:
  std::vector<std::uint8_t> bytes_;
};
