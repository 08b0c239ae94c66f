/*
 * Paints a scene's cells, points, areas and placements over a picture that already holds the
 * background. DrawScenePreview takes world positions through View to picture coordinates and hands
 * these to Canvas, which changes the caller's pixels directly. View works in camera space first,
 * because what lies behind the camera must be cut away before the division by depth. Labels are
 * gathered while the shapes are drawn and painted at the end.
 */
#include "scene_preview.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

namespace {

// The 5 x 7 pixel letters of the X11 "5x7" font (public domain), ASCII 32 to 126; each
// row's five low bits, the highest one leftmost.
constexpr std::uint8_t kGlyphs[95][7] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // ' '
    {0x04, 0x04, 0x04, 0x04, 0x00, 0x04, 0x00},  // '!'
    {0x0A, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00},  // '"'
    {0x00, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x00},  // '#'
    {0x00, 0x0E, 0x14, 0x0E, 0x05, 0x0E, 0x00},  // '$'
    {0x10, 0x12, 0x04, 0x08, 0x12, 0x02, 0x00},  // '%'
    {0x00, 0x08, 0x14, 0x08, 0x14, 0x0A, 0x00},  // '&'
    {0x04, 0x04, 0x04, 0x00, 0x00, 0x00, 0x00},  // '''
    {0x04, 0x08, 0x08, 0x08, 0x08, 0x04, 0x00},  // '('
    {0x08, 0x04, 0x04, 0x04, 0x04, 0x08, 0x00},  // ')'
    {0x00, 0x0A, 0x04, 0x0E, 0x04, 0x0A, 0x00},  // '*'
    {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00},  // '+'
    {0x00, 0x00, 0x00, 0x00, 0x06, 0x04, 0x08},  // ','
    {0x00, 0x00, 0x00, 0x1E, 0x00, 0x00, 0x00},  // '-'
    {0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C, 0x00},  // '.'
    {0x00, 0x02, 0x04, 0x08, 0x10, 0x00, 0x00},  // '/'
    {0x04, 0x0A, 0x0A, 0x0A, 0x0A, 0x04, 0x00},  // '0'
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x0E, 0x00},  // '1'
    {0x0C, 0x12, 0x02, 0x04, 0x08, 0x1E, 0x00},  // '2'
    {0x1E, 0x02, 0x0C, 0x02, 0x12, 0x0C, 0x00},  // '3'
    {0x04, 0x0C, 0x14, 0x1E, 0x04, 0x04, 0x00},  // '4'
    {0x1E, 0x10, 0x1C, 0x02, 0x12, 0x0C, 0x00},  // '5'
    {0x0C, 0x10, 0x1C, 0x12, 0x12, 0x0C, 0x00},  // '6'
    {0x1E, 0x02, 0x04, 0x04, 0x08, 0x08, 0x00},  // '7'
    {0x0C, 0x12, 0x0C, 0x12, 0x12, 0x0C, 0x00},  // '8'
    {0x0C, 0x12, 0x12, 0x0E, 0x02, 0x0C, 0x00},  // '9'
    {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00},  // ':'
    {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x08, 0x10},  // ';'
    {0x00, 0x02, 0x04, 0x08, 0x04, 0x02, 0x00},  // '<'
    {0x00, 0x00, 0x1E, 0x00, 0x1E, 0x00, 0x00},  // '='
    {0x00, 0x08, 0x04, 0x02, 0x04, 0x08, 0x00},  // '>'
    {0x04, 0x0A, 0x02, 0x04, 0x00, 0x04, 0x00},  // '?'
    {0x0C, 0x12, 0x16, 0x16, 0x10, 0x0C, 0x00},  // '@'
    {0x0C, 0x12, 0x12, 0x1E, 0x12, 0x12, 0x00},  // 'A'
    {0x1C, 0x12, 0x1C, 0x12, 0x12, 0x1C, 0x00},  // 'B'
    {0x0C, 0x12, 0x10, 0x10, 0x12, 0x0C, 0x00},  // 'C'
    {0x1C, 0x12, 0x12, 0x12, 0x12, 0x1C, 0x00},  // 'D'
    {0x1E, 0x10, 0x1C, 0x10, 0x10, 0x1E, 0x00},  // 'E'
    {0x1E, 0x10, 0x1C, 0x10, 0x10, 0x10, 0x00},  // 'F'
    {0x0C, 0x12, 0x10, 0x16, 0x12, 0x0E, 0x00},  // 'G'
    {0x12, 0x12, 0x1E, 0x12, 0x12, 0x12, 0x00},  // 'H'
    {0x0E, 0x04, 0x04, 0x04, 0x04, 0x0E, 0x00},  // 'I'
    {0x02, 0x02, 0x02, 0x02, 0x12, 0x0C, 0x00},  // 'J'
    {0x12, 0x14, 0x18, 0x18, 0x14, 0x12, 0x00},  // 'K'
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x1E, 0x00},  // 'L'
    {0x12, 0x1E, 0x1E, 0x12, 0x12, 0x12, 0x00},  // 'M'
    {0x12, 0x1A, 0x1A, 0x16, 0x16, 0x12, 0x00},  // 'N'
    {0x0C, 0x12, 0x12, 0x12, 0x12, 0x0C, 0x00},  // 'O'
    {0x1C, 0x12, 0x12, 0x1C, 0x10, 0x10, 0x00},  // 'P'
    {0x0C, 0x12, 0x12, 0x12, 0x1A, 0x0C, 0x02},  // 'Q'
    {0x1C, 0x12, 0x12, 0x1C, 0x14, 0x12, 0x00},  // 'R'
    {0x0C, 0x12, 0x08, 0x04, 0x12, 0x0C, 0x00},  // 'S'
    {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x00},  // 'T'
    {0x12, 0x12, 0x12, 0x12, 0x12, 0x0C, 0x00},  // 'U'
    {0x12, 0x12, 0x12, 0x12, 0x0C, 0x0C, 0x00},  // 'V'
    {0x12, 0x12, 0x12, 0x1E, 0x1E, 0x12, 0x00},  // 'W'
    {0x12, 0x12, 0x0C, 0x0C, 0x12, 0x12, 0x00},  // 'X'
    {0x0A, 0x0A, 0x0A, 0x04, 0x04, 0x04, 0x00},  // 'Y'
    {0x1E, 0x02, 0x04, 0x08, 0x10, 0x1E, 0x00},  // 'Z'
    {0x0E, 0x08, 0x08, 0x08, 0x08, 0x0E, 0x00},  // '['
    {0x00, 0x10, 0x08, 0x04, 0x02, 0x00, 0x00},  // backslash
    {0x0E, 0x02, 0x02, 0x02, 0x02, 0x0E, 0x00},  // ']'
    {0x04, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00},  // '^'
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x1E, 0x00},  // '_'
    {0x08, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00},  // '`'
    {0x00, 0x00, 0x0E, 0x12, 0x16, 0x0A, 0x00},  // 'a'
    {0x10, 0x10, 0x1C, 0x12, 0x12, 0x1C, 0x00},  // 'b'
    {0x00, 0x00, 0x0C, 0x10, 0x10, 0x0C, 0x00},  // 'c'
    {0x02, 0x02, 0x0E, 0x12, 0x12, 0x0E, 0x00},  // 'd'
    {0x00, 0x00, 0x0C, 0x16, 0x18, 0x0C, 0x00},  // 'e'
    {0x04, 0x0A, 0x08, 0x1C, 0x08, 0x08, 0x00},  // 'f'
    {0x00, 0x00, 0x0E, 0x12, 0x0C, 0x10, 0x0E},  // 'g'
    {0x10, 0x10, 0x1C, 0x12, 0x12, 0x12, 0x00},  // 'h'
    {0x04, 0x00, 0x0C, 0x04, 0x04, 0x0E, 0x00},  // 'i'
    {0x02, 0x00, 0x02, 0x02, 0x02, 0x0A, 0x04},  // 'j'
    {0x10, 0x10, 0x14, 0x18, 0x14, 0x12, 0x00},  // 'k'
    {0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E, 0x00},  // 'l'
    {0x00, 0x00, 0x14, 0x1E, 0x12, 0x12, 0x00},  // 'm'
    {0x00, 0x00, 0x1C, 0x12, 0x12, 0x12, 0x00},  // 'n'
    {0x00, 0x00, 0x0C, 0x12, 0x12, 0x0C, 0x00},  // 'o'
    {0x00, 0x00, 0x1C, 0x12, 0x12, 0x1C, 0x10},  // 'p'
    {0x00, 0x00, 0x0E, 0x12, 0x12, 0x0E, 0x02},  // 'q'
    {0x00, 0x00, 0x1C, 0x12, 0x10, 0x10, 0x00},  // 'r'
    {0x00, 0x00, 0x0E, 0x18, 0x06, 0x1C, 0x00},  // 's'
    {0x08, 0x08, 0x1C, 0x08, 0x08, 0x06, 0x00},  // 't'
    {0x00, 0x00, 0x12, 0x12, 0x12, 0x0E, 0x00},  // 'u'
    {0x00, 0x00, 0x0A, 0x0A, 0x0A, 0x04, 0x00},  // 'v'
    {0x00, 0x00, 0x12, 0x12, 0x1E, 0x1E, 0x00},  // 'w'
    {0x00, 0x00, 0x12, 0x0C, 0x0C, 0x12, 0x00},  // 'x'
    {0x00, 0x00, 0x12, 0x12, 0x0A, 0x04, 0x08},  // 'y'
    {0x00, 0x00, 0x1E, 0x04, 0x08, 0x1E, 0x00},  // 'z'
    {0x02, 0x04, 0x0C, 0x04, 0x04, 0x02, 0x00},  // '{'
    {0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x00},  // '|'
    {0x08, 0x04, 0x06, 0x04, 0x04, 0x08, 0x00},  // '}'
    {0x0A, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00},  // '~'
};

struct Rgb {
  std::uint8_t r, g, b;
};

constexpr Rgb kWalkable{40, 220, 60}, kUnwalkable{230, 40, 40}, kPoint{255, 230, 0}, kArea{0, 220, 255},
    kPlacement{255, 0, 220}, kShadow{0, 0, 0};

// Draws into the caller's picture, held by reference, so the picture must outlive the canvas and
// its rgba must hold width x height x 4 bytes. All drawing ends in Blend, which drops pixels
// outside the picture, so shapes may hang over its edges.
class Canvas {
 public:
  explicit Canvas(PreviewPicture* p) : p_(*p) {}

  void Blend(int x, int y, Rgb c, float alpha) {
    if (x < 0 || y < 0 || x >= p_.width || y >= p_.height) return;
    std::uint8_t* px = &p_.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(p_.width) +
                                 static_cast<std::size_t>(x)) *
                                4];
    const auto mix = [alpha](std::uint8_t from, std::uint8_t to) {
      // Alpha 0 keeps the old value and 1 replaces it; at 0.3 a channel of 100 drawn over with 220
      // becomes 136.
      return static_cast<std::uint8_t>(std::lround(from + (to - from) * alpha));
    };
    px[0] = mix(px[0], c.r);
    px[1] = mix(px[1], c.g);
    px[2] = mix(px[2], c.b);
    // A pixel that was drawn on becomes opaque, whatever alpha the background had.
    px[3] = 255;
  }
  void Line(float x0, float y0, float x1, float y1, Rgb c) {
    // The longer axis sets the number of steps, so neighbouring samples lie at most one pixel
    // apart and the line has no gaps.
    const float length = std::max(std::fabs(x1 - x0), std::fabs(y1 - y0));
    if (!(length < 65536)) return;  // a point far off the picture: nothing of it shows
    // From (0, 0) to (3, 1) this is 4 steps and five samples. The added 1 keeps the division below
    // from being by zero when both ends coincide; such a line is a single dot.
    const int steps = static_cast<int>(length) + 1;
    for (int i = 0; i <= steps; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(steps);
      Blend(static_cast<int>(std::lround(x0 + (x1 - x0) * t)), static_cast<int>(std::lround(y0 + (y1 - y0) * t)),
            c, 1);
    }
  }
  void Box(int x0, int y0, int x1, int y1, Rgb c) {
    const float l = static_cast<float>(x0), t = static_cast<float>(y0), r = static_cast<float>(x1),
                b = static_cast<float>(y1);
    Line(l, t, r, t, c);
    Line(r, t, r, b, c);
    Line(r, b, l, b, c);
    Line(l, b, l, t, c);
  }
  // A polygon, by the even-odd rule at pixel centres.
  void Fill(const std::vector<std::pair<float, float>>& poly, Rgb c, float alpha) {
    // Each bound starts beyond the other's side, so an empty polygon keeps loY at 1e30 and is
    // dropped by the test below.
    float loY = 1e30f, hiY = -1e30f;
    for (const auto& [x, y] : poly) loY = std::min(loY, y), hiY = std::max(hiY, y);
    if (!(loY < 65536 && hiY > -65536)) return;
    const int y0 = std::max(0, static_cast<int>(std::floor(loY)));
    const int y1 = std::min(p_.height - 1, static_cast<int>(std::ceil(hiY)));
    std::vector<float> xs;
    for (int y = y0; y <= y1; ++y) {
      const float cy = static_cast<float>(y) + 0.5f;
      xs.clear();
      for (std::size_t i = 0; i < poly.size(); ++i) {
        const auto [ax, ay] = poly[i];
        const auto [bx, by] = poly[(i + 1) % poly.size()];
        // An edge counts when exactly one end is at or above the row's centre. A corner lying
        // exactly on that height is thus not counted twice where the outline passes through, and
        // level edges never count, so by - ay is not zero. The edge from (0, 0) to (10, 10)
        // crosses row 2, centre 2.5, at x 2.5.
        if ((ay <= cy) != (by <= cy)) xs.push_back(ax + (cy - ay) / (by - ay) * (bx - ax));
      }
      std::sort(xs.begin(), xs.end());
      // A closed outline crosses a row an even number of times; once sorted, the inside lies
      // between the first and second crossing, the third and fourth, and so on.
      for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
        // Pixel x has its centre at x + 0.5, so crossings at 2.5 and 6.2 cover pixels 2 to 5. The
        // clamps keep the loop below within the picture's width.
        const float from = std::max(0.0f, std::ceil(xs[i] - 0.5f));
        const float to = std::min(static_cast<float>(p_.width - 1), std::floor(xs[i + 1] - 0.5f));
        for (int x = static_cast<int>(from); x <= static_cast<int>(to); ++x) Blend(x, y, c, alpha);
      }
    }
  }
  // Text with a one-pixel dark outline, so that it reads on any picture.
  void Text(int x, int y, const std::string& text, Rgb c) {
    // The whole outline goes first and the letters second; in a single pass the dark surround of
    // one pixel would cover letter pixels already painted beside it.
    for (int pass = 0; pass < 2; ++pass) {
      int pen = x;
      for (char ch : text) {
        const unsigned code = static_cast<unsigned char>(ch);
        // Bytes outside ASCII 32 to 126 show as a question mark, one per byte, so a two-byte UTF-8
        // letter shows as two.
        const std::uint8_t* rows = kGlyphs[code >= 32 && code < 127 ? code - 32 : '?' - 32];
        for (int r = 0; r < 7; ++r) {
          for (int b = 0; b < 5; ++b) {
            // 0x10 is the leftmost of the five columns, and b = 4 tests the lowest bit.
            if (!(rows[r] & (0x10 >> b))) continue;
            if (pass == 1) {
              Blend(pen + b, y + r, c, 1);
              continue;
            }
            for (int dy = -1; dy <= 1; ++dy)
              for (int dx = -1; dx <= 1; ++dx) Blend(pen + b + dx, y + r + dy, kShadow, 1);
          }
        }
        // Five columns for the letter and one between letters.
        pen += 6;
      }
    }
  }

 private:
  PreviewPicture& p_;
};

// The camera as the game sets it up: turned about its axis from the default view along
// +z, at its position, with a vertical field of view over the picture.
class View {
 public:
  View(const SceneData::Camera& c, int width, int height) : width_(static_cast<float>(width)), height_(static_cast<float>(height)) {
    Matrix m;
    m.SetIdentity();
    // An axis of no length gives no direction to turn about, so the camera keeps the default view.
    if (c.axis.Length() > 0) m.Rotate(c.axis, c.angle, TransformMode::Set);
    position_ = c.position;
    // The rows of the rotation serve as the camera's axes in the world; normalised, they make the
    // dot products in ToCamera plain distances along each axis.
    right_ = m.GetRow(0).Normalized();
    up_ = m.GetRow(1).Normalized();
    forward_ = m.GetRow(2).Normalized();
    // The field of view is in degrees, and pi / 360 turns it into half the angle in radians: 90
    // degrees gives the tangent of 45, which is 1.
    tanV_ = std::tan(c.fieldOfView * 3.14159265f / 360.0f);
    // The horizontal extent follows from the picture's shape: at 640 x 480 it is 4/3 of the
    // vertical one. The height must not be zero.
    tanH_ = tanV_ * width_ / height_;
    // A floor above zero, so that a depth accepted by Project or cut by Polygon can be divided by.
    near_ = std::max(c.nearClip, 1e-3f);
  }
  Vector3 ToCamera(const Vector3& p) const {
    const Vector3 d = p - position_;
    // x runs to the right, y up, and z is the depth in front of the camera.
    return {Dot(d, right_), Dot(d, up_), Dot(d, forward_)};
  }
  std::pair<float, float> Screen(const Vector3& local) const {
    // Dividing by depth brings the visible range to -1 to 1, which is then stretched over the
    // picture; y is turned round because rows count downwards. The depth must be positive. With
    // tanH_ 1 and a width of 640, x 1 at depth 2 lands at 480.
    return {(local.x / (local.z * tanH_) + 1) * 0.5f * width_, (1 - local.y / (local.z * tanV_)) * 0.5f * height_};
  }
  std::optional<std::pair<float, float>> Project(const Vector3& p) const {
    const Vector3 local = ToCamera(p);
    // Only the near plane is tested; a point beside the picture still gets coordinates, and Canvas
    // drops what falls outside.
    if (!(local.z > near_)) return std::nullopt;
    return Screen(local);
  }
  // A polygon cut at the near plane, in picture coordinates.
  std::vector<std::pair<float, float>> Polygon(const std::vector<Vector3>& corners) const {
    std::vector<Vector3> local;
    for (const Vector3& p : corners) local.push_back(ToCamera(p));
    std::vector<std::pair<float, float>> out;
    // Walks the edges in order, keeping each corner in front of the plane and adding a point where
    // an edge passes through it. A triangle with one corner behind becomes a quadrilateral, and
    // one wholly behind becomes empty.
    for (std::size_t i = 0; i < local.size(); ++i) {
      const Vector3& a = local[i];
      const Vector3& b = local[(i + 1) % local.size()];
      if (a.z > near_) out.push_back(Screen(a));
      // The ends lie on different sides, so their depths differ and the division is sound. With
      // near_ 1 and depths 3 and -1 the factor is -2 / -4, the middle of the edge. Cutting after
      // projection would not work, since dividing by a negative depth mirrors the corner.
      if ((a.z > near_) != (b.z > near_)) out.push_back(Screen(a + (b - a) * ((near_ - a.z) / (b.z - a.z))));
    }
    return out;
  }

 private:
  float width_, height_;
  Vector3 position_, right_, up_, forward_;
  float tanV_ = 1, tanH_ = 1, near_ = 1;
};

// Path finding needs three corners that span an area in plan.
bool Unwalkable(const std::vector<Vector3>& corners) {
  float area = 0, size = 0;
  for (std::size_t k = 1; k < corners.size(); ++k) {
    size = std::max({size, std::fabs(corners[k].x - corners[0].x), std::fabs(corners[k].z - corners[0].z)});
    if (k + 1 < corners.size()) {
      const Vector3 a = corners[k] - corners[0], b = corners[k + 1] - corners[0];
      area += std::fabs(a.x * b.z - a.z * b.x);
    }
  }
  // At size 10 the doubled area must exceed 0.0001. The corner count is tested too, because fewer
  // than three span nothing.
  return corners.size() < 3 || !(area > 1e-6f * size * size);
}

std::pair<int, int> Pixel(const std::pair<float, float>& at) {
  return {static_cast<int>(std::lround(at.first)), static_cast<int>(std::lround(at.second))};
}

}  // namespace

// The camera index is used unchecked and must be below scene.cameras.size(); the picture's size
// must be set and its background filled in beforehand. What is drawn later covers what came
// before: each network's cells, then its points, then areas, placements and labels.
void DrawScenePreview(const SceneData& scene, std::size_t camera, PreviewPicture* picture) {
  Canvas canvas(picture);
  const View view(scene.cameras[camera], picture->width, picture->height);
  struct Label {
    int x, y;
    std::string text;
    Rgb colour;
  };
  std::vector<Label> labels;  // drawn last, above every line
  for (const SceneData::Network& n : scene.networks) {
    std::unordered_map<std::uint32_t, Vector3> at;
    // emplace keeps the first point of a repeated number, as SceneWarnings does.
    for (const SceneData::Point& p : n.points) at.emplace(p.number, p.position);
    for (const SceneData::Cell& c : n.cells) {
      std::vector<Vector3> corners;
      for (std::uint32_t k : c.corners) {
        const auto it = at.find(k);
        // A corner number with no point is left out and the cell is drawn from the rest; with
        // fewer than three left it turns red.
        if (it != at.end()) corners.push_back(it->second);
      }
      // Judged on the world positions before the cut at the near plane, so a cell has the same
      // colour from every camera.
      const Rgb colour = Unwalkable(corners) ? kUnwalkable : kWalkable;
      const auto poly = view.Polygon(corners);
      // An empty outline, such as that of a cell wholly behind the camera, has no edge to draw.
      if (poly.size() < 2) continue;
      // The weak fill lets the background show through; the edges follow at full strength so that
      // the fill does not tint them.
      canvas.Fill(poly, colour, 0.3f);
      for (std::size_t i = 0; i < poly.size(); ++i) {
        const auto& [ax, ay] = poly[i];
        const auto& [bx, by] = poly[(i + 1) % poly.size()];
        canvas.Line(ax, ay, bx, by, colour);
      }
    }
    for (const SceneData::Point& p : n.points) {
      const auto seen = view.Project(p.position);
      if (!seen) continue;
      const auto [x, y] = Pixel(*seen);
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) canvas.Blend(x + dx, y + dy, kPoint, 1);
      // The text covers rows y - 10 to y - 4 and so stays clear of the square, which reaches up to
      // y - 2.
      if (!p.name.empty()) labels.push_back({x + 4, y - 10, p.name, kPoint});
    }
  }
  for (const SceneData::Area& a : scene.areas) {
    // Compared as signed numbers, so an area with a negative camera is not drawn for any valid
    // index.
    if (a.camera != static_cast<std::int32_t>(camera)) continue;
    // Area bounds are fractions of the picture: 0.25 across a width of 640 is column 160.
    const int x0 = static_cast<int>(std::lround(a.lowX * static_cast<float>(picture->width)));
    const int y0 = static_cast<int>(std::lround(a.lowY * static_cast<float>(picture->height)));
    const int x1 = static_cast<int>(std::lround(a.highX * static_cast<float>(picture->width)));
    const int y1 = static_cast<int>(std::lround(a.highY * static_cast<float>(picture->height)));
    // The bounds may come in either order; sorting them keeps the label just inside the top left
    // corner.
    canvas.Box(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1), kArea);
    labels.push_back({std::min(x0, x1) + 3, std::min(y0, y1) + 3, a.name, kArea});
  }
  // A placement names its network and point by number. If neither is found, or the point is not in
  // front of the near plane, it leaves no mark and no label.
  for (const SceneData::Placement& pl : scene.placements) {
    for (const SceneData::Network& n : scene.networks) {
      if (n.number != pl.network) continue;
      for (const SceneData::Point& p : n.points) {
        if (p.number != pl.point) continue;
        const auto seen = view.Project(p.position);
        if (!seen) continue;
        const auto [x, y] = Pixel(*seen);
        // Two diagonals of 11 pixels, longer than the 5-pixel square of the point beneath, so both
        // marks can be seen.
        for (int d = -5; d <= 5; ++d) {
          canvas.Blend(x + d, y + d, kPlacement, 1);
          canvas.Blend(x + d, y - d, kPlacement, 1);
        }
        // Starts beyond the arm that ends at x + 5, and below the row of the point, so that it
        // does not run into the point's own name above.
        labels.push_back({x + 7, y + 2, pl.entity, kPlacement});
      }
    }
  }
  // In the order they were gathered, so where labels overlap the later one is on top.
  for (const Label& l : labels) canvas.Text(l.x, l.y, l.text, l.colour);
}
