// Pictures a model brings (embedded in it or beside it: JPEG, TGA, BMP, PNG, ...)
// decoded to RGBA, to be written as the PNG the runtime reads.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// False with the reason for bytes that are no picture stb_image reads, or a picture
// larger than the runtime's textures (Image::kMaxPixels), before its pixels are allocated.
bool DecodePicture(std::span<const std::uint8_t> bytes, int* width, int* height, std::vector<std::uint8_t>* rgba,
                   std::string* why);
