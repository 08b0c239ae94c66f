/*
 * Walks a RIFF byte span chunk by chunk, keeping the format from the "fmt " chunk until a data
 * chunk turns up, and reports where the samples lie without copying them. One BinaryReader
 * supplies the bytes and its position is the walk's cursor. Chunk sizes are compared with
 * remaining() before the reader moves, so a refusal can name the chunk at fault. The encoders go
 * the other way: EncodeWave16 turns its samples into bytes and hands them to EncodeWave, which
 * writes the header around them.
 */
#include "audio/wave_file.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "core/binary_reader.h"

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint32_t kMinFmtSize = 16;

// Chunk identifiers as the bytes read in file order.
constexpr std::uint32_t FourCc(const char (&id)[5]) {
  // Packs the first character lowest, matching BinaryReader::U32, so "data" becomes 0x61746164 and
  // compares directly with an id read from the file. The inner cast to uint8_t keeps a negative
  // char from spreading its sign over the other bytes.
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[0])) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[3])) << 24;
}

std::uint16_t U16(BinaryReader& in) {
  // The low byte is read in its own statement because the operands of | have no fixed evaluation
  // order, and both calls move the reader.
  std::uint16_t lo = in.U8();
  return static_cast<std::uint16_t>(lo | in.U8() << 8);
}

constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// A size written before the length was known (a stream piped out of an encoder).
constexpr std::uint32_t kUnknownSize = 0xFFFFFFFF;
// The extensible format's sub-format for integer PCM: the tag 1, then the fixed tail.
constexpr std::uint8_t kPcmGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                           0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

bool Refuse(std::string* why, std::string reason) {
  if (why) *why = std::move(reason);
  return false;
}

std::string FormatName(std::uint16_t tag) {
  switch (tag) {
    case 2:
    case 0x11:
      return "ADPCM";
    case 3:
      return "floating-point";
    case 6:
      return "A-law";
    case 7:
      return "mu-law";
    case 0x55:
      return "MP3";
    default: {
      char name[32];
      std::snprintf(name, sizeof name, "format tag 0x%04X", tag);
      return name;
    }
  }
}

// Empty when the format is one the mixer takes, else why not.
std::string Unaccepted(const WaveFormat& f) {
  if (f.channels != 1 && f.channels != 2)
    return std::to_string(f.channels) + " channels (mono or stereo are played)";
  if (f.bitsPerSample != 8 && f.bitsPerSample != 16)
    return std::to_string(f.bitsPerSample) + "-bit samples (8- or 16-bit PCM is played)";
  if (f.sampleRate < kMinWaveRate || f.sampleRate > kMaxWaveRate)
    return "a rate of " + std::to_string(f.sampleRate) + " Hz (" + std::to_string(kMinWaveRate) + " to " +
           std::to_string(kMaxWaveRate) + " Hz is played)";
  return {};
}

}  // namespace

bool CheckWave(std::span<const std::uint8_t> bytes, WaveInfo* info, std::string* why) {
  BinaryReader in(bytes);
  if (!in.Magic("RIFF")) return Refuse(why, "not a RIFF file");
  const std::uint32_t riffSize = in.U32();
  if (!in.ok()) return Refuse(why, "the file ends inside its RIFF header");
  // Only a size larger than the file is refused. A smaller one passes, and the walk below still
  // runs to the end of the bytes rather than to riffSize.
  if (riffSize != kUnknownSize && riffSize > in.remaining())
    return Refuse(why, "the RIFF header gives " + std::to_string(riffSize) + " bytes, the file holds " +
                           std::to_string(in.remaining()) + " (a truncated file)");
  if (!in.Magic("WAVE")) return Refuse(why, "a RIFF file that is not WAVE");

  WaveFormat format;
  bool haveFormat = false;
  while (in.ok()) {
    // Fewer than 8 bytes cannot hold a chunk header, so such a tail ends the walk quietly instead
    // of counting as an error.
    if (in.remaining() < 8) break;
    const std::uint32_t id = in.U32();
    std::uint32_t size = in.U32();
    if (id == FourCc("data")) {
      // The mixer takes the first data chunk and needs the format before it.
      if (!haveFormat) return Refuse(why, "the data chunk comes before the \"fmt \" chunk");
      // Never zero here, since haveFormat is set only after Unaccepted has limited channels and
      // bits. 16-bit stereo gives 2 * 16 / 8 = 4, so a length of 1003 is cut to 1000 below.
      const std::size_t frame = std::size_t{format.channels} * format.bitsPerSample / 8;
      std::size_t length = size;
      if (size == kUnknownSize) {
        length = in.remaining();
      } else if (size > in.remaining()) {
        return Refuse(why, "the data chunk gives " + std::to_string(size) + " bytes, the file holds " +
                               std::to_string(in.remaining()) + " (a truncated file)");
      }
      // A last part frame (an odd length before its pad byte, a stream cut short) is dropped.
      length -= length % frame;
      if (length == 0) return Refuse(why, "the data chunk holds no whole sample frame");
      // Both header fields have just been read, so position() is the offset of the first sample
      // byte.
      if (info) *info = {format, in.position(), length};
      return true;
    }
    if (size > in.remaining()) {
      char name[5] = {static_cast<char>(id), static_cast<char>(id >> 8), static_cast<char>(id >> 16),
                      static_cast<char>(id >> 24), 0};
      // The id comes from the file and goes into a message, so unprintable bytes become '?'. The c
      // && test leaves the terminating zero alone.
      for (char& c : name) c = c && (c < 32 || c > 126) ? '?' : c;
      return Refuse(why, std::string("the \"") + name + "\" chunk runs past the end of the file");
    }
    if (id == FourCc("fmt ")) {
      if (size < kMinFmtSize) return Refuse(why, "the \"fmt \" chunk is shorter than 16 bytes");
      // Taken before any field is read, so the Skip to end below passes over whatever the fields
      // leave unread, such as the last 2 bytes of an 18-byte chunk.
      const std::size_t end = in.position() + size;
      std::uint16_t tag = U16(in);
      format.channels = U16(in);
      format.sampleRate = in.U32();
      in.U32();    // byte rate: derived from the rest
      in.Skip(2);  // block alignment, likewise
      format.bitsPerSample = U16(in);
      if (tag == kFormatExtensible) {
        // cbSize, valid bits, channel mask, then the sub-format GUID.
        if (size < 40) return Refuse(why, "an extensible \"fmt \" chunk shorter than 40 bytes");
        in.Skip(2);
        const std::uint16_t validBits = U16(in);
        in.U32();  // speaker positions: mono and stereo need none
        // The first two GUID bytes replace the extensible tag, so the PCM test below serves both
        // header kinds. The 14 bytes after them must match the fixed tail, or the tag would have
        // no standard meaning.
        tag = U16(in);
        std::uint8_t tail[sizeof kPcmGuidTail] = {};
        if (!in.Bytes(tail, sizeof tail) || std::memcmp(tail, kPcmGuidTail, sizeof tail) != 0)
          return Refuse(why, "an extensible format whose sub-format is not a standard one");
        if (validBits > format.bitsPerSample)
          return Refuse(why, "more valid bits (" + std::to_string(validBits) + ") than bits per sample");
      }
      if (tag != kFormatPcm) return Refuse(why, FormatName(tag) + " data (8- or 16-bit PCM is played)");
      // Checked before haveFormat is set, so the data branch can rely on an accepted format.
      if (const std::string reason = Unaccepted(format); !reason.empty()) return Refuse(why, reason);
      in.Skip(end - in.position());
      haveFormat = true;
    } else {
      in.Skip(size);
    }
    // Chunks are padded to an even size; a missing pad at the very end is tolerated.
    if ((size & 1) && !in.AtEnd()) in.Skip(1);
  }
  return Refuse(why, haveFormat ? "no data chunk" : "no \"fmt \" chunk");
}

bool ReadWaveFile(const std::string& path, std::vector<std::uint8_t>* out) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return false;
  // Opening with ate puts the position at the end, so tellg gives the size, or -1 on failure. The
  // limit is tested before the buffer is allocated.
  const std::streamoff size = file.tellg();
  if (size < 0 || static_cast<std::uint64_t>(size) > kMaxWaveBytes) return false;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  file.seekg(0);
  // An empty file reads successfully as zero bytes; CheckWave then refuses it. *out changes only
  // after a full read.
  if (!file.read(reinterpret_cast<char*>(bytes.data()), size)) return false;
  *out = std::move(bytes);
  return true;
}

std::vector<std::uint8_t> EncodeWave(const WaveFormat& format, std::span<const std::uint8_t> samples) {
  const std::uint32_t blockAlign = format.channels * format.bitsPerSample / 8u;
  const std::uint32_t dataSize = static_cast<std::uint32_t>(samples.size());
  BinaryWriter out;
  out.Raw("RIFF");
  // Counts everything after this field, pad byte included: 5 sample bytes give 36 + 5 + 1 = 42, in
  // a file of 50 bytes. The data chunk's own size stays 5, without the pad.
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
  // bytes() returns a reference, so without the move the whole buffer would be copied.
  return std::move(out.bytes());
}

std::vector<std::uint8_t> EncodeWave16(const WaveFormat& format, std::span<const std::int16_t> samples) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(samples.size() * 2);
  for (std::int16_t s : samples) {
    // Going through the unsigned type keeps the bit pattern and makes the shift bring in zeros: -2
    // becomes 0xFFFE, stored as FE FF.
    const auto u = static_cast<std::uint16_t>(s);
    bytes.push_back(static_cast<std::uint8_t>(u & 0xff));
    bytes.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  // The caller's format may give another width, but the bytes built here are 16-bit, so a copy is
  // corrected for the header.
  WaveFormat f = format;
  f.bitsPerSample = 16;
  return EncodeWave(f, bytes);
}
