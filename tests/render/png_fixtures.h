// Writes small PNG files of any colour type for the loader tests.
#pragma once

#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

struct PngSpec {
  int width = 1, height = 1;
  int colourType = PNG_COLOR_TYPE_RGB;
  int bitDepth = 8;
  std::vector<unsigned char> packedRows;  // height rows of packed samples
  std::vector<png_color> palette;
  std::vector<unsigned char> trns;
};

inline bool WritePng(const std::string& path, const PngSpec& spec) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colourType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!spec.palette.empty())
    png_set_PLTE(png, info, spec.palette.data(), static_cast<int>(spec.palette.size()));
  if (!spec.trns.empty()) {
    png_set_tRNS(png, info, const_cast<unsigned char*>(spec.trns.data()), static_cast<int>(spec.trns.size()),
                 nullptr);
  }
  png_write_info(png, info);
  std::size_t rowBytes = spec.packedRows.size() / static_cast<std::size_t>(spec.height);
  for (int y = 0; y < spec.height; ++y) {
    png_write_row(
        png, const_cast<unsigned char*>(spec.packedRows.data() + static_cast<std::size_t>(y) * rowBytes));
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
