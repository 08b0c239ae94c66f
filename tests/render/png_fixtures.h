// Writes small PNG files of any colour type for the loader tests.
#pragma once

#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

// Writes PNG files from a plain description of their samples, so that loader tests can choose
// colour type, bit depth, palette and transparency. WritePng feeds a PngPicture to libpng, and
// ReadBytes and WriteBytes move whole files to and from memory. The defaults describe one 8-bit
// RGB pixel, but packedRows must still be filled to fit the width, depth and colour type.
struct PngPicture {
  int width = 1, height = 1;
  int colourType = PNG_COLOR_TYPE_RGB;
  int bitDepth = 8;
  std::vector<unsigned char> packedRows;  // height rows of packed samples
  std::vector<png_color> palette;
  std::vector<unsigned char> trns;
  bool keyed = false;  // trnsKey is the transparent grey or RGB value
  png_color_16 trnsKey{};
};

inline bool WritePng(const std::string& path, const PngPicture& pic) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to this point with a nonzero value, so any failure in
  // the calls below ends in this one cleanup.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, pic.width, pic.height, pic.bitDepth, pic.colourType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!pic.palette.empty()) png_set_PLTE(png, info, pic.palette.data(), static_cast<int>(pic.palette.size()));
  if (pic.keyed) png_set_tRNS(png, info, nullptr, 0, const_cast<png_color_16*>(&pic.trnsKey));
  if (!pic.trns.empty()) {
    // One alpha value per palette entry from entry 0 on; entries beyond the list stay opaque.
    png_set_tRNS(png, info, const_cast<unsigned char*>(pic.trns.data()), static_cast<int>(pic.trns.size()),
                 nullptr);
  }
  // Palette and transparency must be set before this call, which writes them ahead of the image
  // data.
  png_write_info(png, info);
  // The row length comes from the data: 768 bytes over 16 rows give 48, which is 16 RGB pixels.
  // The height must not be 0.
  std::size_t rowBytes = pic.packedRows.size() / static_cast<std::size_t>(pic.height);
  for (int y = 0; y < pic.height; ++y) {
    png_write_row(png,
                  const_cast<unsigned char*>(pic.packedRows.data() + static_cast<std::size_t>(y) * rowBytes));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  return true;
}

inline std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::vector<unsigned char> out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  // An int and not a char, so that EOF stays distinct from a 0xff byte.
  int c;
  while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<unsigned char>(c));
  std::fclose(f);
  return out;
}

inline void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}
