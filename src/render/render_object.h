// Everything queued for a frame implements RenderObject; its kind decides the queue
// (Engine::Submit) and its flags the pass it is drawn in.
#pragma once

class Camera;

enum RenderKind {
  KindNone = 0,
  KindImage = 1,
  KindModelNode = 2,
  KindVertexBuffer = 3,
  KindQuad = 4,
  KindScreenSprite = 5,
  KindScreenText = 6,
  KindScreenFilledRect = 7,
  KindLine = 8,
  KindScreenRect = 9,
  KindBox = 10,
  KindCircle = 11,
  KindMarker = 12,
  KindCustom = 13,
  KindGlowPool = 14,
};

inline bool IsScreenKind(int kind) {
  return kind == KindScreenSprite || kind == KindScreenText || kind == KindScreenFilledRect ||
         kind == KindScreenRect;
}
inline bool IsVertexBufferKind(int kind) {
  return kind == KindVertexBuffer || kind == KindLine || kind == KindBox || kind == KindCircle ||
         kind == KindMarker;
}

// Kind 2 objects are RenderModelNode (model_node.h), kinds 13 and 14 are
// CustomRenderObject: the engine relies on it when it draws them.
class RenderObject {
 public:
  virtual ~RenderObject() = default;
  virtual int GetKind() const { return KindNone; }
  // False: the engine binds no texture before drawing it.
  virtual bool IsTextured() const { return false; }
  virtual bool IsBlended() const { return blended_; }
  virtual void SetBlended(bool flag) { blended_ = flag; }
  virtual bool IsAlphaSorted() const { return false; }
  virtual float GetViewDepth() const { return viewDepth_; }
  virtual int GetOrder() const { return order_; }
  virtual void UpdateViewDepth(Camera* /*camera*/) { viewDepth_ = 0; }

  void SetOrder(int order) { order_ = order; }
  void SetViewDepth(float depth) { viewDepth_ = depth; }

 protected:
  float viewDepth_ = 0;
  int order_ = 0;
  bool blended_ = false;
};

// Objects that draw themselves: kind 13 (video quads and the like) and kind 14 (glow).
class CustomRenderObject : public RenderObject {
 public:
  explicit CustomRenderObject(int kind = KindCustom) : kind_(kind) {}
  int GetKind() const override { return kind_; }
  // Kind 13 is textured when it carries a payload (a picture to show).
  bool IsTextured() const override { return HasPayload(); }
  bool IsBlended() const override { return kind_ == KindCustom ? false : blended_; }
  virtual bool HasPayload() const { return false; }
  virtual void Draw() = 0;

 private:
  int kind_;
};
