// The one-frame primitives the engine creates for AddFilledRect, AddLine and the rest.
#pragma once

#include <array>
#include <vector>

#include "core/math.h"
#include "render/font.h"
#include "render/render_object.h"
#include "render/types.h"

class Frame;
class Sprite;

struct ScreenTextObject : RenderObject {
  int GetKind() const override { return KindScreenText; }
  bool IsTextured() const override { return true; }
  bool IsAlphaSorted() const override { return true; }
  // A plain pointer that this struct never releases, so the font must outlive the queued object.
  Font* font = nullptr;
  std::vector<PlacedGlyph> glyphs;
};

struct ScreenRectObject : RenderObject {  // filled (7) or outline (9)
  explicit ScreenRectObject(int kind) : kind_(kind) {}
  int GetKind() const override { return kind_; }
  // An alpha of exactly 1 counts as opaque and needs no sorting; 0.99 already does.
  bool IsAlphaSorted() const override { return colour.a < 1.0f; }
  Point2 topLeft, bottomRight;
  Colour colour;

 private:
  int kind_;
};

struct ScreenSpriteObject : RenderObject {
  int GetKind() const override { return KindScreenSprite; }
  bool IsTextured() const override { return true; }
  // Fixed at false, so calling SetBlended on a sprite does not change what this returns.
  bool IsBlended() const override { return false; }
  bool IsAlphaSorted() const override { return true; }
  Sprite* sprite = nullptr;
  Vector3 position;
  Colour colour;
};

// Keeps the base class's IsAlphaSorted, so an alpha below 1 does not get a box sorted, unlike a
// quad.
struct BoxObject : RenderObject {
  int GetKind() const override { return KindBox; }
  std::array<Vector3, 8> corners;  // 0-3 one face, 4-7 the opposite face
  Colour colour;
};

struct MarkerObject : RenderObject {
  int GetKind() const override { return KindMarker; }
  // View depth = distance from the frame to the camera.
  void UpdateViewDepth(Camera* camera) override;
  // Supplies the position for the view depth, where the base class would just store 0.
  Frame* frame = nullptr;
  Vector3 size;
  Colour colour;
};

struct CircleObject : RenderObject {
  int GetKind() const override { return KindCircle; }
  static constexpr int kPoints = 32;
  // Points 0 to 31 are 31 steps apart, and 31 x 0.2026834 is about 6.283185, a full turn. A
  // different kPoints needs a new step of 2 pi / (kPoints - 1).
  static constexpr float kStep = 0.2026834f;  // 2 pi / 31: the last point closes the loop
  Colour colour;
  Vector3 centre;
  std::array<Vector3, kPoints> points;
};

struct QuadObject : RenderObject {
  int GetKind() const override { return KindQuad; }
  bool IsAlphaSorted() const override { return colour.a < 1.0f; }
  std::array<Vector3, 4> corners;
  Colour colour;
};

struct LineObject : RenderObject {
  int GetKind() const override { return KindLine; }
  Vector3 p0, p1;
  // One colour per end, colour0 for p0 and colour1 for p1, so the two ends can differ.
  Colour colour0, colour1;
};
