// PNG reading and writing on libpng. Every input is read from memory with a callback
// that stops cleanly at the end of the data; the picture's size is checked against
// Image::kMaxPixels before any pixel memory is allocated.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/log.h"
#include "core/text.h"
#include "core/vfs.h"
#include "render/image.h"

namespace {

// Limits each side alone; two sides at this limit still make 268,435,456 pixels, which is why the
// loader checks the area as well.
constexpr png_uint_32 kMaxDimension = 16384;
// 8 MiB, the most libpng may allocate for a single chunk, so that a small file cannot claim a huge
// block.
constexpr png_alloc_size_t kMaxChunkBytes = 8u << 20;

// Borrows the bytes, which must outlive the read. pos never passes size, and ReadCallback depends
// on that.
struct MemoryStream {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
};

void ReadCallback(png_structp png, png_bytep out, png_size_t length) {
  auto* stream = static_cast<MemoryStream*>(png_get_io_ptr(png));
  // Comparing with the bytes left, rather than adding length to pos, cannot overflow. png_error
  // does not return, so the copy below runs only when enough data remains.
  if (length > stream->size - stream->pos) png_error(png, "unexpected end of file");
  std::memcpy(out, stream->data + stream->pos, length);
  stream->pos += length;
}

void ErrorCallback(png_structp png, png_const_charp message) {
  WriteLog(L"IMAGE", L"ERROR PNG: %hs", message);
  // libpng requires that an error handler never returns. The jump lands at the setjmp of whichever
  // function is using this png struct.
  png_longjmp(png, 1);
}

void WarningCallback(png_structp, png_const_charp message) {
  // Returning from here lets libpng carry on, so a warning alone does not fail the picture.
  WriteLog(L"IMAGE", L"WARNING PNG: %hs", message);
}

}  // namespace

bool LoadPngFromMemory(const std::uint8_t* data, std::size_t size, Image* image) {
  if (!image) return false;
  // The size test comes first so that the signature check never reads past a short buffer; an
  // empty one with a null pointer stops here too. Up to this point the image has not been touched.
  if (size < 8 || png_sig_cmp(data, 0, 8) != 0) {
    WriteLog(L"IMAGE", L"ERROR PNG: not a PNG file");
    return false;
  }
  MemoryStream stream{data, size, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorCallback, WarningCallback);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  // Declared before setjmp so that a long jump skips no constructor or destructor.
  std::vector<png_bytep> rows;
  // Every libpng error after this line, and every png_error call below, comes back here with a
  // non-zero result. The pixels are released, so a failed load does not leave a half-decoded
  // picture.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    image->ReleasePixels();
    return false;
  }
  // The limits must be in place before png_read_info, which parses the header and rejects a larger
  // picture itself.
  png_set_user_limits(png, kMaxDimension, kMaxDimension);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_set_read_fn(png, &stream, ReadCallback);
  png_read_info(png, info);

  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colourType = 0;
  png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
  // The product is taken in 64 bits so that it cannot wrap before the comparison.
  if (static_cast<std::uint64_t>(width) * height > Image::kMaxPixels) {
    WriteLog(L"IMAGE", L"ERROR PNG: %u x %u pixels is too large", width, height);
    png_error(png, "image too large");
  }
  // Keeps the high byte of each 16-bit sample, so that the cases below deal with at most 8 bits
  // per channel.
  if (bitDepth == 16) png_set_strip_16(png);
  // A transparency key on grey or RGB pixels (how simple masks are often saved) means
  // those pixels show through: it becomes an alpha channel, the picture RGBA.
  const bool keyed = (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_RGB) &&
                     png_get_valid(png, info, PNG_INFO_tRNS);
  // Two pixel layouts come out of the switch: 8 bits for plain grey and palette pictures, 32 bits
  // for the rest. Each case must ask for transformations that give exactly that size.
  int bits = 32;
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
      // Scales the samples to the full range as well as widening them: a 4-bit grey of 10 becomes
      // 170, which fits the 256-step grey palette set up later.
      if (bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
      if (keyed) {
        png_set_tRNS_to_alpha(png);
        png_set_gray_to_rgb(png);
      } else {
        bits = 8;
      }
      break;
    // Both branches end at four bytes per pixel. The key turns matching pixels transparent, while
    // the filler gives every pixel an alpha of 255.
    case PNG_COLOR_TYPE_RGB:
      if (keyed)
        png_set_tRNS_to_alpha(png);
      else
        png_set_filler(png, 0xff, PNG_FILLER_AFTER);
      break;
    case PNG_COLOR_TYPE_PALETTE:
      // Spreads packed indices to one byte each without scaling them, unlike the grey case: index
      // 3 must remain 3 to find its palette entry.
      if (bitDepth < 8) png_set_packing(png);
      bits = 8;
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      png_set_gray_to_rgb(png);
      break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      break;
    default:
      png_error(png, "unknown colour type");
  }
  // Lets libpng merge the passes of an interlaced picture into complete rows.
  png_set_interlace_handling(png);
  // All transformations must be requested before this call. It settles the final row layout, and
  // png_get_rowbytes reports the size after conversion only from here on.
  png_read_update_info(png, info);

  if (!image->Allocate(static_cast<int>(width), static_cast<int>(height), bits) || !image->AllocatePixels()) {
    WriteLog(L"IMAGE", L"ERROR PNG: out of memory");
    png_error(png, "allocation failed");
  }
  std::size_t rowBytes = png_get_rowbytes(png, info);
  // libpng writes rowBytes into each row, so a stride smaller than that would let it run into the
  // next row or past the end of the last. A larger stride is fine and leaves padding.
  if (rowBytes > static_cast<std::size_t>(image->GetStride())) png_error(png, "unexpected row size");

  if (std::uint8_t* palette = image->GetPalette()) {
    int entries = 1 << bits;
    // Starts from an opaque grey ramp, which is all a grey picture needs. For a palette picture it
    // also fills what the file omits: with 16 colours stored, entries 16 to 255 stay grey.
    for (int i = 0; i < entries; ++i) {
      palette[i * 4 + 0] = palette[i * 4 + 1] = palette[i * 4 + 2] = static_cast<std::uint8_t>(i);
      palette[i * 4 + 3] = 255;
    }
    png_colorp filePalette = nullptr;
    int count = 0;
    if (colourType == PNG_COLOR_TYPE_PALETTE && png_get_PLTE(png, info, &filePalette, &count)) {
      for (int i = 0; i < count && i < entries; ++i) {
        palette[i * 4 + 0] = filePalette[i].red;
        palette[i * 4 + 1] = filePalette[i].green;
        palette[i * 4 + 2] = filePalette[i].blue;
      }
    }
    png_bytep alpha = nullptr;
    int alphaCount = 0;
    if (colourType == PNG_COLOR_TYPE_PALETTE && png_get_tRNS(png, info, &alpha, &alphaCount, nullptr)) {
      // The file may list fewer alphas than colours; the entries after the last one keep the 255
      // set above.
      for (int i = 0; i < alphaCount && i < entries; ++i) palette[i * 4 + 3] = alpha[i];
    }
  }
  // An interlaced picture is read in several passes over the same rows, so libpng needs all the
  // row pointers at once. They are spaced by the image's stride, not by rowBytes.
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) {
    rows[y] = image->GetPixels() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image->GetStride());
  }
  png_read_image(png, rows.data());
  // Reads on to the end marker, so a file cut off after its pixel data still fails and takes the
  // error path above.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

bool LoadPng(const std::wstring& path, Image* image) {
  std::vector<unsigned char> bytes;
  std::string narrow = Narrow(path, 4096);
  if (Vfs* vfs = GetVfs()) {
    // When a Vfs exists its answer is final: a failed read is not tried again on the plain file
    // system.
    if (!vfs->ReadAll(narrow, &bytes)) return false;
  } else {
    std::FILE* f = std::fopen(narrow.c_str(), "rb");
    if (!f) return false;
    unsigned char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
  }
  return LoadPngFromMemory(bytes.data(), bytes.size(), image);
}

namespace {

void AppendCallback(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// A memory buffer has nothing to flush, but the function must be given. With a null pointer libpng
// falls back to its own flush, which would treat the vector as a FILE.
void FlushNothing(png_structp) {}

}  // namespace

// The input always has four bytes per pixel with no padding between rows; alpha only decides
// whether the fourth is written. Rejected arguments leave out as it was, while a later failure
// leaves it empty.
bool EncodePng(int width, int height, const std::uint8_t* rgba, bool alpha, std::vector<std::uint8_t>* out) {
  if (width <= 0 || height <= 0 || !rgba || !out) return false;
  out->clear();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorCallback, WarningCallback);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    // libpng accepts a pointer to a null struct, so one call covers both a missing png and a
    // missing info.
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  // Declared before setjmp so that a long jump skips no constructor or destructor.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * (alpha ? 4 : 3));
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    // Drops the bytes already appended, so that the caller never sees part of a file.
    out->clear();
    return false;
  }
  png_set_write_fn(png, out, AppendCallback, FlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const auto stride = static_cast<std::size_t>(width) * 4;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* from = rgba + static_cast<std::size_t>(y) * stride;
    if (alpha) {
      std::memcpy(row.data(), from, stride);
    } else {
      // Copies the first three bytes of each pixel and steps over the fourth. A 100-pixel row
      // shrinks from 400 bytes to 300.
      for (int x = 0; x < width; ++x) std::memcpy(&row[static_cast<std::size_t>(x) * 3], from + x * 4, 3);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool SavePngRgba(const std::string& path, int width, int height, const std::uint8_t* rgba) {
  if (width <= 0 || height <= 0 || !rgba) return false;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorCallback, WarningCallback);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    std::fclose(f);
    return false;
  }
  // f and both structs keep their values across the long jump because none of them is assigned
  // after setjmp; a local changed in between would be indeterminate here.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    png_write_row(
        png, const_cast<png_bytep>(rgba + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // A full disk shows only in the stream's error flag or at the final flush.
  const bool written = std::ferror(f) == 0;
  // fclose stands first so that it runs whatever the error flag said; with the operands swapped, a
  // failed write would skip it and leak the stream.
  return std::fclose(f) == 0 && written;
}
