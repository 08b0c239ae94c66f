// qmtool font: a bitmap font (version 2 ".fnt") and its page textures from a TrueType
// font. Pages go to <dir of out>/Textures/<base><i>.png, where the font loader looks.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_BDF_H
#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "command.h"
#include "core/binary_reader.h"
#include "render/font.h"
#include "render/image.h"
#include "render/texture.h"

namespace {

// Empty pixels kept at the page edges and between glyphs, so filtered sampling at a glyph's border
// does not pick up its neighbour.
constexpr int kPadding = 1;
constexpr int kMaxPageSize = 4096;

// The defaults hold for options not given; Parse checks the ranges after reading all arguments.
struct Options {
  std::string ttf, out;
  int size = 12;
  int pageSize = 256;
  std::string charset = "latin1";
  bool allowMissing = false;
};

// "U+0400-U+04FF, U+2026" for the codes, at most a few ranges.
std::string Ranges(const std::vector<unsigned>& codes) {
  // Codes must be ascending, since a run grows only while the next code is exactly one higher:
  // 0x400, 0x401, 0x402, 0x2026 gives "U+0400-U+0402, U+2026".
  std::string out;
  int shown = 0;
  for (std::size_t i = 0; i < codes.size();) {
    std::size_t j = i;
    while (j + 1 < codes.size() && codes[j + 1] == codes[j] + 1) ++j;
    // Six ranges are printed; a seventh is replaced by the dots.
    if (shown++ == 6) return out + ", ...";
    char text[32];
    if (j == i)
      std::snprintf(text, sizeof text, "U+%04X", codes[i]);
    else
      std::snprintf(text, sizeof text, "U+%04X-U+%04X", codes[i], codes[j]);
    out += (out.empty() ? "" : ", ") + std::string(text);
    i = j + 1;
  }
  return out;
}

// A character the font is asked for: its Unicode value and the code its glyph gets.
// The game's text is 8-bit and shown byte for byte, so a cp1252 font keeps the euro
// sign and the typographic marks at their cp1252 bytes (0x80-0x9F).
struct Wanted {
  // For the euro sign in a cp1252 font this is {0x20AC, 0x80}: the first finds the glyph, the
  // second is stored in the font file.
  unsigned unicode, code;
};

// The glyph of a Unicode character. X11 bitmap fonts in ISO 8859-2 to 16, KOI8 and the
// like have no Unicode map: their only map is their own 8-bit encoding, named by the
// font's charset registry and encoding, through which each character is looked up.
class GlyphLookup {
 public:
  // The converter is opened only when the font has no Unicode map and names a charset iconv knows.
  // In all other cases cd_ stays kNone and Index passes the Unicode value straight to FreeType.
  explicit GlyphLookup(FT_Face face) : face_(face) {
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) return;
    const char* encoding = nullptr;
    const char* registry = nullptr;
    if (FT_Get_BDF_Charset_ID(face, &encoding, &registry) || !encoding || !registry) return;
    std::string name = registry;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Brings the registry into the spelling used for iconv: "ISO8859" with encoding "2" becomes
    // "ISO-8859-2", while "KOI8" with "R" becomes "KOI8-R".
    if (name == "ISO8859") name = "ISO-8859";
    name += std::string("-") + encoding;
    // iconv_open takes the target first. The explicit little-endian source matches the bytes Index
    // builds, whatever the host's byte order.
    cd_ = iconv_open(name.c_str(), "UTF-32LE");
    if (cd_ == kNone) return;
    charset_ = name;
    // FreeType finds no glyph while no charmap is active, so the font's first one is activated.
    if (!face->charmap && face->num_charmaps > 0) FT_Set_Charmap(face, face->charmaps[0]);
  }
  ~GlyphLookup() {
    if (cd_ != kNone) iconv_close(cd_);
  }
  // A copy would close the same iconv descriptor a second time.
  GlyphLookup(const GlyphLookup&) = delete;
  GlyphLookup& operator=(const GlyphLookup&) = delete;

  // Empty when the font maps Unicode itself.
  const std::string& charset() const { return charset_; }

  // Returns 0, FreeType's index for a missing glyph, also when the character does not exist in the
  // font's charset. With ISO-8859-2, U+0141 goes in as 41 01 00 00 and comes out as the single
  // byte 0xA3, which is then looked up.
  FT_UInt Index(unsigned unicode) {
    if (cd_ == kNone) return FT_Get_Char_Index(face_, unicode);
    const unsigned char in[4] = {static_cast<unsigned char>(unicode), static_cast<unsigned char>(unicode >> 8),
                                 static_cast<unsigned char>(unicode >> 16), static_cast<unsigned char>(unicode >> 24)};
    char out[8];
    char* src = const_cast<char*>(reinterpret_cast<const char*>(in));
    char* dst = out;
    std::size_t left = sizeof in, room = sizeof out;
    // Resets the conversion state, so a failed character cannot affect the next one.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd_, &src, &left, &dst, &room) == static_cast<std::size_t>(-1) || dst - out != 1) return 0;
    // Without the unsigned cast, a byte such as 0xA3 could sign-extend into a huge character code.
    return FT_Get_Char_Index(face_, static_cast<unsigned char>(out[0]));
  }

 private:
  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
  FT_Face face_;
  iconv_t cd_ = kNone;
  std::string charset_;
};

// ASCII gives 95 characters, latin1 adds 96 for 191, and cp1252 adds 27 more for 218. Parse has
// already limited the name to the known three.
std::vector<Wanted> Charset(const std::string& name) {
  std::vector<Wanted> codes;
  for (unsigned c = 32; c < 127; ++c) codes.push_back({c, c});
  if (name == "latin1" || name == "cp1252") {
    for (unsigned c = 160; c < 256; ++c) codes.push_back({c, c});
  }
  if (name == "cp1252") {
    // Entry i belongs to byte 0x80 + i, so 0x2026 at index 5 gets code 0x85. Zero marks a byte
    // without a character, which is skipped.
    static const unsigned kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                       0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    for (unsigned i = 0; i < 32; ++i) {
      if (kHigh[i]) codes.push_back({kHigh[i], 0x80 + i});
    }
  }
  return codes;
}

bool Parse(const std::vector<std::string>& args, Options* o) {
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Advances the loop's own index, so the value is not read again as an argument. Text that is
    // no number becomes 0, which the range check at the end rejects.
    auto value = [&](int* out) {
      if (i + 1 >= args.size()) return false;
      *out = std::atoi(args[++i].c_str());
      return true;
    };
    if (a == "--size") {
      if (!value(&o->size)) return false;
    } else if (a == "--page") {
      if (!value(&o->pageSize)) return false;
    } else if (a == "--allow-missing") {
      o->allowMissing = true;
    } else if (a == "--charset") {
      if (i + 1 >= args.size()) return false;
      o->charset = args[++i];
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2) return false;
  o->ttf = positional[0];
  o->out = positional[1];
  return o->size > 0 && o->size <= 256 && o->pageSize >= 16 && o->pageSize <= kMaxPageSize &&
         (o->charset == "ascii" || o->charset == "latin1" || o->charset == "cp1252");
}

// All glyphs are rendered and packed in memory first, and the font is encoded and read back before
// the disk is touched. Returns 2 for wrong usage and 1 for any later failure.
int RunFont(const std::vector<std::string>& args) {
  Options opt;
  if (!Parse(args, &opt)) {
    std::fprintf(
        stderr,
        "usage: qmtool font <font.ttf> <out.fnt> [--size PX] [--page PX] [--charset ascii|latin1|cp1252]\n"
        "       [--allow-missing]\n");
    return 2;
  }
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library)) return 1;
  if (FT_New_Face(library, opt.ttf.c_str(), 0, &face)) {
    std::fprintf(stderr, "qmtool font: cannot open %s\n", opt.ttf.c_str());
    FT_Done_FreeType(library);
    return 1;
  }
  // A bitmap-only font has fixed strikes and no outlines to scale: take the nearest.
  bool sized = FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(opt.size)) == 0;
  if (!sized && face->num_fixed_sizes > 0) {
    int best = 0;
    // The strict comparison keeps the earlier strike on a tie: for size 12 with strikes 10 and 14,
    // in that order, 10 wins.
    for (int i = 1; i < face->num_fixed_sizes; ++i) {
      if (std::abs(face->available_sizes[i].height - opt.size) <
          std::abs(face->available_sizes[best].height - opt.size))
        best = i;
    }
    sized = FT_Select_Size(face, best) == 0;
    if (sized && face->available_sizes[best].height != opt.size)
      std::fprintf(stderr, "qmtool font: warning: %s has no %d px size, using %d px\n", opt.ttf.c_str(),
                   opt.size, face->available_sizes[best].height);
  }
  if (!sized) {
    std::fprintf(stderr, "qmtool font: cannot open %s at %d px\n", opt.ttf.c_str(), opt.size);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return 1;
  }
  const int page = opt.pageSize;
  FontFileData data;
  data.version = 2;
  data.textureWidth = data.textureHeight = page;
  // FreeType metrics count 64ths of a pixel, so 896 >> 6 is 14 pixels.
  data.lineHeight = static_cast<int>(face->size->metrics.height >> 6);
  data.charWidth = static_cast<int>(face->size->metrics.max_advance >> 6);
  std::vector<std::vector<std::uint8_t>> pages;
  // Glyphs are packed in rows: the pen marks the next free top-left corner, and shelf holds the
  // tallest glyph of the current row.
  int penX = kPadding, penY = kPadding, shelf = 0;
  // Adds to the pixel pages and the glyph lists together, so one index means the same page in
  // both. Pixels start as transparent white, and glyphs later write only alpha.
  auto newPage = [&] {
    pages.emplace_back(static_cast<std::size_t>(page) * page * 4, 0);
    for (std::size_t i = 0; i < pages.back().size(); i += 4)
      pages.back()[i] = pages.back()[i + 1] = pages.back()[i + 2] = 255;
    data.pages.emplace_back();
    penX = penY = kPadding;
    shelf = 0;
  };
  newPage();
  std::vector<unsigned> missing;
  const std::vector<Wanted> wanted = Charset(opt.charset);
  // Glyphs come as 1-bit, 2-bit, 4-bit, 8-bit grey or colour rows, padded and
  // possibly bottom-up: converted to one coverage byte a pixel first.
  FT_Bitmap bm;
  FT_Bitmap_Init(&bm);
  // Releases the bitmap and face before the library they belong to. It must run only once, and
  // nothing may use the face afterwards; the lookup's destructor closes only its iconv descriptor.
  auto finish = [&](int status) {
    FT_Bitmap_Done(library, &bm);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return status;
  };
  GlyphLookup lookup(face);
  for (const auto& [unicode, code] : wanted) {
    FT_UInt index = lookup.Index(unicode);
    // Index 0 means a missing glyph, except for the space, which is let through so that code 32
    // still gets an entry. The order matters: the bitmap is converted only after the glyph has
    // loaded and rendered.
    if ((index == 0 && unicode != 32) || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_COLOR) ||
        FT_Bitmap_Convert(library, &face->glyph->bitmap, &bm, 1)) {
      missing.push_back(unicode);
      continue;
    }
    // Coverage runs from 0 to levels - 1 and is stretched to 0-255 below: with 2 levels, 1 becomes
    // 255; with 4 levels, 2 becomes 170.
    int levels = face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? 2 : bm.num_grays;
    // Keeps the later division by levels - 1 from dividing by zero.
    if (levels < 2) levels = 256;
    int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
    // Once this passes, the glyph is sure to fit an empty page, so the copy loop stays inside the
    // page even after newPage.
    if (w + 2 * kPadding > page || h + 2 * kPadding > page) {
      std::fprintf(stderr, "qmtool font: glyph %u does not fit a %d px page\n", code, page);
      return finish(1);
    }
    // On a 256 px page, a glyph 8 wide at penX 250 would end at 259 with padding, so it starts a
    // new row. With penY 1 and a shelf of 14, that row begins at 16.
    if (penX + w + kPadding > page) {
      penX = kPadding;
      penY += shelf + kPadding;
      shelf = 0;
    }
    // Tested after the row change, which may have moved the pen past the bottom.
    if (penY + h + kPadding > page) newPage();
    // Taken only after newPage, since growing the vector can move its elements and leave an
    // earlier reference dangling.
    std::vector<std::uint8_t>& pixels = pages.back();
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int coverage = bm.buffer[static_cast<std::size_t>(y) * static_cast<std::size_t>(bm.pitch) + x];
        pixels[(static_cast<std::size_t>(penY + y) * page + static_cast<std::size_t>(penX + x)) * 4 + 3] =
            static_cast<std::uint8_t>(std::min(255, coverage * 255 / (levels - 1)));
      }
    }
    // The right and bottom edges are exclusive: a glyph 5 wide at x 10 is stored as 10 to 15. The
    // offsets run from the pen position to the bitmap's left edge and from the baseline up to its
    // top.
    FontFileGlyph g;
    g.code = static_cast<std::uint16_t>(code);
    g.x0 = penX;
    g.y0 = penY;
    g.x1 = penX + w;
    g.y1 = penY + h;
    g.offsetX = face->glyph->bitmap_left;
    g.offsetY = face->glyph->bitmap_top;
    g.advance = static_cast<int>(face->glyph->advance.x >> 6);
    data.pages.back().push_back(g);
    penX += w + kPadding;
    shelf = std::max(shelf, h);
  }
  finish(0);
  if (!missing.empty()) {
    // Ranges needs ascending codes, and the cp1252 marks are requested after the Latin-1 letters
    // and in byte order, not Unicode order.
    std::sort(missing.begin(), missing.end());
    std::fprintf(stderr, "qmtool font: %zu of %zu characters missing from %s: %s\n", missing.size(),
                 wanted.size(), opt.ttf.c_str(), Ranges(missing).c_str());
    // Missing characters normally only cause a warning. A missing capital A-Z stops the build,
    // before any file is written, unless --allow-missing is given.
    const bool noLatin =
        std::any_of(missing.begin(), missing.end(), [](unsigned c) { return c >= 'A' && c <= 'Z'; });
    if (noLatin && !opt.allowMissing) {
      std::fprintf(stderr, "qmtool font: the font lacks letters of A-Z (--allow-missing builds it anyway)\n");
      return 1;
    }
  }

  std::vector<std::uint8_t> bytes = WriteFontFile(data);
  // Read back with the runtime's own reader before anything is written.
  Font check;
  check.SetPath(opt.out);
  if (!check.LoadFromMemory(bytes, false)) {
    std::fprintf(stderr, "qmtool font: the written font does not read back\n");
    return 1;
  }
  namespace fs = std::filesystem;
  fs::path out(opt.out);
  fs::path textures = out.parent_path() / "Textures";
  std::error_code ec;
  // The error code overload does not throw; a directory that could not be made shows up as a
  // failed page save below.
  fs::create_directories(textures, ec);
  BinaryWriter writer;
  writer.Raw(std::span<const std::uint8_t>(bytes));
  if (!writer.SaveTo(opt.out)) {
    std::fprintf(stderr, "qmtool font: cannot write %s\n", opt.out.c_str());
    return 1;
  }
  std::string base = TextureBaseName(opt.out, 254);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    // The number is the page's index in the font data, so both must keep the same order: base
    // "menu" and page 0 give Textures/menu0.png.
    fs::path pagePath = textures / (base + std::to_string(i) + ".png");
    if (!SavePngRgba(pagePath.string(), page, page, pages[i].data())) {
      std::fprintf(stderr, "qmtool font: cannot write %s\n", pagePath.string().c_str());
      return 1;
    }
  }
  // The glyph count comes from the font as read back, not from the data that was packed.
  std::printf("%s: %zu glyphs on %zu page(s), line height %d\n", opt.out.c_str(), check.glyphCount(),
              pages.size(), data.lineHeight);
  return 0;
}

const bool registered = RegisterCommand(
    {"font", "<font.ttf> <out.fnt> [--size PX] [--page PX] [--charset ascii|latin1|cp1252]: bitmap font",
     &RunFont});

}  // namespace
