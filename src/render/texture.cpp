/*
 * Finds, loads and releases textures held in three lists: colour textures, bump maps and textures
 * made from memory. A load reduces the path to a base name and searches its own list; a hit gains
 * a reference, a miss asks the engine for a new texture, fills it and appends it. The lists own
 * the textures through unique_ptr, so the raw pointers handed out stay valid when a list grows. A
 * separate table, filled by its build function, answers alpha-test lookups by the same base name.
 */
#include "render/texture.h"

#include <algorithm>
#include <array>

#include "core/log.h"
#include "core/text.h"
#include "core/vfs.h"
#include "render/engine.h"

namespace {

constexpr std::size_t kPathCapacity = 511;
constexpr std::size_t kEntryNameCapacity = 255;

std::vector<AlphaTestEntry>& AlphaTable() {
  static std::vector<AlphaTestEntry> table;
  return table;
}

bool HasPngExtension(const std::string& path) {
  std::string ext = GetExtension(path);
  // The dot is dropped if present, so ".png" and "png" compare alike.
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  return EqualsNoCase(ext, "PNG");
}

}  // namespace

// The directory goes first, so dots in folder names don't matter. "maps/v1.2/Elm.old.png" becomes
// "Elm.old.png", then "Elm". Files that differ only after the first dot therefore share one name.
std::string TextureBaseName(const std::string& path, std::size_t maxLength) {
  std::size_t slash = path.find_last_of("/\\");
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  std::size_t dot = file.find('.');
  if (dot != std::string::npos) file.resize(dot);
  if (file.size() > maxLength) file.resize(maxLength);
  return file;
}

bool BuildAlphaTestTextures() {
  // Assignment replaces the whole table, so building twice adds no duplicates. Before the first
  // build each lookup gives an empty entry.
  AlphaTable() = {{"Sample03", true}, {"Elmleaf", true}};
  return true;
}

AlphaTestEntry LookupTextureEntry(const std::string& path) {
  std::string base = TextureBaseName(path, kEntryNameCapacity);
  for (const AlphaTestEntry& entry : AlphaTable()) {
    if (EqualsNoCase(entry.name, base)) return entry;
  }
  return {};
}

TextureDictionary::TextureDictionary(Engine* engine) : engine_(engine) {}
TextureDictionary::~TextureDictionary() {
  Clear();
}

Texture* TextureDictionary::LoadTexture(const std::string& path) {
  std::string base = TextureBaseName(path);
  for (auto& t : colourTextures_) {
    if (EqualsNoCase(t->GetName(), base)) {
      t->AddRef();
      return t.get();
    }
  }
  std::string file = path.substr(0, std::min(path.size(), kPathCapacity));
  if (!HasPngExtension(file)) {
    std::string old = GetExtension(file);
    if (!old.empty() && old[0] == '.') old.erase(0, 1);
    // Only the file to open changes, for example "Wall.tga" to "Wall.png"; the base name used for
    // sharing was taken from the path beforehand.
    file = ChangeExtension(file, ".png");
    WriteLog(L"TEXTUREDICT", L"WARNING: Format '%hs' is not supported. Trying to load: %hs", old.c_str(),
             file.c_str());
  }
  std::unique_ptr<Texture> texture = engine_ ? engine_->NewTexture() : nullptr;
  // On failure the unique_ptr destroys the new texture before it reaches the list, so a later call
  // tries the file again.
  if (!texture || !texture->Load(file)) {
    WriteLog(L"TEXTUREDICT", L"ERROR Loading texture: %hs", file.c_str());
    return nullptr;
  }
  colourTextures_.push_back(std::move(texture));
  return colourTextures_.back().get();
}

// Searches only the bump maps, so a colour texture of the same base name can exist beside one. The
// path is passed on as given, with no change of extension.
Texture* TextureDictionary::LoadBumpMap(const std::string& path) {
  std::string base = TextureBaseName(path);
  for (auto& t : bumpMaps_) {
    if (EqualsNoCase(t->GetName(), base)) {
      t->AddRef();
      return t.get();
    }
  }
  std::unique_ptr<Texture> texture = engine_ ? engine_->NewTexture() : nullptr;
  if (!texture || !texture->LoadBumpMap(path)) {
    WriteLog(L"TEXTUREDICT", L"ERROR Loading bump map texture: %hs", path.c_str());
    return nullptr;
  }
  bumpMaps_.push_back(std::move(texture));
  return bumpMaps_.back().get();
}

Texture* TextureDictionary::CreateTexture(const std::string& name, const std::uint8_t* rgba, int width,
                                          int height) {
  std::unique_ptr<Texture> texture = engine_ ? engine_->NewTexture() : nullptr;
  if (!texture || !texture->LoadRgba(name, rgba, width, height)) {
    WriteLog(L"TEXTUREDICT", L"ERROR Creating texture: %hs", name.c_str());
    return nullptr;
  }
  madeTextures_.push_back(std::move(texture));
  return madeTextures_.back().get();
}

void TextureDictionary::Release(Texture* texture) {
  // Found by identity before anything is read from it: a stale pointer does no harm.
  for (auto* list : {&colourTextures_, &bumpMaps_, &madeTextures_}) {
    auto it = std::find_if(list->begin(), list->end(), [&](const auto& p) { return p.get() == texture; });
    if (it == list->end()) continue;
    // Erasing destroys the texture and invalidates the iterator, hence the return straight after.
    // A null pointer matches no entry and falls through all three lists.
    if ((*it)->DropRef() == 0) list->erase(it);
    return;
  }
}

// Destroys the textures whatever their reference counts, so pointers handed out earlier must not
// be used afterwards.
void TextureDictionary::Clear() {
  colourTextures_.clear();
  bumpMaps_.clear();
  madeTextures_.clear();
}
