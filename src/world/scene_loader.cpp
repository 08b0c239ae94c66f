#include "world/scene_loader.h"

#include <algorithm>
#include <cmath>

#include "core/binary_reader.h"
#include "core/fbs.h"
#include "core/log.h"
#include "core/text.h"
#include "core/vfs.h"
#include "databases/entity_manager.h"
#include "render/engine.h"
#include "render/light.h"
#include "render/vertex_buffer.h"

namespace {

const wchar_t kTag[] = L"SCENELOADER";

// Smallest record sizes, so that a count can never ask for more than the file holds.
constexpr std::size_t kMinGeometry = 4 + 16 + 4 + 4;
constexpr std::size_t kMinCamera = 4 + 4 + 12 + 12 + 4 + 4 + 4 + 4 + 4 + 4;
constexpr std::size_t kMinImageArea = 4 + 4 + 4 + 8 + 8 + kTextRefFileSize + 16;
constexpr std::size_t kMinNetwork = 4 + 4 + 4 + 4;
constexpr std::size_t kMinPoint = 4 + 4 + 12 + 12 + 4;
constexpr std::size_t kMinCell = 4 + 4 + 4;
constexpr std::size_t kMinLight = 4 + 16 + 12 + 12 + 4 + 4;
constexpr std::size_t kMinPlacement = 4 + 4 + 4;

Vector3 ReadVector(BinaryReader& in) {
  float x = in.F32(), y = in.F32();
  return {x, y, in.F32()};
}

Colour ReadColour(BinaryReader& in) {
  float r = in.F32(), g = in.F32(), b = in.F32();
  return {r, g, b, in.F32()};
}

std::wstring W(const std::string& s) { return Widen(s, 1024); }

// A node of three (or count) numbers; false when it is not a list that long.
bool ReadNumbers(const FbsNode* node, std::size_t count, float* out) {
  if (!node || node->GetType() != FbsType::List || node->GetChildCount() < count) return false;
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<float>(node->GetChild(i)->AsFloat());
  return true;
}

// The modelling tool's frame is z-up; ours is y-up.
Vector3 SwapYZ(const float* v) { return {v[0], v[2], v[1]}; }

// Euler angles of the modelling tool, in degrees, as the rotation our frame uses.
void EulerToAxisAngle(const float* degrees, Vector3* axis, float* angle) {
  Quaternion q = Quaternion::FromEuler(DegToRad(degrees[1]), DegToRad(-degrees[2]), DegToRad(90 - degrees[0]));
  *axis = q.Axis();
  *angle = q.Angle();
}

int IntOr(const FbsNode* node, int fallback) { return node ? node->AsInt() : fallback; }

}  // namespace

// ---------------------------------------------------------------------------------
// GeometryObject

GeometryObject::~GeometryObject() {
  if (buffer_ && GetEngine()) GetEngine()->ReleaseVertexBuffer(buffer_);
}

Sphere GeometryObject::BoundingSphere() const {
  OrientedBox box;
  box.SetBounds(boundsMax.x, boundsMin.x, boundsMax.y, boundsMin.y, boundsMax.z, boundsMin.z);
  return box.BoundingSphere();
}

void GeometryObject::CreateBuffer() {
  Engine* engine = GetEngine();
  if (!engine || buffer_) return;
  buffer_ = engine->CreateVertexBuffer();
  if (!buffer_) return;
  buffer_->Create(static_cast<int>(positions.size()), static_cast<int>(indices.size()));
  buffer_->SetPrimitiveType(kTriangleList);
  for (const Vector3& p : positions) buffer_->AddVertex(p, colour);
  for (std::uint32_t i : indices) buffer_->AddIndex(i);
}

// ---------------------------------------------------------------------------------
// SceneLoader

SceneLoader::SceneLoader() : networks_(std::make_unique<PathNetworkList>()) {}

SceneLoader::~SceneLoader() { ReleaseLights(); }

void SceneLoader::ReleaseLights() {
  if (lightsOwner_) {
    for (Light* l : lights_) lightsOwner_->RemoveLight(l);
  }
  lights_.clear();
  lightsOwner_ = nullptr;
}

void SceneLoader::Clear() {
  projectName_.clear();
  fileName_.clear();
  version_ = -1;
  geometryCount_ = cameraCount_ = lightCount_ = 0;
  faceCount_ = vertexCount_ = 0;
  geometry_.clear();
  ReleaseLights();
  cameras_.clear();
  imageAreas_.clear();
  networks_ = std::make_unique<PathNetworkList>();
  ambient_ = {0, 0, 0, 1};
  haveBounds_ = false;
  boundsMin_ = boundsMax_ = {};
  placements_.clear();
}

void SceneLoader::Report(std::uint32_t step, std::uint32_t total) {
  if (progress_ && total > 0) progress_(static_cast<unsigned>(std::uint64_t(100) * step / total));
}

void SceneLoader::IncludeInBounds(const Vector3& p) {
  if (!haveBounds_) {
    boundsMin_ = boundsMax_ = p;
    haveBounds_ = true;
    return;
  }
  boundsMin_ = {std::min(boundsMin_.x, p.x), std::min(boundsMin_.y, p.y), std::min(boundsMin_.z, p.z)};
  boundsMax_ = {std::max(boundsMax_.x, p.x), std::max(boundsMax_.y, p.y), std::max(boundsMax_.z, p.z)};
}

Light* SceneLoader::CreateLight(int type) {
  LightSet* set = lightSet_;
  if (!set && GetEngine()) set = GetEngine()->GetLights();
  if (!set) return nullptr;
  if (lightsOwner_ && lightsOwner_ != set) return nullptr;  // one set per scene
  lightsOwner_ = set;
  Light* light = set->CreateLight(type);
  if (light) lights_.push_back(light);
  return light;
}

bool SceneLoader::LoadScene(const std::string& fileName, std::optional<std::string_view> projectName) {
  WriteLog(kTag, L"Loading scene file: %ls", W(fileName).c_str());
  Clear();
  if (progress_) progress_(0);
  std::vector<unsigned char> bytes;
  Vfs* vfs = GetVfs();
  Vfs local;
  if (!(vfs ? vfs : &local)->ReadAll(fileName, &bytes)) {
    WriteLog(kTag, L"Failed to open file: %ls", W(fileName).c_str());
    return false;
  }
  return Parse(bytes, fileName, projectName);
}

bool SceneLoader::LoadSceneFromMemory(std::span<const std::uint8_t> data, const std::string& fileName,
                                      std::optional<std::string_view> projectName) {
  WriteLog(kTag, L"Loading scene file: %ls", W(fileName).c_str());
  Clear();
  if (progress_) progress_(0);
  return Parse(data, fileName, projectName);
}

bool SceneLoader::Parse(std::span<const std::uint8_t> data, const std::string& fileName,
                        std::optional<std::string_view> projectName) {
  BinaryReader in(data);
  if (!in.Magic("QMSCN")) {
    WriteLog(kTag, L"ERROR The file is not a scene file: %ls", W(fileName).c_str());
    return false;
  }
  std::uint32_t version = in.U32();
  if (!in.ok()) {
    WriteLog(kTag, L"ERROR Scene file is truncated: %ls", W(fileName).c_str());
    return false;
  }
  if (version > kVersion || version == 0) {
    WriteLog(kTag, L"Invalid SCN version: %d. Current version: %d.", static_cast<int>(version),
             static_cast<int>(kVersion));
    return false;
  }
  if (version < kVersion) {
    WriteLog(kTag, L"Old SCN version: %d. Current version: %d.", static_cast<int>(version),
             static_cast<int>(kVersion));
  }
  version_ = static_cast<int>(version);
  fileName_ = fileName;
  if (!ReadBody(in, version, projectName)) {
    if (!in.ok()) WriteLog(kTag, L"ERROR Scene file is truncated or corrupt: %ls", W(fileName).c_str());
    // Nothing half-read stays behind.
    Clear();
    return false;
  }
  return true;
}

bool SceneLoader::ReadBody(BinaryReader& in, std::uint32_t version,
                           std::optional<std::string_view> projectName) {
  std::string project = in.String(kMaxName);
  if (!in.ok()) return false;
  if (projectName && !EqualsNoCase(project, *projectName)) {
    WriteLog(kTag, L"ERROR Scene file does not belongs to current project.");
    return false;
  }
  projectName_ = project;
  geometryCount_ = in.Count(kMinGeometry);
  cameraCount_ = in.Count(kMinCamera);
  lightCount_ = in.Count(kMinLight);
  ambient_ = ReadColour(in);
  std::uint32_t placements = in.Count(kMinPlacement);
  if (!in.ok()) return false;

  const std::uint32_t total = geometryCount_ + 3;
  for (std::uint32_t i = 0; i < geometryCount_; ++i) {
    if (!ReadGeometry(in)) return false;
    Report(i + 1, total);
  }
  for (std::uint32_t i = 0; i < cameraCount_; ++i) {
    if (!ReadCamera(in, version)) return false;
  }
  Report(geometryCount_ + 1, total);

  std::uint32_t areas = in.Count(kMinImageArea);
  for (std::uint32_t i = 0; i < areas && in.ok(); ++i) {
    if (!ReadImageArea(in)) return false;
  }
  std::uint32_t networks = in.Count(kMinNetwork);
  for (std::uint32_t i = 0; i < networks && in.ok(); ++i) {
    if (!ReadNetwork(in, version)) return false;
  }
  if (!in.ok()) return false;

  for (std::uint32_t i = 0; i < lightCount_; ++i) {
    if (!ReadLight(in, version)) return false;
  }
  Report(geometryCount_ + 2, total);
  for (std::uint32_t i = 0; i < placements; ++i) {
    if (!ReadPlacement(in)) return false;
  }
  Report(total, total);
  return true;
}

bool SceneLoader::ReadGeometry(BinaryReader& in) {
  auto object = std::make_unique<GeometryObject>();
  object->name = in.String(kMaxName);
  object->colour = ReadColour(in);
  std::uint32_t vertices = in.Count(12);
  std::uint32_t faces = in.Count(12);
  if (!in.ok()) return false;
  object->positions.reserve(vertices);
  for (std::uint32_t i = 0; i < vertices; ++i) {
    Vector3 p = ReadVector(in);
    object->positions.push_back(p);
    IncludeInBounds(p);
    if (i == 0) {
      object->boundsMin = object->boundsMax = p;
    } else {
      object->boundsMin = {std::min(object->boundsMin.x, p.x), std::min(object->boundsMin.y, p.y),
                           std::min(object->boundsMin.z, p.z)};
      object->boundsMax = {std::max(object->boundsMax.x, p.x), std::max(object->boundsMax.y, p.y),
                           std::max(object->boundsMax.z, p.z)};
    }
  }
  object->indices.reserve(std::size_t(faces) * 3);
  std::uint32_t skipped = 0;
  for (std::uint32_t i = 0; i < faces; ++i) {
    std::uint32_t a = in.U32(), b = in.U32(), c = in.U32();
    // A face naming a vertex the object does not have would read outside the buffer.
    if (a >= vertices || b >= vertices || c >= vertices) {
      ++skipped;
      continue;
    }
    object->indices.insert(object->indices.end(), {a, b, c});
  }
  if (!in.ok()) return false;
  if (skipped) {
    WriteLog(kTag, L"WARNING Geometry object %ls: %u faces name vertices that do not exist.",
             W(object->name).c_str(), skipped);
  }
  faceCount_ += faces;
  vertexCount_ += vertices;
  object->CreateBuffer();
  geometry_.push_back(std::move(object));
  return true;
}

bool SceneLoader::ReadCamera(BinaryReader& in, std::uint32_t version) {
  auto camera = std::make_unique<SceneCamera>();
  std::uint32_t number = in.U32();
  camera->name = in.String(kMaxName);
  camera->position = ReadVector(in);
  camera->axis = ReadVector(in);
  camera->angle = in.F32();
  camera->fieldOfView = in.F32();
  camera->nearClip = in.F32();
  camera->farClip = in.F32();
  camera->renderFile = in.String(kMaxName);
  camera->depthFile = in.String(kMaxName);
  if (version >= 3) camera->autoSelect = in.Flag();
  if (!in.ok()) return false;
  camera->id = LoadedObjId(ObjKind::Camera, number);
  cameras_.push_back(std::move(camera));
  return true;
}

bool SceneLoader::ReadImageArea(BinaryReader& in) {
  auto area = std::make_unique<ImageArea>();
  std::uint32_t number = in.U32();
  area->name = in.String(kMaxName);
  area->cameraIndex = in.I32();
  area->highX = in.F32();
  area->highY = in.F32();
  area->lowX = in.F32();
  area->lowY = in.F32();
  area->textId = ReadTextRef(in);
  for (std::string& action : area->actions) action = in.String(kMaxName);
  if (!in.ok()) return false;
  area->id = LoadedObjId(ObjKind::ImageArea, number);
  imageAreas_.push_back(std::move(area));
  return true;
}

bool SceneLoader::ReadNetwork(BinaryReader& in, std::uint32_t version) {
  std::uint32_t number = in.U32();
  std::string name = in.String(kMaxName);
  if (!in.ok()) return false;
  auto network = std::make_unique<PathNetwork>(LoadedObjId(ObjKind::PathNetwork, number), name);

  std::uint32_t points = in.Count(kMinPoint);
  for (std::uint32_t i = 0; i < points && in.ok(); ++i) {
    std::uint32_t pointNumber = in.U32();
    std::string pointName = in.String(kMaxName);
    Vector3 position = ReadVector(in);
    Vector3 axis = ReadVector(in);
    float angle = in.F32();
    if (!in.ok()) return false;
    PathPoint* point = network->AddPoint(LoadedObjId(ObjKind::PathPoint, pointNumber), std::move(pointName));
    if (axis.Length() > 0) point->node().Rotate(axis, angle, TransformMode::Set);
    point->node().SetTranslation(position);
  }

  std::uint32_t cells = in.Count(kMinCell);
  std::uint32_t missingCorners = 0;
  for (std::uint32_t i = 0; i < cells && in.ok(); ++i) {
    std::uint32_t cellNumber = in.U32();
    std::int32_t camera = in.I32();
    std::uint32_t corners = in.Count(4);
    if (!in.ok()) return false;
    PathCell* cell = network->AddCell(LoadedObjId(ObjKind::PathCell, cellNumber), camera);
    for (std::uint32_t c = 0; c < corners; ++c) {
      PathPoint* point = network->FindPoint(ObjId(ObjKind::PathPoint, in.U32()));
      if (!point) {
        ++missingCorners;
        continue;
      }
      cell->AddCorner(point);
    }
  }
  if (!in.ok()) return false;
  if (missingCorners) {
    WriteLog(kTag, L"WARNING Path network %ls: %u cell corners name points that do not exist.",
             W(name).c_str(), missingCorners);
  }

  if (version >= 2 && in.Flag()) {
    auto tree = std::make_unique<CellTree>();
    if (!ReadTree(in, *network, tree.get())) return false;
    network->SetTree(std::move(tree));
  }
  if (!in.ok()) return false;
  networks_->Add(std::move(network));
  return true;
}

// Pre-order: a split node's right subtree comes before its left one. Read with an
// explicit stack so that a file nesting thousands of nodes cannot exhaust ours.
bool SceneLoader::ReadTree(BinaryReader& in, PathNetwork& network, CellTree* tree) {
  struct Slot {
    int parent;
    bool left;
  };
  std::vector<Slot> pending{{-1, false}};
  while (!pending.empty()) {
    Slot slot = pending.back();
    pending.pop_back();
    CellTree::Node node;
    node.kind = in.I32();
    if (!in.ok()) return false;
    if (node.kind == CellTree::kLeaf) {
      std::uint32_t count = in.Count(4);
      for (std::uint32_t i = 0; i < count && in.ok(); ++i) {
        PathCell* cell = network.FindCell(ObjId(ObjKind::PathCell, in.U32()));
        if (cell) node.cells.push_back(cell);
      }
    } else if (node.kind == CellTree::kSplit) {
      Vector3 point = ReadVector(in);
      Vector3 normal = ReadVector(in);
      bool right = in.Flag();
      bool left = in.Flag();
      node.plane = Plane::FromPointNormal(point, normal);
      int self = static_cast<int>(tree->nodes().size());
      if (left) pending.push_back({self, true});
      if (right) pending.push_back({self, false});
    } else {
      WriteLog(kTag, L"ERROR Invalid cell tree node kind: %d.", node.kind);
      return false;
    }
    if (!in.ok()) return false;
    int index = tree->AddNode(std::move(node));
    if (slot.parent >= 0) {
      CellTree::Node& parent = tree->nodes()[slot.parent];
      (slot.left ? parent.left : parent.right) = index;
    }
  }
  return true;
}

bool SceneLoader::ReadLight(BinaryReader& in, std::uint32_t version) {
  std::uint32_t type = in.U32();
  Colour colour = ReadColour(in);
  Vector3 position = ReadVector(in);
  Vector3 axis = ReadVector(in);
  float angle = in.F32();
  float range = in.F32();
  float extra[6] = {0, -1, 0, 0, 0, 0};
  if (version >= 3) {
    for (float& v : extra) v = in.F32();
  }
  if (!in.ok()) return false;
  if (type != 0 && type != 1) return true;
  Light* light = CreateLight(type == 0 ? kLightDirectional : kLightPoint);
  if (!light) return true;
  light->SetColour(colour);
  if (axis.Length() > 0) light->GetFrame()->Rotate(axis, angle, TransformMode::Set);
  light->GetFrame()->SetPosition(position);
  light->SetRange(range);
  if (version >= 3) {
    light->SetAttenuation0(extra[0]);
    light->SetAttenuation1(extra[1]);
    light->SetAttenuation2(extra[2]);
    light->SetSpotFalloff(extra[3]);
    light->SetSpotOuter(extra[4]);
    light->SetSpotInner(extra[5]);
  }
  return true;
}

bool SceneLoader::ReadPlacement(BinaryReader& in) {
  std::string name = in.String(kMaxName);
  std::uint32_t networkNumber = in.U32();
  std::uint32_t pointNumber = in.U32();
  if (!in.ok()) return false;
  if (name.empty()) return true;
  EntityManager* entities = GetEntityManager();
  int index = entities ? entities->Find(name) : -1;
  if (index < 0) {
    WriteLog(kTag, L"Entity %ls not found in data base.", W(name).c_str());
    return true;
  }
  ScenePlacement placement;
  placement.entityIndex = index;
  if (networkNumber != kNoNumber && pointNumber != kNoNumber) {
    PathNetwork* network = networks_->Find(ObjId(ObjKind::PathNetwork, networkNumber));
    PathPoint* point = network ? network->FindPoint(ObjId(ObjKind::PathPoint, pointNumber)) : nullptr;
    if (point) {
      entities->PlaceOnPoint(index, point);
      placement.startPoint = point;
    }
  }
  placements_.push_back(placement);
  return true;
}

// ---------------------------------------------------------------------------------
// Text documents

bool SceneLoader::LoadTextScene(const std::string& cameraFile, const std::string& geometryFile) {
  Clear();
  FbsFile cameras, geometry;
  bool ok = false;
  if (!cameras.Load(cameraFile)) {
    WriteLog(kTag, L"Failed to read the fbs file.");
  } else if (ReadCameraDocument(cameras.GetRoot(), cameraFile)) {
    if (!geometry.Load(geometryFile)) {
      WriteLog(kTag, L"Failed to read the fbs file.");
    } else {
      ok = ReadGeometryDocument(geometry.GetRoot());
    }
  }
  if (!ok) Clear();
  return ok;
}

bool SceneLoader::LoadTextSceneFromMemory(std::string_view cameraText, std::string_view geometryText,
                                          const std::string& cameraFile) {
  Clear();
  FbsFile cameras, geometry;
  bool ok = false;
  if (!cameras.LoadFromMemory(cameraText)) {
    WriteLog(kTag, L"Failed to read the fbs file.");
  } else if (ReadCameraDocument(cameras.GetRoot(), cameraFile)) {
    if (!geometry.LoadFromMemory(geometryText)) {
      WriteLog(kTag, L"Failed to read the fbs file.");
    } else {
      ok = ReadGeometryDocument(geometry.GetRoot());
    }
  }
  if (!ok) Clear();
  return ok;
}

namespace {

// ".VERSION" against the current one; false stops the load, *read says whether the
// document's nodes are in a form this loader reads.
bool CheckVersion(const FbsNode* root, const wchar_t* kind, bool* read) {
  const FbsNode* node = root ? root->Find(".VERSION") : nullptr;
  if (!node) {
    WriteLog(kTag, L"Failed to read the fbs node: %ls", L".VERSION");
    return false;
  }
  int version = node->AsInt();
  if (version > SceneLoader::kTextVersion) {
    WriteLog(kTag, L"Invalid %ls version: %d. Current version: %d.", kind, version, SceneLoader::kTextVersion);
    return false;
  }
  if (version < SceneLoader::kTextVersion) {
    WriteLog(kTag, L"Old %ls version: %d. Current version: %d.", kind, version, SceneLoader::kTextVersion);
  }
  *read = version == SceneLoader::kTextVersion;
  return true;
}

const FbsNode* RequiredList(const FbsNode* root, const char* name, const wchar_t* wname) {
  const FbsNode* node = root->Find(name);
  if (!node) WriteLog(kTag, L"Node %ls not found in file.", wname);
  return node;
}

std::string StringOf(const FbsNode* node) { return node ? node->AsStdString() : std::string(); }

}  // namespace

bool SceneLoader::ReadCameraDocument(const FbsNode* root, const std::string& cameraFile) {
  bool read = false;
  if (!CheckVersion(root, L"CAM", &read)) return false;
  version_ = 0;
  fileName_.clear();
  projectName_.clear();
  if (!read) return true;

  int count = std::max(0, IntOr(root->Find(".SCENECAMERAS"), 0));
  const FbsNode* list = RequiredList(root, ".CAMERAS", L".CAMERAS");
  if (!list) return false;
  std::string folder = GetDirectory(cameraFile);
  std::size_t n = std::min<std::size_t>(count, list->GetChildCount());
  for (std::size_t i = 0; i < n; ++i) {
    const FbsNode* node = list->GetChild(i);
    auto camera = std::make_unique<SceneCamera>();
    camera->name = StringOf(node->Find(".NAME"));
    float v[3];
    if (ReadNumbers(node->Find(".POSITION"), 3, v)) camera->position = SwapYZ(v);
    if (ReadNumbers(node->Find(".ROTATION"), 3, v)) EulerToAxisAngle(v, &camera->axis, &camera->angle);
    if (const FbsNode* fov = node->Find(".FOV")) camera->fieldOfView = static_cast<float>(fov->AsFloat());
    if (const FbsNode* c = node->Find(".NEARCLIP")) camera->nearClip = static_cast<float>(c->AsFloat());
    if (const FbsNode* c = node->Find(".FARCLIP")) camera->farClip = static_cast<float>(c->AsFloat());
    camera->renderFile = folder + GetFileName(StringOf(node->Find(".RENDERFILENAME")));
    camera->depthFile = folder + GetFileName(StringOf(node->Find(".ZBUFFERFILENAME")));
    camera->id = NewObjId(ObjKind::Camera);
    cameras_.push_back(std::move(camera));
  }
  cameraCount_ = static_cast<std::uint32_t>(cameras_.size());
  return true;
}

bool SceneLoader::ReadGeometryDocument(const FbsNode* root) {
  bool read = false;
  if (!CheckVersion(root, L"GEO", &read)) return false;
  if (!read) return true;

  int objects = std::max(0, IntOr(root->Find(".GEOMETRYOBJECTS"), 0));
  int lights = std::max(0, IntOr(root->Find(".SCENELIGHTS"), 0));
  const FbsNode* lightList = RequiredList(root, ".LIGHTS", L".LIGHTS");
  if (!lightList) return false;
  std::size_t n = std::min<std::size_t>(lights, lightList->GetChildCount());
  for (std::size_t i = 0; i < n; ++i) {
    const FbsNode* node = lightList->GetChild(i);
    std::string type = StringOf(node->Find(".TYPE"));
    int lightType;
    if (EqualsNoCase(type, "freeDirect")) {
      lightType = kLightDirectional;
    } else if (EqualsNoCase(type, "omni")) {
      lightType = kLightPoint;
    } else {
      WriteLog(kTag, L"Unknown light type: %ls", W(type).c_str());
      continue;
    }
    Vector3 position, axis;
    float angle = 0, v[4];
    if (ReadNumbers(node->Find(".POSITION"), 3, v)) position = SwapYZ(v);
    const FbsNode* rotation = node->Find(".ROTATION");
    if (ReadNumbers(rotation, 4, v)) {
      axis = SwapYZ(v);
      angle = DegToRad(v[3]);
    } else if (ReadNumbers(rotation, 3, v) && v[0] * v[0] + v[1] * v[1] + v[2] * v[2] > 0) {
      EulerToAxisAngle(v, &axis, &angle);
    }
    Colour colour{0, 0, 0, 1};
    if (ReadNumbers(node->Find(".COLOR"), 3, v)) colour = {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, 1.0f};
    const FbsNode* range = node->Find(".RANGE");
    Light* light = CreateLight(lightType);
    if (!light) continue;
    light->SetColour(colour);
    if (axis.Length() > 0) light->GetFrame()->Rotate(axis, angle, TransformMode::Set);
    light->GetFrame()->SetPosition(position);
    if (range) light->SetRange(static_cast<float>(range->AsFloat()));
  }
  lightCount_ = static_cast<std::uint32_t>(lights);

  const FbsNode* objectList = RequiredList(root, ".OBJECTS", L".OBJECTS");
  if (!objectList) return false;
  n = std::min<std::size_t>(objects, objectList->GetChildCount());
  for (std::size_t i = 0; i < n; ++i) {
    const FbsNode* node = objectList->GetChild(i);
    auto object = std::make_unique<GeometryObject>();
    object->name = StringOf(node->Find(".NAME"));
    int vertices = std::max(0, IntOr(node->Find(".NUMVERTICES"), 0));
    int faces = std::max(0, IntOr(node->Find(".NUMFACES"), 0));
    vertexCount_ += vertices;
    faceCount_ += faces;
    float c[3];
    if (ReadNumbers(node->Find(".COLOR"), 3, c)) object->colour = {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f};
    // The counts are the document's word; the lists may be shorter, never read past.
    const FbsNode* list = node->Find(".VERTICES");
    std::size_t available = list ? list->GetChildCount() / 3 : 0;
    std::size_t nv = std::min<std::size_t>(vertices, available);
    for (std::size_t k = 0; k < nv; ++k) {
      float p[3];
      for (int j = 0; j < 3; ++j) p[j] = static_cast<float>(list->GetChild(k * 3 + j)->AsFloat());
      Vector3 v3 = SwapYZ(p);
      object->positions.push_back(v3);
      IncludeInBounds(v3);
      if (k == 0) {
        object->boundsMin = object->boundsMax = v3;
      } else {
        object->boundsMin = {std::min(object->boundsMin.x, v3.x), std::min(object->boundsMin.y, v3.y),
                             std::min(object->boundsMin.z, v3.z)};
        object->boundsMax = {std::max(object->boundsMax.x, v3.x), std::max(object->boundsMax.y, v3.y),
                             std::max(object->boundsMax.z, v3.z)};
      }
    }
    const FbsNode* faceList = node->Find(".FACES");
    std::size_t nf = std::min<std::size_t>(faces, faceList ? faceList->GetChildCount() / 3 : 0);
    for (std::size_t k = 0; k < nf; ++k) {
      int idx[3];
      for (int j = 0; j < 3; ++j) idx[j] = faceList->GetChild(k * 3 + j)->AsInt();
      bool valid = true;
      for (int j = 0; j < 3; ++j) valid = valid && idx[j] >= 0 && std::size_t(idx[j]) < nv;
      if (!valid) continue;
      for (int j = 0; j < 3; ++j) object->indices.push_back(static_cast<std::uint32_t>(idx[j]));
    }
    object->CreateBuffer();
    geometry_.push_back(std::move(object));
  }
  geometryCount_ = static_cast<std::uint32_t>(geometry_.size());
  return true;
}

// ---------------------------------------------------------------------------------
// Look-ups, creation and removal

SceneCamera* SceneLoader::FindCamera(ObjId id) const {
  for (const auto& c : cameras_) {
    if (c->id == id) return c.get();
  }
  return nullptr;
}

ImageArea* SceneLoader::FindImageArea(ObjId id) const {
  for (const auto& a : imageAreas_) {
    if (a->id == id) return a.get();
  }
  return nullptr;
}

ImageArea* SceneLoader::NewImageArea(const std::string& name, std::int32_t cameraIndex, float lowX, float lowY,
                                     float highX, float highY) {
  auto area = std::make_unique<ImageArea>();
  area->id = NewObjId(ObjKind::ImageArea);
  area->name = name;
  area->cameraIndex = cameraIndex;
  area->lowX = lowX;
  area->lowY = lowY;
  area->highX = highX;
  area->highY = highY;
  imageAreas_.push_back(std::move(area));
  return imageAreas_.back().get();
}

PathNetwork* SceneLoader::NewPathNetwork(const std::string& name) {
  networks_->Add(std::make_unique<PathNetwork>(NewObjId(ObjKind::PathNetwork), name));
  return networks_->at(networks_->size() - 1);
}

namespace {

template <class T>
bool EraseOwned(std::vector<std::unique_ptr<T>>& list, const T* item) {
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == item; });
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

}  // namespace

bool SceneLoader::RemoveImageArea(ImageArea* area) { return EraseOwned(imageAreas_, area); }

bool SceneLoader::RemoveGeometryObject(GeometryObject* object) { return EraseOwned(geometry_, object); }

bool SceneLoader::RemovePathNetwork(PathNetwork* network) { return networks_->Remove(network); }
