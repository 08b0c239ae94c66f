// Switches the fixed-function state for each render pass of the frame.
#pragma once

class Engine;

enum RenderPass {
  kPassNone = 0,
  kPassOpaque = 1,
  kPassBlended = 2,
  kPassSorted = 3,
  kPassVertexBuffers = 4,
  kPassScreen = 5,
  kPassScreenBlended = 6,
  kPassScreenTransparent = 7,
  kPassSky = 8,
  kPassShadows = 9,
  kPassImages = 10,
};

class RenderStates {
 public:
  explicit RenderStates(Engine* engine = nullptr) : engine_(engine) {}
  virtual ~RenderStates() = default;
  virtual void Reset() { currentPass_ = kPassNone; }
  // Does nothing when the pass is already current.
  virtual void BeginPass(int pass) { currentPass_ = pass; }
  virtual void EndPass(int /*pass*/) { currentPass_ = kPassNone; }
  int GetCurrentPass() const { return currentPass_; }

 protected:
  Engine* engine_;  // the creator's
  int currentPass_ = kPassNone;
};
