// Textures shared by base name, the pixel-format codes and the alpha-tested table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/shared_resource.h"

enum PixelFormat {
  kFormatA1R5G5B5 = 0,
  kFormatR5G6B5 = 1,
  kFormatA4R4G4B4 = 2,
  kFormatL8 = 3,
  kFormatA8R8G8B8 = 4,
  kFormatX8R8G8B8 = 5,  // also plain 24-bit RGB
  kFormatX1R5G5B5 = 9,
};

// Codes 0, 2 and 4 carry transparency.
inline bool PixelFormatHasAlpha(int format) {
  return format == kFormatA1R5G5B5 || format == kFormatA4R4G4B4 || format == kFormatA8R8G8B8;
}

enum TextureType { kTextureEmpty = 0, kTextureColour = 1, kTextureBumpMap = 2 };

class Engine;

// A driver texture. GetName is the file's base name (at most 127 characters).
class Texture : public SharedResource {
 public:
  explicit Texture(Engine* engine = nullptr) : engine_(engine) {}
  virtual bool Load(const std::string& path) = 0;
  virtual bool LoadBumpMap(const std::string& path) = 0;
  // A colour texture of RGBA rows (top row first) made in memory, named name.
  virtual bool LoadRgba(const std::string& name, const std::uint8_t* rgba, int width, int height) {
    (void)name, (void)rgba, (void)width, (void)height;
    return false;
  }
  const std::string& GetName() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  bool HasAlpha() const { return hasAlpha_; }
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  int GetType() const { return type_; }

 protected:
  Engine* engine_;  // the creator's
  int type_ = kTextureEmpty;
  std::string name_;
  int width_ = 0;
  int height_ = 0;
  bool hasAlpha_ = false;
};

// Owns every loaded texture; shared by base name without regard to case.
class TextureDictionary {
 public:
  explicit TextureDictionary(Engine* engine = nullptr);
  ~TextureDictionary();

  // Null on failure (logged under "TEXTUREDICT"); nothing is kept then.
  Texture* LoadTexture(const std::string& path);
  Texture* LoadBumpMap(const std::string& path);
  // A texture of pixels made in memory; kept here but never shared by name, so a game
  // file of the same name neither finds it nor is found instead. Null on failure.
  Texture* CreateTexture(const std::string& name, const std::uint8_t* rgba, int width, int height);
  // Counted release from the list of the texture's type.
  void Release(Texture* texture);
  void Clear();

  std::size_t colourTextureCount() const { return colourTextures_.size(); }
  std::size_t bumpMapCount() const { return bumpMaps_.size(); }

 private:
  Engine* engine_;  // makes the driver's textures
  std::vector<std::unique_ptr<Texture>> colourTextures_;
  std::vector<std::unique_ptr<Texture>> bumpMaps_;
  std::vector<std::unique_ptr<Texture>> madeTextures_;
};

// Base name of a path: no directory, nothing from the first dot of the file name on.
std::string TextureBaseName(const std::string& path, std::size_t maxLength = 127);

struct AlphaTestEntry {
  std::string name;
  bool alphaTested = false;
};

// The built-in table ("Sample03", "Elmleaf"); building it always succeeds.
bool BuildAlphaTestTextures();
// The entry whose name equals the path's base name (case ignored), or an empty entry.
AlphaTestEntry LookupTextureEntry(const std::string& path);
