// Vertex and index buffers: plain memory the driver fills and the device reads when
// it draws. Sizes are capped so that a count from a file cannot allocate gigabytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace d3d9 {

constexpr std::size_t kMaxBufferBytes = 64u << 20;

class VertexBuffer {
 public:
  // Null for 0 bytes or more than kMaxBufferBytes.
  static std::unique_ptr<VertexBuffer> Create(std::size_t bytes) {
    if (bytes == 0 || bytes > kMaxBufferBytes) return nullptr;
    return std::unique_ptr<VertexBuffer>(new VertexBuffer(bytes));
  }
  std::span<std::byte> Lock() { return data_; }
  std::span<const std::byte> data() const { return data_; }

 private:
  explicit VertexBuffer(std::size_t bytes) : data_(bytes) {}
  std::vector<std::byte> data_;
};

class IndexBuffer {
 public:
  // 16- or 32-bit indices; null for no entries or more than the byte cap.
  static std::unique_ptr<IndexBuffer> Create(std::size_t count, bool wide) {
    if (count == 0 || count > kMaxBufferBytes / (wide ? 4 : 2)) return nullptr;
    return std::unique_ptr<IndexBuffer>(new IndexBuffer(count, wide));
  }
  bool wide() const { return wide_; }
  std::size_t count() const { return wide_ ? wide32_.size() : narrow16_.size(); }
  std::span<std::uint32_t> Lock32() { return wide32_; }    // empty for a 16-bit buffer
  std::span<std::uint16_t> Lock16() { return narrow16_; }  // empty for a 32-bit buffer
  std::uint32_t At(std::size_t i) const { return wide_ ? wide32_[i] : narrow16_[i]; }

 private:
  IndexBuffer(std::size_t count, bool wide) : wide_(wide) {
    if (wide)
      wide32_.resize(count);
    else
      narrow16_.resize(count);
  }
  bool wide_;
  std::vector<std::uint32_t> wide32_;
  std::vector<std::uint16_t> narrow16_;
};

}  // namespace d3d9
