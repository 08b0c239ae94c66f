// A placed instance of a model: its transform node, the model's meshes grouped into
// model nodes per level of detail, and for a skinned model its own skeleton with the
// animation playing on it. Created by the model dictionary; the operations are virtual
// and kept in this order.
#pragma once

#include <memory>
#include <vector>

#include "core/math.h"
#include "render/model_node.h"
#include "render/types.h"

class Animation;
class Camera;
class CollisionModel;
class Clump;
class Engine;
class Frame;
class Image;
class Material;
class Mesh;
class Skeleton;

// A group of meshes of one level, drawn with one transform node (render kind 2). The
// meshes are shared with the model record; the node holds one count on each.
class ModelNode : public RenderModelNode {
 public:
  explicit ModelNode(Engine* engine = nullptr);  // without one the meshes are only dropped
  ~ModelNode() override;

  // Adds a count on the mesh and folds its bounds and material flags into the node.
  void AddMesh(Mesh* mesh);

  Frame* GetFrame() override { return frame_.get(); }
  Sphere GetBoundingSphere() const override;
  const std::vector<Mesh*>& GetMeshes() const override { return meshes_; }
  bool IsSky() const override;
  const SkinPose* GetPose() const override;
  const Colour* GetTint() const override;
  Image* GetDepthImage() const override;

  bool IsTextured() const override { return textured_; }
  bool IsBlended() const override { return alphaTested_; }
  bool IsAlphaSorted() const override;
  void UpdateViewDepth(Camera* camera) override;

  void SetOwner(Clump* owner) { owner_ = owner; }
  Clump* GetOwner() const { return owner_; }
  // Bounds of the meshes in the node's own space.
  const OrientedBox& GetLocalBounds() const { return bounds_; }
  int GetVertexCount() const;
  int GetTriangleCount() const;

 private:
  Engine* engine_;  // releases the meshes
  std::unique_ptr<Frame> frame_;
  Clump* owner_ = nullptr;
  std::vector<Mesh*> meshes_;
  OrientedBox bounds_;
  bool hasBounds_ = false;
  bool textured_ = false;
  bool textureAlpha_ = false;
  bool alphaTested_ = false;
  bool colourAlpha_ = false;
};

class Clump {
 public:
  explicit Clump(Engine* engine = nullptr);  // without one it is never queued
  virtual ~Clump();                          // 0
  Clump(const Clump&) = delete;
  Clump& operator=(const Clump&) = delete;

  virtual bool AddNode(int level, std::unique_ptr<ModelNode> node);               // 1
  virtual void Queue(Camera* camera);                                             // 2
  virtual void DrawSkeleton(int highlightedBone);                                 // 3
  virtual Frame* GetNode() const { return frame_.get(); }                         // 4
  virtual Sphere GetBoundingSphere() const;                                       // 5
  virtual void SetSkeleton(std::unique_ptr<Skeleton> skeleton);                   // 6
  virtual Skeleton* GetSkeleton() const { return skeleton_.get(); }               // 7
  virtual int GetNodeCount() const { return GetNodeCount(0); }                    // 8
  virtual int GetNodeCount(int level) const;                                      // 9
  virtual ModelNode* GetModelNode(int i) const { return GetModelNode(0, i); }     // 10
  virtual ModelNode* GetModelNode(int level, int i) const;                        // 11
  virtual int GetVertexTotal() const { return GetVertexTotal(0); }                // 12
  virtual int GetTriangleTotal() const { return GetTriangleTotal(0); }            // 13
  virtual int GetVertexTotal(int level) const;                                    // 14
  virtual int GetTriangleTotal(int level) const;                                  // 15
  virtual void SetAnimation(const Animation* animation, bool loop);               // 16
  virtual void StopAnimation();                                                   // 17
  virtual bool IsTintEnabled() const { return tintEnabled_; }                     // 18
  virtual void SetTintEnabled(bool flag) { tintEnabled_ = flag; }                 // 19
  virtual void SetTint(const Colour& colour) { tint_ = colour; }                  // 20
  virtual const Colour& GetTint() const { return tint_; }                         // 21
  virtual void SetSky(bool flag) { sky_ = flag; }                                 // 22
  virtual bool IsSky() const { return sky_; }                                     // 23
  virtual void SetDepthImage(Image* image) { depthImage_ = image; }               // 24
  virtual Image* GetDepthImage() const { return depthImage_; }                    // 25
  virtual int GetLevelCount() const { return static_cast<int>(levels_.size()); }  // 26
  virtual void AddLevel();                                                        // 27
  virtual int GetChosenLevel() const { return chosenLevel_; }                     // 28
  virtual CollisionModel* GetCollisionModel();                                    // 29
  virtual void SetCollisionModel(std::unique_ptr<CollisionModel> model);          // 30

  // The level-of-detail choice of Queue, without queuing: remembered and returned.
  int ChooseLevel(const Vector3& cameraPosition, bool useLod, int modelQuality);

 private:
  Engine* engine_;  // queues and draws the nodes
  std::unique_ptr<Frame> frame_;
  std::unique_ptr<Skeleton> skeleton_;
  bool tintEnabled_ = false;
  Colour tint_{0, 0, 0, 0};
  bool sky_ = false;
  std::vector<std::vector<std::unique_ptr<ModelNode>>> levels_;
  int chosenLevel_ = 0;
  std::unique_ptr<CollisionModel> collision_;
  Image* depthImage_ = nullptr;
};

// The level for a camera at squared distance d2 from a bounding sphere of squared
// radius r2: floor(d2 x f / (36 x r2)), f = 2, 1, 0.25 for quality 0, 1, 2, clamped to
// the last level.
int ChooseDetailLevel(float d2, float r2, int modelQuality, int levelCount);
