// One scene held in memory: cameras, image areas, the invisible static geometry, the
// lights, the path networks and where the entities start. Read from the binary scene
// file ("QMSCN", versions 1 to 3) or from a camera and a geometry FBS document, and
// kept until the next load. Log tag "SCENELOADER".
//
// Geometry goes into engine vertex buffers and lights into the engine's light set when
// an engine runs; without one (tools, tests) the loader keeps the geometry's triangles
// only. Lights go to the light set given with SetLightSet, else to the engine's. Placements
// go through the entity manager when one exists.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/math.h"
#include "databases/text_ref.h"
#include "render/types.h"
#include "world/obj_id.h"
#include "world/path_network.h"
#include "world/scene_data.h"

class FbsFile;
class FbsNode;
class Light;
class LightSet;
class VertexBuffer;

// The colour, placement, range and attenuation a scene file stores for one light, put on
// a light of the right kind; the bake lights its sets exactly as the game will.
void ConfigureSceneLight(Light& light, const SceneData::Light& stored, int sceneVersion);

struct SceneCamera {
  ObjId id;
  std::string name;
  Vector3 position;
  Vector3 axis;
  float angle = 0;        // radians
  float fieldOfView = 0;  // vertical, degrees
  float nearClip = 1.0f;
  float farClip = 1000.0f;
  std::string renderFile;  // the background image
  std::string depthFile;   // the ".zbf" depth image
  bool autoSelect = true;  // may be chosen by the automatic camera selection
  std::string music;       // the piece while it is current; empty: the scene's
};

struct ImageArea {
  ObjId id;
  std::string name;
  std::int32_t cameraIndex = -1;
  // Normalised image coordinates, y downwards.
  float lowX = 0, lowY = 0, highX = 0, highY = 0;
  TextRef textId;
  std::string actions[4];  // look, walk to, use, talk to

  bool Hits(float px, float py, float width, float height) const {
    return lowX * width <= px && px <= highX * width && lowY * height <= py && py <= highY * height;
  }
};

// Static geometry for picking. The engine buffer (when there is an engine) holds the
// same triangles for display; the copy here is what the pick world casts against.
class GeometryObject {
 public:
  GeometryObject() = default;
  ~GeometryObject();
  GeometryObject(const GeometryObject&) = delete;
  GeometryObject& operator=(const GeometryObject&) = delete;

  std::string name;
  Colour colour{1, 1, 1, 1};
  std::vector<Vector3> positions;
  std::vector<std::uint32_t> indices;  // three per triangle, all below positions.size()
  Vector3 boundsMin, boundsMax;

  Sphere BoundingSphere() const;
  VertexBuffer* buffer() const { return buffer_; }
  // Builds the engine's triangle list from positions and indices, when an engine runs.
  void CreateBuffer();

 private:
  VertexBuffer* buffer_ = nullptr;
};

// Where an entity starts: its index in the entity database and, when the file names
// one, the path point it is placed on.
struct ScenePlacement {
  int entityIndex = -1;
  PathPoint* startPoint = nullptr;
};

class SceneLoader {
 public:
  using ProgressCallback = std::function<void(unsigned percent)>;

  static constexpr std::uint32_t kVersion = 3;
  static constexpr int kTextVersion = 1;
  static constexpr std::uint32_t kNoNumber = 0xFFFFFFFF;

  SceneLoader();
  virtual ~SceneLoader();
  SceneLoader(const SceneLoader&) = delete;
  SceneLoader& operator=(const SceneLoader&) = delete;

  // projectName absent skips the project check. A failed load leaves the loader empty.
  bool LoadScene(const std::string& fileName, std::optional<std::string_view> projectName);
  // The same from bytes in memory; fileName is only remembered and logged.
  bool LoadSceneFromMemory(std::span<const std::uint8_t> data, const std::string& fileName,
                           std::optional<std::string_view> projectName);
  bool LoadTextScene(const std::string& cameraFile, const std::string& geometryFile);
  // The same from document texts; cameraFile gives the folder the image names live in.
  bool LoadTextSceneFromMemory(std::string_view cameraText, std::string_view geometryText,
                               const std::string& cameraFile);

  void SetProgressCallback(ProgressCallback callback) { progress_ = std::move(callback); }
  // Where lights go when no engine runs (tests, tools); the engine's set otherwise.
  void SetLightSet(LightSet* lights) { lightSet_ = lights; }

  void Clear();

  int version() const { return version_; }
  const std::string& fileName() const { return fileName_; }
  const std::string& projectName() const { return projectName_; }
  // The piece that plays while the scene is shown; empty for none.
  const std::string& music() const { return music_; }
  std::uint32_t geometryCount() const { return geometryCount_; }
  std::uint32_t fileCameraCount() const { return cameraCount_; }  // as the file states them
  std::uint32_t fileLightCount() const { return lightCount_; }
  std::uint64_t faceCount() const { return faceCount_; }
  std::uint64_t vertexCount() const { return vertexCount_; }

  std::size_t CameraCount() const { return cameras_.size(); }
  SceneCamera* GetCamera(std::size_t i) const { return i < cameras_.size() ? cameras_[i].get() : nullptr; }
  std::size_t ImageAreaCount() const { return imageAreas_.size(); }
  ImageArea* GetImageArea(std::size_t i) const {
    return i < imageAreas_.size() ? imageAreas_[i].get() : nullptr;
  }
  std::size_t GeometryObjectCount() const { return geometry_.size(); }
  GeometryObject* GetGeometryObject(std::size_t i) const {
    return i < geometry_.size() ? geometry_[i].get() : nullptr;
  }
  std::size_t LightCount() const { return lights_.size(); }
  Light* GetLight(std::size_t i) const { return i < lights_.size() ? lights_[i] : nullptr; }
  PathNetworkList& networks() { return *networks_; }
  const PathNetworkList& networks() const { return *networks_; }
  const Colour& ambient() const { return ambient_; }
  const Vector3& boundsMin() const { return boundsMin_; }
  const Vector3& boundsMax() const { return boundsMax_; }
  const std::vector<ScenePlacement>& placements() const { return placements_; }
  // The start point of placement i; null when it names none.
  PathPoint* StartPoint(std::size_t i) const {
    return i < placements_.size() ? placements_[i].startPoint : nullptr;
  }

  SceneCamera* FindCamera(ObjId id) const;
  ImageArea* FindImageArea(ObjId id) const;
  PathNetwork* FindNetwork(ObjId id) const { return networks_->Find(id); }

  ImageArea* NewImageArea(const std::string& name, std::int32_t cameraIndex, float lowX, float lowY,
                          float highX, float highY);
  PathNetwork* NewPathNetwork(const std::string& name);
  bool RemoveImageArea(ImageArea* area);
  bool RemoveGeometryObject(GeometryObject* object);
  bool RemovePathNetwork(PathNetwork* network);

  static constexpr std::size_t kMaxName = 1024;

 private:
  bool Parse(std::span<const std::uint8_t> data, const std::string& fileName,
             std::optional<std::string_view> projectName);
  void Build(const SceneData& scene);
  void BuildGeometry(const SceneData::Geometry& geometry);
  void BuildNetwork(const SceneData::Network& network);
  // The camera document, then the geometry document once the cameras have read.
  bool LoadTextDocuments(const std::function<bool(FbsFile&)>& loadCameras,
                         const std::function<bool(FbsFile&)>& loadGeometry, const std::string& cameraFile);
  bool ReadCameraDocument(const FbsNode* root, const std::string& cameraFile);
  bool ReadGeometryDocument(const FbsNode* root);

  Light* CreateLight(int type);
  void ReleaseLights();
  void IncludeInBounds(const Vector3& p);
  void Report(std::uint32_t step, std::uint32_t total);

  std::string projectName_;
  std::string music_;
  std::string fileName_;
  int version_ = -1;
  std::uint32_t geometryCount_ = 0, cameraCount_ = 0, lightCount_ = 0;
  std::uint64_t faceCount_ = 0, vertexCount_ = 0;
  std::vector<std::unique_ptr<SceneCamera>> cameras_;
  std::vector<std::unique_ptr<ImageArea>> imageAreas_;
  std::vector<std::unique_ptr<GeometryObject>> geometry_;
  std::vector<Light*> lights_;
  LightSet* lightsOwner_ = nullptr;  // the set lights_ were created in
  LightSet* lightSet_ = nullptr;
  std::unique_ptr<PathNetworkList> networks_;
  Colour ambient_{0, 0, 0, 1};
  bool haveBounds_ = false;
  Vector3 boundsMin_, boundsMax_;
  std::vector<ScenePlacement> placements_;
  ProgressCallback progress_;
};
