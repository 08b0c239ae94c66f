// Draws the demo's interface sprites and its credits picture:
//   draw_gfx <font.ttf> <out folder>
// Cursor05.png (the plain pointer), Cursor01..04.png (the use, talk, walk and look
// cursors of the in-game interface), TextUp.png and TextDown.png (the choice list's
// arrows), Left.png and Right.png (the inventory bar's), Item.png (an item without an
// icon of its own), exclamation.png (the quit box's icon) and Credits.png (its prompt
// comes from the project's texts, in the player's language).
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <png.h>

namespace {

struct Canvas {
  int width, height;
  std::vector<std::uint8_t> rgba;
  Canvas(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w) * h * 4, 0) {}
  // Source-over blend of one pixel.
  void Blend(int x, int y, float r, float g, float b, float a) {
    if (x < 0 || y < 0 || x >= width || y >= height || a <= 0) return;
    std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    const float da = p[3] / 255.0f;
    const float oa = a + da * (1 - a);
    auto mix = [&](std::uint8_t d, float s) {
      return static_cast<std::uint8_t>(
          std::lround(oa > 0 ? (s * a + d / 255.0f * da * (1 - a)) / oa * 255 : 0));
    };
    p[0] = mix(p[0], r);
    p[1] = mix(p[1], g);
    p[2] = mix(p[2], b);
    p[3] = static_cast<std::uint8_t>(std::lround(oa * 255));
  }
  bool Save(const std::string& path) const {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
  }
};

// Coverage of a triangle, 4 x 4 samples a pixel, so the edges are smooth.
void FillTriangle(Canvas& c, float x0, float y0, float x1, float y1, float x2, float y2, float r, float g,
                  float b, float a = 1) {
  auto edge = [](float ax, float ay, float bx, float by, float px, float py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
  };
  const float area = edge(x0, y0, x1, y1, x2, y2);
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      int inside = 0;
      for (int s = 0; s < 16; ++s) {
        const float px = x + (s % 4 + 0.5f) / 4, py = y + (s / 4 + 0.5f) / 4;
        const float w0 = edge(x1, y1, x2, y2, px, py), w1 = edge(x2, y2, x0, y0, px, py),
                    w2 = edge(x0, y0, x1, y1, px, py);
        if (area > 0 ? (w0 >= 0 && w1 >= 0 && w2 >= 0) : (w0 <= 0 && w1 <= 0 && w2 <= 0)) ++inside;
      }
      c.Blend(x, y, r, g, b, a * inside / 16.0f);
    }
  }
}

// A triangle with a dark rim: drawn once grown by the rim, then the face.
void OutlinedTriangle(Canvas& c, float x0, float y0, float x1, float y1, float x2, float y2, float rim,
                      float r, float g, float b) {
  const float cx = (x0 + x1 + x2) / 3, cy = (y0 + y1 + y2) / 3;
  auto grow = [&](float& x, float& y, float by) {
    const float dx = x - cx, dy = y - cy, len = std::sqrt(dx * dx + dy * dy);
    x += dx / len * by;
    y += dy / len * by;
  };
  float ox0 = x0, oy0 = y0, ox1 = x1, oy1 = y1, ox2 = x2, oy2 = y2;
  grow(ox0, oy0, rim), grow(ox1, oy1, rim), grow(ox2, oy2, rim);
  FillTriangle(c, ox0, oy0, ox1, oy1, ox2, oy2, 0.1f, 0.07f, 0.05f);
  FillTriangle(c, x0, y0, x1, y1, x2, y2, r, g, b);
}

// A ring (or a disc when inner is 0), 4 x 4 samples a pixel.
void FillRing(Canvas& c, float cx, float cy, float outer, float inner, float r, float g, float b,
              float a = 1) {
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      int inside = 0;
      for (int s = 0; s < 16; ++s) {
        const float d = std::hypot(x + (s % 4 + 0.5f) / 4 - cx, y + (s / 4 + 0.5f) / 4 - cy);
        if (d <= outer && d >= inner) ++inside;
      }
      c.Blend(x, y, r, g, b, a * inside / 16.0f);
    }
  }
}

void FillBox(Canvas& c, float left, float top, float right, float bottom, float r, float g, float b,
             float a = 1) {
  FillTriangle(c, left, top, right, top, right, bottom, r, g, b, a);
  FillTriangle(c, left, top, right, bottom, left, bottom, r, g, b, a);
}

struct Text {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  bool Open(const char* path) { return !FT_Init_FreeType(&library) && !FT_New_Face(library, path, 0, &face); }
  ~Text() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
  int Width(const std::string& text, int size) {
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
    int w = 0;
    for (unsigned char ch : text) {
      if (!FT_Load_Char(face, ch, FT_LOAD_DEFAULT)) w += static_cast<int>(face->glyph->advance.x >> 6);
    }
    return w;
  }
  // Baseline at y, centred on x.
  void Draw(Canvas& c, const std::string& text, int size, int x, int y, float r, float g, float b) {
    int pen = x - Width(text, size) / 2;
    for (unsigned char ch : text) {
      if (FT_Load_Char(face, ch, FT_LOAD_RENDER)) continue;
      const FT_Bitmap& bm = face->glyph->bitmap;
      for (unsigned row = 0; row < bm.rows; ++row) {
        for (unsigned col = 0; col < bm.width; ++col) {
          const float a = bm.buffer[row * static_cast<unsigned>(bm.pitch) + col] / 255.0f;
          const int px = pen + face->glyph->bitmap_left + static_cast<int>(col);
          const int py = y - face->glyph->bitmap_top + static_cast<int>(row);
          c.Blend(px + 1, py + 1, 0, 0, 0, a * 0.6f);
          c.Blend(px, py, r, g, b, a);
        }
      }
      pen += static_cast<int>(face->glyph->advance.x >> 6);
    }
  }
};

// A thick line with round ends: a capsule, 4 x 4 samples a pixel.
void FillLine(Canvas& c, float x0, float y0, float x1, float y1, float width, float r, float g, float b) {
  const float dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      int inside = 0;
      for (int s = 0; s < 16; ++s) {
        const float px = x + (s % 4 + 0.5f) / 4 - x0, py = y + (s / 4 + 0.5f) / 4 - y0;
        const float t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0f, 1.0f) : 0;
        if (std::hypot(px - t * dx, py - t * dy) <= width / 2) ++inside;
      }
      c.Blend(x, y, r, g, b, inside / 16.0f);
    }
  }
}

// A dark halo round everything drawn so far, radius pixels wide, laid beneath it: a
// cursor stays visible over pale ground, sky and clothes alike.
void Halo(Canvas& c, float radius) {
  const Canvas face = c;
  const int reach = static_cast<int>(std::ceil(radius));
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      float cover = 0;
      for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
          const int sx = x + dx, sy = y + dy;
          if (sx < 0 || sy < 0 || sx >= c.width || sy >= c.height) continue;
          const float fade = std::clamp(radius + 0.5f - std::hypot(static_cast<float>(dx), static_cast<float>(dy)),
                                        0.0f, 1.0f);
          cover = std::max(cover, face.rgba[(static_cast<std::size_t>(sy) * c.width + sx) * 4 + 3] / 255.0f * fade);
        }
      }
      std::uint8_t* p = &c.rgba[(static_cast<std::size_t>(y) * c.width + x) * 4];
      p[0] = p[1] = p[2] = p[3] = 0;
      c.Blend(x, y, 0.05f, 0.04f, 0.03f, cover * 0.9f);
      const std::uint8_t* f = &face.rgba[(static_cast<std::size_t>(y) * c.width + x) * 4];
      c.Blend(x, y, f[0] / 255.0f, f[1] / 255.0f, f[2] / 255.0f, f[3] / 255.0f);
    }
  }
}

// The rim every icon gets: a line drawn dark and wide, then in its colour.
void RimmedLine(Canvas& c, float x0, float y0, float x1, float y1, float width, float r, float g, float b) {
  FillLine(c, x0, y0, x1, y1, width + 3, 0.1f, 0.07f, 0.05f);
  FillLine(c, x0, y0, x1, y1, width, r, g, b);
}

// The barn key: a ring bow, a shaft and two bits, in old brass.
Canvas KeyIcon() {
  Canvas c(48, 48);
  FillRing(c, 14, 16, 10.5f, 4, 0.1f, 0.07f, 0.05f);
  FillRing(c, 14, 16, 9, 5.5f, 0.85f, 0.68f, 0.25f);
  RimmedLine(c, 21, 23, 40, 40, 4.5f, 0.85f, 0.68f, 0.25f);
  RimmedLine(c, 33, 33, 28, 38, 4, 0.85f, 0.68f, 0.25f);
  RimmedLine(c, 38, 38, 33, 43, 4, 0.85f, 0.68f, 0.25f);
  return c;
}

// The oil lamp: a dark iron frame round a warm glass, a handle on top.
Canvas LampIcon() {
  Canvas c(48, 48);
  FillRing(c, 24, 9, 6, 3, 0.1f, 0.07f, 0.05f);
  FillRing(c, 24, 9, 5, 4, 0.35f, 0.35f, 0.38f);
  FillBox(c, 13, 13, 35, 17, 0.1f, 0.07f, 0.05f);
  FillBox(c, 14, 14, 34, 16, 0.35f, 0.35f, 0.38f);
  FillBox(c, 14, 17, 34, 38, 0.1f, 0.07f, 0.05f);
  FillBox(c, 16, 18, 32, 37, 1, 0.85f, 0.45f);
  FillRing(c, 24, 29, 4, 0, 1, 0.97f, 0.8f);
  FillBox(c, 12, 38, 36, 43, 0.1f, 0.07f, 0.05f);
  FillBox(c, 13, 39, 35, 42, 0.35f, 0.35f, 0.38f);
  return c;
}

// A coil of rope: three rings and an end hanging down, in hemp.
Canvas RopeIcon() {
  Canvas c(48, 48);
  for (float inner : {4.0f, 9.0f, 14.0f}) {
    FillRing(c, 22, 22, inner + 5.5f, inner - 1, 0.1f, 0.07f, 0.05f);
    FillRing(c, 22, 22, inner + 4, inner + 0.5f, 0.8f, 0.67f, 0.42f);
  }
  RimmedLine(c, 6, 24, 9, 37, 4, 0.8f, 0.67f, 0.42f);
  RimmedLine(c, 9, 37, 5, 45, 4, 0.8f, 0.67f, 0.42f);
  return c;
}

// The wooden bucket: staves narrowing to the bottom, two iron hoops, a handle.
Canvas BucketIcon() {
  Canvas c(48, 48);
  auto trapezoid = [&](float grow, float r, float g, float b) {
    const float l0 = 9 - grow, r0 = 39 + grow, l1 = 14 - grow, r1 = 34 + grow, top = 16 - grow,
                bottom = 43 + grow;
    FillTriangle(c, l0, top, r0, top, r1, bottom, r, g, b);
    FillTriangle(c, l0, top, r1, bottom, l1, bottom, r, g, b);
  };
  FillRing(c, 24, 17, 15, 12, 0.1f, 0.07f, 0.05f);
  FillRing(c, 24, 17, 14, 13, 0.35f, 0.35f, 0.38f);
  trapezoid(1.5f, 0.1f, 0.07f, 0.05f);
  trapezoid(0, 0.6f, 0.4f, 0.2f);
  for (float x : {19.0f, 24.0f, 29.0f}) FillLine(c, x, 18, 24 + (x - 24) * 0.8f, 41, 1, 0.4f, 0.26f, 0.12f);
  FillBox(c, 10, 21, 38, 24, 0.3f, 0.3f, 0.32f);
  FillBox(c, 13, 35, 35, 38, 0.3f, 0.3f, 0.32f);
  return c;
}

Canvas Credits(Text& text) {
  Canvas c(640, 480);
  // Evening sky over a dark field, a low sun.
  for (int y = 0; y < c.height; ++y) {
    const float t = static_cast<float>(y) / c.height;
    for (int x = 0; x < c.width; ++x) {
      const bool field = y > 360 + static_cast<int>(10 * std::sin(x * 0.012f));
      if (field) {
        c.Blend(x, y, 0.16f - 0.05f * t, 0.24f - 0.08f * t, 0.1f, 1);
      } else {
        c.Blend(x, y, 0.35f + 0.6f * t, 0.4f + 0.35f * t, 0.65f - 0.35f * t, 1);
      }
    }
  }
  for (int y = 300; y < 380; ++y) {
    for (int x = 420; x < 540; ++x) {
      const float d = std::hypot(x - 480.0f, y - 350.0f);
      if (y <= 360 + static_cast<int>(10 * std::sin(x * 0.012f)))
        c.Blend(x, y, 1, 0.85f, 0.5f, std::clamp(34 - d, 0.0f, 1.0f));
    }
  }
  text.Draw(c, "Quenmoor Demo", 40, 320, 90, 1, 0.95f, 0.75f);
  const char* lines[] = {"Water for the Farmer's Horses",
                         "",
                         "Engine, story, scenes and sounds:",
                         "the Quenmoor developers",
                         "Characters: the OpenClonk Clonk (ISC licence)",
                         "Lettering: DejaVu fonts"};
  int y = 150;
  for (const char* line : lines) {
    if (*line) text.Draw(c, line, 20, 320, y, 1, 1, 1);
    y += 28;
  }
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: draw_gfx <font.ttf> <out folder>\n");
    return 2;
  }
  Text text;
  if (!text.Open(argv[1])) {
    std::fprintf(stderr, "cannot open font %s\n", argv[1]);
    return 1;
  }
  const std::string out = std::string(argv[2]) + "/";

  Canvas cursor(32, 32);  // drawn centred on the mouse: the tip sits in the middle
  OutlinedTriangle(cursor, 16, 16, 16, 30, 27, 25, 1.5f, 1, 0.92f, 0.6f);
  Canvas up(24, 24), down(24, 24);
  OutlinedTriangle(up, 12, 4, 21, 19, 3, 19, 1.5f, 1, 1, 1);
  OutlinedTriangle(down, 3, 5, 21, 5, 12, 20, 1.5f, 1, 1, 1);
  Canvas warning(48, 48);
  OutlinedTriangle(warning, 24, 4, 45, 43, 3, 43, 2, 1, 0.8f, 0.15f);
  text.Draw(warning, "!", 28, 24, 40, 0.15f, 0.1f, 0.05f);

  // Use: a hand-like pointer with a gold cuff; talk: a speech bubble; walk: an arrow up
  // the screen; look: a magnifying glass. All centred, 32 x 32.
  Canvas use(32, 32), talk(32, 32), walk(32, 32), look(32, 32);
  OutlinedTriangle(use, 16, 4, 26, 22, 6, 22, 1.5f, 0.95f, 0.8f, 0.65f);
  FillBox(use, 12, 21, 20, 28, 0.85f, 0.65f, 0.2f);
  FillRing(talk, 16, 14, 12, 0, 0.1f, 0.07f, 0.05f);
  FillRing(talk, 16, 14, 10.5f, 0, 1, 1, 1);
  OutlinedTriangle(talk, 10, 21, 16, 23, 7, 30, 1, 1, 1, 1);
  for (float x : {11.0f, 16.0f, 21.0f}) FillRing(talk, x, 14, 1.6f, 0, 0.2f, 0.2f, 0.2f);
  OutlinedTriangle(walk, 16, 3, 28, 17, 4, 17, 1.5f, 0.6f, 1, 0.6f);
  FillBox(walk, 11, 16, 21, 29, 0.1f, 0.07f, 0.05f);
  FillBox(walk, 12.5f, 16, 19.5f, 27.5f, 0.6f, 1, 0.6f);
  FillRing(look, 13, 13, 10, 6.5f, 0.1f, 0.07f, 0.05f);
  FillRing(look, 13, 13, 9, 7.5f, 0.7f, 0.85f, 1);
  FillRing(look, 13, 13, 7.5f, 0, 0.7f, 0.85f, 1, 0.35f);
  OutlinedTriangle(look, 19, 21, 22, 18, 29, 29, 1.2f, 0.55f, 0.35f, 0.2f);
  for (Canvas* c : {&cursor, &use, &talk, &walk, &look}) Halo(*c, 2);
  Canvas left(24, 24), right(24, 24);
  OutlinedTriangle(left, 4, 12, 19, 3, 19, 21, 1.5f, 1, 1, 1);
  OutlinedTriangle(right, 20, 12, 5, 21, 5, 3, 1.5f, 1, 1, 1);
  // A small wooden chest.
  Canvas item(48, 48);
  FillBox(item, 5, 14, 43, 42, 0.1f, 0.07f, 0.05f);
  FillBox(item, 7, 16, 41, 40, 0.6f, 0.38f, 0.18f);
  FillBox(item, 7, 24, 41, 26, 0.35f, 0.22f, 0.1f);
  FillBox(item, 21, 22, 27, 30, 0.9f, 0.75f, 0.3f);

  const bool ok = cursor.Save(out + "Cursor05.png") && use.Save(out + "Cursor01.png") &&
                  talk.Save(out + "Cursor02.png") && walk.Save(out + "Cursor03.png") &&
                  look.Save(out + "Cursor04.png") && left.Save(out + "Left.png") &&
                  right.Save(out + "Right.png") && item.Save(out + "Item.png") &&
                  up.Save(out + "TextUp.png") && down.Save(out + "TextDown.png") &&
                  warning.Save(out + "exclamation.png") && Credits(text).Save(out + "Credits.png");
  std::error_code ec;
  std::filesystem::create_directories(out + "Icons", ec);
  const bool icons = KeyIcon().Save(out + "Icons/Key.png") && LampIcon().Save(out + "Icons/Lamp.png") &&
                     RopeIcon().Save(out + "Icons/Rope.png") && BucketIcon().Save(out + "Icons/Bucket.png");
  if (!ok || !icons) std::fprintf(stderr, "cannot write into %s\n", argv[2]);
  return ok && icons ? 0 : 1;
}
