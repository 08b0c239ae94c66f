#include "audio/wave_file.h"

#include <fstream>

#include "core/binary_reader.h"

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint32_t kMinFmtSize = 16;

// Chunk identifiers as the bytes read in file order.
constexpr std::uint32_t FourCc(const char (&id)[5]) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[0])) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[3])) << 24;
}

std::uint16_t U16(BinaryReader& in) {
  std::uint16_t lo = in.U8();
  return static_cast<std::uint16_t>(lo | in.U8() << 8);
}

bool Accepted(const WaveFormat& f) {
  return (f.channels == 1 || f.channels == 2) && (f.bitsPerSample == 8 || f.bitsPerSample == 16) &&
         f.sampleRate >= kMinWaveRate && f.sampleRate <= kMaxWaveRate;
}

}  // namespace

bool CheckWave(std::span<const std::uint8_t> bytes, WaveInfo* info) {
  BinaryReader in(bytes);
  if (!in.Magic("RIFF")) return false;
  const std::uint32_t riffSize = in.U32();
  if (!in.ok() || riffSize > in.remaining() || !in.Magic("WAVE")) return false;

  WaveFormat format;
  bool haveFormat = false;
  while (in.ok()) {
    const std::uint32_t id = in.U32();
    const std::uint32_t size = in.U32();
    if (!in.ok() || size > in.remaining()) return false;
    if (id == FourCc("data")) {
      // The decoder stops at the first data chunk and needs the format before it.
      if (!haveFormat || !Accepted(format)) return false;
      const std::size_t frame = std::size_t{format.channels} * format.bitsPerSample / 8;
      if (size == 0 || size % frame != 0) return false;
      if (info) *info = {format, in.position(), size};
      return true;
    }
    if (id == FourCc("fmt ")) {
      if (size < kMinFmtSize) return false;
      const std::size_t end = in.position() + size;
      const std::uint16_t tag = U16(in);
      format.channels = U16(in);
      format.sampleRate = in.U32();
      in.U32();    // byte rate: the decoder derives it
      in.Skip(2);  // block alignment, likewise
      format.bitsPerSample = U16(in);
      // Everything else (ADPCM, float, mu-law, extensible) is refused here.
      if (tag != kFormatPcm) return false;
      in.Skip(end - in.position());
      haveFormat = true;
    } else {
      in.Skip(size);
    }
    // Chunks are padded to an even size; a missing pad at the very end is tolerated.
    if ((size & 1) && !in.AtEnd()) in.Skip(1);
  }
  return false;
}

bool ReadWaveFile(const std::string& path, std::vector<std::uint8_t>* out) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return false;
  const std::streamoff size = file.tellg();
  if (size < 0 || static_cast<std::uint64_t>(size) > kMaxWaveBytes) return false;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  file.seekg(0);
  if (!file.read(reinterpret_cast<char*>(bytes.data()), size)) return false;
  *out = std::move(bytes);
  return true;
}

std::vector<std::uint8_t> EncodeWave(const WaveFormat& format, std::span<const std::uint8_t> samples) {
  const std::uint32_t blockAlign = format.channels * format.bitsPerSample / 8u;
  const std::uint32_t dataSize = static_cast<std::uint32_t>(samples.size());
  BinaryWriter out;
  out.Raw("RIFF");
  out.U32(4 + 8 + kMinFmtSize + 8 + dataSize + (dataSize & 1));
  out.Raw("WAVE");
  out.Raw("fmt ");
  out.U32(kMinFmtSize);
  out.U8(kFormatPcm & 0xff), out.U8(0);
  out.U8(static_cast<std::uint8_t>(format.channels)), out.U8(0);
  out.U32(format.sampleRate);
  out.U32(format.sampleRate * blockAlign);
  out.U8(static_cast<std::uint8_t>(blockAlign)), out.U8(0);
  out.U8(static_cast<std::uint8_t>(format.bitsPerSample)), out.U8(0);
  out.Raw("data");
  out.U32(dataSize);
  out.Raw(samples);
  if (dataSize & 1) out.U8(0);
  return std::move(out.bytes());
}

std::vector<std::uint8_t> EncodeWave16(const WaveFormat& format, std::span<const std::int16_t> samples) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(samples.size() * 2);
  for (std::int16_t s : samples) {
    const auto u = static_cast<std::uint16_t>(s);
    bytes.push_back(static_cast<std::uint8_t>(u & 0xff));
    bytes.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  WaveFormat f = format;
  f.bitsPerSample = 16;
  return EncodeWave(f, bytes);
}
