/*
 * Turns a stored scene into live objects from one of two sources: a binary scene decoded into
 * SceneData, or a pair of camera and geometry text documents. Both routes clear the loader first
 * and then append to the same camera, geometry and light lists; image areas, path networks and
 * entity placements are read from binary scenes alone. Build order matters, because cells refer to
 * points, tree leaves to cells, and placements to points in finished networks. The loader owns
 * what it builds except the lights, which live in a LightSet and must be handed back to it. A
 * refused load leaves an empty scene, not a partial one.
 */
#include "world/scene_loader.h"

#include <algorithm>
#include <cmath>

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

// The returned string is a temporary that lives until the end of the calling statement, so
// W(x).c_str() may be passed straight to WriteLog but must not be kept in a variable.
std::wstring W(const std::string& s) {
  return Widen(s, 1024);
}

// A node of three (or count) numbers; false when it is not a list that long.
bool ReadNumbers(const FbsNode* node, std::size_t count, float* out) {
  // A longer list passes too, and its extra items are ignored, so a caller that accepts two
  // lengths must try the longer one first. On failure out is left untouched.
  if (!node || node->GetType() != FbsType::List || node->GetChildCount() < count) return false;
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<float>(node->GetChild(i)->AsFloat());
  return true;
}

// The modelling tool's frame is z-up; ours is y-up.
Vector3 SwapYZ(const float* v) {
  // For example (1, 2, 3) becomes (1, 3, 2): the stored height 3 ends up in y. Applying the swap
  // twice gives the input back.
  return {v[0], v[2], v[1]};
}

// Euler angles of the modelling tool, in degrees, as the rotation our frame uses.
void EulerToAxisAngle(const float* degrees, Vector3* axis, float* angle) {
  // The third stored angle is negated and the first is measured from 90 degrees, so stored angles
  // of (90, 0, 0) give three zero angles and no turn, while (0, 0, 0) gives a turn of 90 degrees.
  Quaternion q =
      Quaternion::FromEuler(DegToRad(degrees[1]), DegToRad(-degrees[2]), DegToRad(90 - degrees[0]));
  *axis = q.Axis();
  *angle = q.Angle();
}

// The fallback covers a missing node only; a node that exists gives whatever AsInt makes of it.
int IntOr(const FbsNode* node, int fallback) {
  return node ? node->AsInt() : fallback;
}

// Grows the box to take in p; the first point is the whole box.
void IncludeInBox(Vector3* min, Vector3* max, const Vector3& p, bool first) {
  // Without this case the box would also stretch to its initial corners: a zeroed box given the
  // single point (5, 5, 5) would span from 0 to 5 instead of being that point.
  if (first) {
    *min = *max = p;
    return;
  }
  *min = {std::min(min->x, p.x), std::min(min->y, p.y), std::min(min->z, p.z)};
  *max = {std::max(max->x, p.x), std::max(max->y, p.y), std::max(max->z, p.z)};
}

}  // namespace

// ---------------------------------------------------------------------------------
// GeometryObject

GeometryObject::~GeometryObject() {
  // The engine made the buffer and takes it back. When there is no engine any more, the pointer is
  // simply dropped.
  if (buffer_ && GetEngine()) GetEngine()->ReleaseVertexBuffer(buffer_);
}

// The sphere encloses the bounding box, not the vertices themselves, so it can be larger than the
// tightest fit. SetBounds takes the maximum before the minimum on each axis.
Sphere GeometryObject::BoundingSphere() const {
  OrientedBox box;
  box.SetBounds(boundsMax.x, boundsMin.x, boundsMax.y, boundsMin.y, boundsMax.z, boundsMin.z);
  return box.BoundingSphere();
}

// Call this once colour, positions and indices are final: the buffer is sized from the two arrays
// and filled from them here, and a second call returns without updating it. With no engine the
// object keeps its arrays and has no buffer.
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

// Lights are held as raw pointers into a LightSet, so they need an explicit release; the cameras,
// areas, geometry and networks are freed by their smart pointers.
SceneLoader::~SceneLoader() {
  ReleaseLights();
}

// Forgetting the owner as well as the lights lets the next load use a different set, which
// CreateLight would otherwise refuse.
void SceneLoader::ReleaseLights() {
  if (lightsOwner_) {
    for (Light* l : lights_) lightsOwner_->RemoveLight(l);
  }
  lights_.clear();
  lightsOwner_ = nullptr;
}

// Returns the scene state to empty, with version -1 meaning that nothing is loaded. Pointers
// obtained earlier to cameras, areas, geometry, networks or their points must not be used
// afterwards. The progress callback and the chosen light set are kept, so they carry over to the
// next load.
void SceneLoader::Clear() {
  projectName_.clear();
  music_.clear();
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
  // Makes the next vertex start a new scene box instead of widening the old one.
  haveBounds_ = false;
  boundsMin_ = boundsMax_ = {};
  placements_.clear();
}

void SceneLoader::Report(std::uint32_t step, std::uint32_t total) {
  // The product is formed in 64 bits so that a large step count cannot overflow before the
  // division. The result is rounded down: step 1 of 8 reports 12.
  if (progress_ && total > 0) progress_(static_cast<unsigned>(std::uint64_t(100) * step / total));
}

void SceneLoader::IncludeInBounds(const Vector3& p) {
  IncludeInBox(&boundsMin_, &boundsMax_, p, !haveBounds_);
  haveBounds_ = true;
}

// Applies a stored light's values to a live one. A zero-length axis describes no rotation, so the
// light then keeps the orientation it was created with.
void ConfigureSceneLight(Light& light, const SceneData::Light& stored, int sceneVersion) {
  light.SetColour(stored.colour);
  if (stored.axis.Length() > 0) light.GetFrame()->Rotate(stored.axis, stored.angle, TransformMode::Set);
  light.GetFrame()->SetPosition(stored.position);
  light.SetRange(stored.range);
  // Older layouts do not store these six values. Skipping them leaves the light's own settings
  // alone, where copying would overwrite them with the SceneData defaults, such as -1 for the
  // linear attenuation.
  if (sceneVersion >= 3) {
    light.SetAttenuation0(stored.extra[0]);
    light.SetAttenuation1(stored.extra[1]);
    light.SetAttenuation2(stored.extra[2]);
    light.SetSpotFalloff(stored.extra[3]);
    light.SetSpotOuter(stored.extra[4]);
    light.SetSpotInner(stored.extra[5]);
  }
}

// Uses the set given to the loader, or else the engine's. Returns null when there is no set, when
// the set has changed since the scene's first light, or when the set makes no light; callers then
// go on without that light.
Light* SceneLoader::CreateLight(int type) {
  LightSet* set = lightSet_;
  if (!set && GetEngine()) set = GetEngine()->GetLights();
  if (!set) return nullptr;
  // ReleaseLights removes every light from a single owner, so lights from two sets must not be
  // mixed in lights_.
  if (lightsOwner_ && lightsOwner_ != set) return nullptr;  // one set per scene
  lightsOwner_ = set;
  Light* light = set->CreateLight(type);
  if (light) lights_.push_back(light);
  return light;
}

// The old scene is cleared before the file is opened, so a file that cannot be read also leaves
// the loader empty. Leaving projectName out skips the project check in Parse.
bool SceneLoader::LoadScene(const std::string& fileName, std::optional<std::string_view> projectName) {
  WriteLog(kTag, L"Loading scene file: %ls", W(fileName).c_str());
  Clear();
  if (progress_) progress_(0);
  std::vector<unsigned char> bytes;
  Vfs* vfs = GetVfs();
  Vfs local;
  // Without a global file system a local one does the reading, so the loader also works where none
  // was set up.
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

// Does the checks shared by the file and memory routes, then builds. The caller must have called
// Clear, because Build appends to the lists. No member changes until the last check has passed.
bool SceneLoader::Parse(std::span<const std::uint8_t> data, const std::string& fileName,
                        std::optional<std::string_view> projectName) {
  SceneData scene;
  SceneDecodeResult result = DecodeScene(data, &scene);
  const int current = static_cast<int>(kVersion);
  switch (result.error) {
    case SceneDecodeError::BadMagic:
      WriteLog(kTag, L"ERROR The file is not a scene file: %ls", W(fileName).c_str());
      return false;
    case SceneDecodeError::BadVersion:
      if (result.version > kVersion) {
        WriteLog(kTag, L"Invalid SCN version: %d. Current version: %d.", static_cast<int>(result.version),
                 current);
      } else {
        // Older than every layout we know: announced like any old file, then refused.
        WriteLog(kTag, L"Old SCN version: %d. Current version: %d.", static_cast<int>(result.version),
                 current);
        WriteLog(kTag, L"ERROR No scene layout for SCN version %d.", static_cast<int>(result.version));
      }
      return false;
    // Truncation and bad tree nodes are reported further down, so that the notice about an old
    // version comes before them in the log.
    default:
      break;
  }
  // The version stays 0 when decoding stopped before reading it; no notice about an old file is
  // given then.
  if (result.version != 0 && result.version < kVersion) {
    WriteLog(kTag, L"Old SCN version: %d. Current version: %d.", static_cast<int>(result.version), current);
  }
  if (result.error == SceneDecodeError::BadTreeNode) {
    WriteLog(kTag, L"ERROR Invalid cell tree node kind: %d.", result.badKind);
    return false;
  }
  if (result.error != SceneDecodeError::None) {
    WriteLog(kTag, L"ERROR Scene file is truncated or corrupt: %ls", W(fileName).c_str());
    return false;
  }
  if (projectName && !EqualsNoCase(scene.project, *projectName)) {
    // A game maker needs the two names: the scene source's "project =" must be the
    // project file's base name.
    WriteLog(kTag,
             L"ERROR Scene file does not belongs to current project. (%ls names project '%ls', the game's is "
             L"'%ls')",
             W(fileName).c_str(), W(scene.project).c_str(), W(std::string(*projectName)).c_str());
    return false;
  }
  // From here on nothing refuses the scene: Build returns no error and logs or skips what it
  // cannot use.
  version_ = static_cast<int>(scene.version);
  fileName_ = fileName;
  Build(scene);
  return true;
}

// Creates the live objects in dependency order. Placements come last because they are resolved
// against the finished networks.
void SceneLoader::Build(const SceneData& scene) {
  projectName_ = scene.project;
  music_ = scene.music;
  geometryCount_ = static_cast<std::uint32_t>(scene.geometry.size());
  cameraCount_ = static_cast<std::uint32_t>(scene.cameras.size());
  // Counts the stored records, including types for which no light is created, so it can exceed the
  // size of lights_.
  lightCount_ = static_cast<std::uint32_t>(scene.lights.size());
  ambient_ = scene.ambient;
  // One step per geometry object plus three: cameras, then areas, networks and lights together,
  // then placements. With 5 objects the total is 8, so the first object reports 12, the cameras
  // 75, the lights 87 and the end 100.
  const std::uint32_t total = geometryCount_ + 3;

  std::uint32_t step = 0;
  for (const SceneData::Geometry& g : scene.geometry) {
    BuildGeometry(g);
    Report(++step, total);
  }
  for (const SceneData::Camera& c : scene.cameras) {
    auto camera = std::make_unique<SceneCamera>();
    camera->id = LoadedObjId(ObjKind::Camera, c.number);
    camera->name = c.name;
    camera->position = c.position;
    camera->axis = c.axis;
    camera->angle = c.angle;
    camera->fieldOfView = c.fieldOfView;
    camera->nearClip = c.nearClip;
    camera->farClip = c.farClip;
    camera->renderFile = c.renderFile;
    camera->depthFile = c.depthFile;
    // Versions 1 and 2 have no flag, and their cameras are always selectable. In version 3 a
    // stored 2 counts as false, not as true.
    camera->autoSelect = scene.version >= 3 ? c.autoSelect == 1 : true;
    camera->music = c.music;
    cameras_.push_back(std::move(camera));
  }
  Report(geometryCount_ + 1, total);

  for (const SceneData::Area& a : scene.areas) {
    auto area = std::make_unique<ImageArea>();
    area->id = LoadedObjId(ObjKind::ImageArea, a.number);
    area->name = a.name;
    area->cameraIndex = a.camera;
    area->lowX = a.lowX;
    area->lowY = a.lowY;
    area->highX = a.highX;
    area->highY = a.highY;
    area->textId = a.textId;
    for (int i = 0; i < 4; ++i) area->actions[i] = a.actions[i];
    imageAreas_.push_back(std::move(area));
  }
  for (const SceneData::Network& n : scene.networks) BuildNetwork(n);

  for (const SceneData::Light& l : scene.lights) {
    // Other types name no light.
    if (l.type != 0 && l.type != 1) continue;
    Light* light = CreateLight(l.type == 0 ? kLightDirectional : kLightPoint);
    if (light) ConfigureSceneLight(*light, l, scene.version);
  }
  Report(geometryCount_ + 2, total);

  EntityManager* entities = GetEntityManager();
  // An entity missing from the database loses its placement, with a log line. A known entity whose
  // network or point is absent or cannot be found is still listed, but is not put on a point.
  for (const SceneData::Placement& p : scene.placements) {
    if (p.entity.empty()) continue;
    int index = entities ? entities->Find(p.entity) : -1;
    if (index < 0) {
      WriteLog(kTag, L"Entity %ls not found in data base.", W(p.entity).c_str());
      continue;
    }
    ScenePlacement placement;
    placement.entityIndex = index;
    if (p.network != kNoNumber && p.point != kNoNumber) {
      PathNetwork* network = networks_->Find(ObjId(ObjKind::PathNetwork, p.network));
      PathPoint* point = network ? network->FindPoint(ObjId(ObjKind::PathPoint, p.point)) : nullptr;
      if (point) {
        // entities cannot be null here: without a manager index is -1 and the loop has already
        // moved on.
        entities->PlaceOnPoint(index, point);
        placement.startPoint = point;
      }
    }
    placements_.push_back(placement);
  }
  Report(total, total);
}

// Builds one object and widens both its own box and the scene's box with each vertex. Faces are
// checked before the buffer is made, since CreateBuffer copies the indices as they are.
void SceneLoader::BuildGeometry(const SceneData::Geometry& g) {
  auto object = std::make_unique<GeometryObject>();
  object->name = g.name;
  object->colour = g.colour;
  object->positions = g.vertices;
  for (std::size_t i = 0; i < g.vertices.size(); ++i) {
    const Vector3& p = g.vertices[i];
    IncludeInBounds(p);
    IncludeInBox(&object->boundsMin, &object->boundsMax, p, i == 0);
  }
  std::size_t skipped = 0;
  object->indices.reserve(g.faces.size() * 3);
  for (const auto& f : g.faces) {
    // A face naming a vertex the object does not have would be read outside its buffer.
    if (f[0] >= g.vertices.size() || f[1] >= g.vertices.size() || f[2] >= g.vertices.size()) {
      ++skipped;
      continue;
    }
    object->indices.insert(object->indices.end(), f.begin(), f.end());
  }
  if (skipped) {
    WriteLog(kTag, L"WARNING Geometry object %ls: %u faces name vertices that do not exist.",
             W(object->name).c_str(), static_cast<unsigned>(skipped));
  }
  // These totals count what the file stores, including the faces skipped above.
  faceCount_ += g.faces.size();
  vertexCount_ += g.vertices.size();
  object->CreateBuffer();
  geometry_.push_back(std::move(object));
}

// Points are added first, then cells, then the tree, as each stage looks up what the one before it
// added. Bad data here gives warnings at most; the network is added regardless.
void SceneLoader::BuildNetwork(const SceneData::Network& n) {
  // Objects are registered under LoadedObjId but looked up with a plain ObjId of the same kind and
  // number, so the two must compare equal.
  auto network = std::make_unique<PathNetwork>(LoadedObjId(ObjKind::PathNetwork, n.number), n.name);
  for (const SceneData::Point& p : n.points) {
    PathPoint* point = network->AddPoint(LoadedObjId(ObjKind::PathPoint, p.number), p.name);
    if (p.axis.Length() > 0) point->node().Rotate(p.axis, p.angle, TransformMode::Set);
    point->node().SetTranslation(p.position);
  }
  // Old files that worked load as they are; what cannot be walked is said once.
  unsigned nonFinite = 0;
  for (const SceneData::Point& p : n.points)
    nonFinite += !(std::isfinite(p.position.x) && std::isfinite(p.position.y) && std::isfinite(p.position.z));
  if (nonFinite) {
    WriteLog(kTag, L"WARNING Path network %ls: %u points have a position that is not a number.",
             W(n.name).c_str(), nonFinite);
  }
  unsigned thin = 0;
  // Tests the corner list as stored, before corners naming unknown points are dropped below.
  for (const SceneData::Cell& c : n.cells) thin += c.corners.size() < 3;
  if (thin) {
    WriteLog(kTag, L"WARNING Path network %ls: %u cells have fewer than three corners and cannot be walked.",
             W(n.name).c_str(), thin);
  }
  unsigned missing = 0;
  for (const SceneData::Cell& c : n.cells) {
    PathCell* cell = network->AddCell(LoadedObjId(ObjKind::PathCell, c.number), c.camera);
    // A corner naming an unknown point is left out and counted, while its cell stays in the
    // network with the corners that were found.
    for (std::uint32_t corner : c.corners) {
      PathPoint* point = network->FindPoint(ObjId(ObjKind::PathPoint, corner));
      if (point) {
        cell->AddCorner(point);
      } else {
        ++missing;
      }
    }
  }
  if (missing) {
    WriteLog(kTag, L"WARNING Path network %ls: %u cell corners name points that do not exist.",
             W(n.name).c_str(), missing);
  }
  if (n.hasTree && !n.tree.empty()) {
    // File order is pre-order with the right subtree first; an explicit stack keeps a
    // tree nested thousands deep off the call stack.
    auto tree = std::make_unique<CellTree>();
    struct Slot {
      int parent;
      bool left;
    };
    // Each slot is a place in the tree still waiting for a node, and the root has parent -1. For a
    // split with both flags followed by two leaves, node 0 takes the root slot and pushes its left
    // slot, then its right. Node 1 pops the right slot and node 2 the left, so the root ends with
    // right = 1 and left = 2.
    std::vector<Slot> pending{{-1, false}};
    for (const SceneData::TreeNode& t : n.tree) {
      // No place is left once the stack is empty, so surplus nodes are ignored.
      if (pending.empty()) break;
      Slot slot = pending.back();
      pending.pop_back();
      CellTree::Node node;
      node.kind = t.kind;
      // The index the node will have once AddNode has appended it, needed now for its children's
      // slots.
      int self = static_cast<int>(tree->nodes().size());
      if (t.kind == CellTree::kSplit) {
        node.plane = Plane::FromPointNormal(t.point, t.normal);
        // Left is pushed before right so that right is popped first, which matches the file order.
        // Swapping these two lines would exchange the subtrees.
        if (t.left) pending.push_back({self, true});
        if (t.right) pending.push_back({self, false});
      } else {
        // Cell numbers the network does not know are passed over without a log line.
        for (std::uint32_t number : t.cells) {
          PathCell* cell = network->FindCell(ObjId(ObjKind::PathCell, number));
          if (cell) node.cells.push_back(cell);
        }
      }
      tree->AddNode(std::move(node));
      // The link is made after AddNode, and the parent is fetched by index, so growth of the node
      // list cannot leave a stale reference.
      if (slot.parent >= 0) {
        CellTree::Node& parent = tree->nodes()[slot.parent];
        (slot.left ? parent.left : parent.right) = self;
      }
    }
    network->SetTree(std::move(tree));
  }
  // The network is moved away here, so nothing may use the local pointer after this.
  networks_->Add(std::move(network));
}

// ---------------------------------------------------------------------------------
// Text documents

bool SceneLoader::LoadTextDocuments(const std::function<bool(FbsFile&)>& loadCameras,
                                    const std::function<bool(FbsFile&)>& loadGeometry,
                                    const std::string& cameraFile) {
  // The two callbacks hide whether the text comes from files or memory. The geometry document is
  // fetched only once the camera document has been accepted, and a failure in either one clears
  // whatever had been read.
  Clear();
  FbsFile cameras, geometry;
  bool ok = false;
  if (!loadCameras(cameras)) {
    WriteLog(kTag, L"Failed to read the fbs file.");
  } else if (ReadCameraDocument(cameras.GetRoot(), cameraFile)) {
    if (!loadGeometry(geometry)) {
      WriteLog(kTag, L"Failed to read the fbs file.");
    } else {
      ok = ReadGeometryDocument(geometry.GetRoot());
    }
  }
  if (!ok) Clear();
  return ok;
}

bool SceneLoader::LoadTextScene(const std::string& cameraFile, const std::string& geometryFile) {
  // The lambdas capture by reference, which holds because LoadTextDocuments calls them before it
  // returns.
  return LoadTextDocuments([&](FbsFile& f) { return f.Load(cameraFile); },
                           [&](FbsFile& f) { return f.Load(geometryFile); }, cameraFile);
}

// cameraFile is not opened here; it only supplies the folder for the cameras' image files.
bool SceneLoader::LoadTextSceneFromMemory(std::string_view cameraText, std::string_view geometryText,
                                          const std::string& cameraFile) {
  return LoadTextDocuments([&](FbsFile& f) { return f.LoadFromMemory(cameraText); },
                           [&](FbsFile& f) { return f.LoadFromMemory(geometryText); }, cameraFile);
}

namespace {

// ".VERSION" against the current one; false stops the load, *read says whether the
// document's nodes are in a form this loader reads.
bool CheckVersion(const FbsNode* root, const wchar_t* kind, bool* read) {
  // There are three outcomes. A missing or newer version returns false and fails the load; an
  // older one returns true with *read false, so the caller succeeds without reading the nodes; the
  // current one sets *read to true.
  const FbsNode* node = root ? root->Find(".VERSION") : nullptr;
  if (!node) {
    WriteLog(kTag, L"Failed to read the fbs node: %ls", L".VERSION");
    return false;
  }
  int version = node->AsInt();
  if (version > SceneLoader::kTextVersion) {
    WriteLog(kTag, L"Invalid %ls version: %d. Current version: %d.", kind, version,
             SceneLoader::kTextVersion);
    return false;
  }
  if (version < SceneLoader::kTextVersion) {
    WriteLog(kTag, L"Old %ls version: %d. Current version: %d.", kind, version, SceneLoader::kTextVersion);
  }
  *read = version == SceneLoader::kTextVersion;
  return true;
}

// root must not be null. Callers meet this by running CheckVersion first, which fails on a null
// root.
const FbsNode* RequiredList(const FbsNode* root, const char* name, const wchar_t* wname) {
  const FbsNode* node = root->Find(name);
  if (!node) WriteLog(kTag, L"Node %ls not found in file.", wname);
  return node;
}

std::string StringOf(const FbsNode* node) {
  return node ? node->AsStdString() : std::string();
}

}  // namespace

bool SceneLoader::ReadCameraDocument(const FbsNode* root, const std::string& cameraFile) {
  bool read = false;
  if (!CheckVersion(root, L"CAM", &read)) return false;
  // Text scenes are marked with version 0, whatever number the document carries.
  version_ = 0;
  fileName_.clear();
  projectName_.clear();
  if (!read) return true;

  int count = std::max(0, IntOr(root->Find(".SCENECAMERAS"), 0));
  const FbsNode* list = RequiredList(root, ".CAMERAS", L".CAMERAS");
  if (!list) return false;
  std::string folder = GetDirectory(cameraFile);
  // The smaller of the declared and the actual count wins: a declared 5 with 3 nodes reads 3, and
  // a declared 2 with 3 nodes reads 2.
  std::size_t n = std::min<std::size_t>(count, list->GetChildCount());
  for (std::size_t i = 0; i < n; ++i) {
    const FbsNode* node = list->GetChild(i);
    auto camera = std::make_unique<SceneCamera>();
    camera->name = StringOf(node->Find(".NAME"));
    float v[3];
    if (ReadNumbers(node->Find(".POSITION"), 3, v)) camera->position = SwapYZ(v);
    // A rotation of three zeros is converted too, and it does turn the camera, because the first
    // angle is taken from 90 degrees. When the node is missing or too short, the camera keeps its
    // defaults.
    if (ReadNumbers(node->Find(".ROTATION"), 3, v)) EulerToAxisAngle(v, &camera->axis, &camera->angle);
    if (const FbsNode* fov = node->Find(".FOV")) camera->fieldOfView = static_cast<float>(fov->AsFloat());
    if (const FbsNode* c = node->Find(".NEARCLIP")) camera->nearClip = static_cast<float>(c->AsFloat());
    if (const FbsNode* c = node->Find(".FARCLIP")) camera->farClip = static_cast<float>(c->AsFloat());
    // Just the file name is taken from the document; the folder is that of the camera file, so a
    // scene can be moved together with its images.
    camera->renderFile = folder + GetFileName(StringOf(node->Find(".RENDERFILENAME")));
    camera->depthFile = folder + GetFileName(StringOf(node->Find(".ZBUFFERFILENAME")));
    // Nothing read here gives the camera a number, so it gets a new id, unlike cameras from a
    // binary scene.
    camera->id = NewObjId(ObjKind::Camera);
    cameras_.push_back(std::move(camera));
  }
  cameraCount_ = static_cast<std::uint32_t>(cameras_.size());
  return true;
}

// Reads the lights, then the objects. A missing list returns false even after lights were created;
// LoadTextDocuments then clears them again.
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
    // Four numbers are an axis and an angle in degrees; three are Euler angles. The longer form is
    // tested first because ReadNumbers would also accept a list of four as three.
    if (ReadNumbers(rotation, 4, v)) {
      axis = SwapYZ(v);
      angle = DegToRad(v[3]);
    } else if (ReadNumbers(rotation, 3, v) && v[0] * v[0] + v[1] * v[1] + v[2] * v[2] > 0) {
      EulerToAxisAngle(v, &axis, &angle);
    }
    // A light without a colour node is black. Stored channels run to 255, so (255, 51, 0) becomes
    // (1, 0.2, 0).
    Colour colour{0, 0, 0, 1};
    if (ReadNumbers(node->Find(".COLOR"), 3, v)) colour = {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, 1.0f};
    const FbsNode* range = node->Find(".RANGE");
    Light* light = CreateLight(lightType);
    if (!light) continue;
    light->SetColour(colour);
    if (axis.Length() > 0) light->GetFrame()->Rotate(axis, angle, TransformMode::Set);
    light->GetFrame()->SetPosition(position);
    // Without a range node the light keeps the range it was created with.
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
    if (ReadNumbers(node->Find(".COLOR"), 3, c))
      object->colour = {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f};
    // The counts are the document's word; the lists may be shorter, never read past.
    const FbsNode* list = node->Find(".VERTICES");
    // The list is flat, three numbers to a vertex, and the division drops an incomplete last one:
    // 10 numbers give 3 vertices.
    std::size_t available = list ? list->GetChildCount() / 3 : 0;
    std::size_t nv = std::min<std::size_t>(vertices, available);
    for (std::size_t k = 0; k < nv; ++k) {
      float p[3];
      for (int j = 0; j < 3; ++j) p[j] = static_cast<float>(list->GetChild(k * 3 + j)->AsFloat());
      Vector3 v3 = SwapYZ(p);
      object->positions.push_back(v3);
      IncludeInBounds(v3);
      IncludeInBox(&object->boundsMin, &object->boundsMax, v3, k == 0);
    }
    const FbsNode* faceList = node->Find(".FACES");
    std::size_t nf = std::min<std::size_t>(faces, faceList ? faceList->GetChildCount() / 3 : 0);
    for (std::size_t k = 0; k < nf; ++k) {
      int idx[3];
      for (int j = 0; j < 3; ++j) idx[j] = faceList->GetChild(k * 3 + j)->AsInt();
      bool valid = true;
      // Indices are checked against the vertices actually read, not the declared count. If 8 are
      // declared but 15 numbers are present, nv is 5 and a face naming vertex 6 is dropped, here
      // without a warning.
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

// The low corner comes first here, while the binary record stores the high corner first. The text
// id and actions keep their defaults for the caller to fill in. The returned pointer stays valid
// as the list grows, since the list holds pointers and not the areas themselves.
ImageArea* SceneLoader::NewImageArea(const std::string& name, std::int32_t cameraIndex, float lowX,
                                     float lowY, float highX, float highY) {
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
  // Add has taken ownership, so the new network is fetched back from the end of the list.
  return networks_->at(networks_->size() - 1);
}

namespace {

// Matches by address and destroys the object on success, after which the caller's pointer is dead.
// A null pointer or an object from elsewhere is not found and gives false.
template <class T>
bool EraseOwned(std::vector<std::unique_ptr<T>>& list, const T* item) {
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == item; });
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

}  // namespace

bool SceneLoader::RemoveImageArea(ImageArea* area) {
  return EraseOwned(imageAreas_, area);
}

// Destroying the object also returns its vertex buffer to the engine. The scene's bounds and
// totals are not recomputed.
bool SceneLoader::RemoveGeometryObject(GeometryObject* object) {
  return EraseOwned(geometry_, object);
}

bool SceneLoader::RemovePathNetwork(PathNetwork* network) {
  return networks_->Remove(network);
}
