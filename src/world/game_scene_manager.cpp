/*
 * Keeps one scene running: loads and clears it, picks its camera, moves its loose objects and
 * queues its drawing. LoadScene clears the old scene, places the entities, prepares picking and
 * the path networks, then starts music and script. From then on Update advances models, camera
 * choice, objects, flash and fade, and Render draws what they left. SetCamera ties a view to its
 * background image and depth values, which entities' models may borrow as their depth image.
 * Therefore ForgetBackground has to run before background_ is released, and entities must be
 * detached from their points before the loader frees them.
 */
#include "world/game_scene_manager.h"

#include <algorithm>
#include <optional>

#include "core/log.h"
#include "core/module.h"
#include "core/text.h"
#include "core/vfs.h"
#include "databases/entity_manager.h"
#include "databases/script_database.h"
#include "models/clump.h"
#include "models/collision_model.h"
#include "render/engine.h"
#include "world/game.h"
#include "world/game_entity.h"
#include "world/obj_id.h"
#include "world/scene_scripts.h"

namespace {

constexpr const wchar_t* kTag = L"GAMESCENEMANAGER";
constexpr float kCameraFieldOfView = 1.0471976f;  // 60 degrees

// The loading screen is redrawn only for visible steps, and always near the end.
constexpr unsigned kProgressStep = 4;
constexpr unsigned kProgressAlwaysAbove = 94;

constexpr Colour kFadeColour{0, 0, 0, 1};
constexpr Colour kCollisionColour{1, 1, 0, 1};
constexpr Colour kSphereColour{1, 1, 1, 1};
constexpr Colour kQuadColour{1, 1, 1, 1};
constexpr Colour kPathPointColour{0, 0, 1, 1};
constexpr Colour kWalkStart{0, 0, 1, 1};
constexpr Colour kWalkEnd{0, 0, 0.5f, 1};
constexpr float kWalkRaise = 25.0f;
constexpr float kCellRaise = 10.0f;
constexpr float kPathPointHalfWidth = 12.5f;
constexpr float kPathPointHeight = 50.0f;
constexpr float kAreaFillAlpha = 0.3f;

std::wstring W(const std::string& s) {
  return Widen(s, 1024);
}

bool IsDirectX(const Engine& engine) {
  return engine.GetDriverType() == DriverType::DirectX;
}

}  // namespace

// After this both cameras exist even without a driver, and the other methods use them unchecked.
// The probe is separate so that SelectCamera can try out views without disturbing the one being
// drawn. The default reporter looks the game up at each report, so it may be set before there is a
// game.
GameSceneManager::GameSceneManager() {
  renderCamera_ = CreateDriverCamera();
  if (!renderCamera_) renderCamera_ = std::make_unique<Camera>();
  probeCamera_ = CreateDriverCamera();
  if (!probeCamera_) probeCamera_ = std::make_unique<Camera>();
  renderCamera_->SetFieldOfView(kCameraFieldOfView);
  probeCamera_->SetFieldOfView(kCameraFieldOfView);
  reporter_ = [](int percent) {
    if (Game* game = GetGame()) game->ShowLoading(percent);
  };
}

// Models let go of the background before it is released, while the engine can still take
// everything back.
GameSceneManager::~GameSceneManager() {
  ForgetBackground();
  ReleaseObjects();
  ReleasePathDisplay();
  if (Engine* engine = GetEngine(); engine && background_) engine->ReleaseImage(background_);
  background_ = nullptr;
}

// ---------------------------------------------------------------------------- loading

void GameSceneManager::ReportProgress(unsigned percent) {
  // After 0 has been shown, 4 is dropped and 5 gets through; from 95 on each report passes. A
  // value that falls back below the last one shown stays silent unless it is that high.
  if (percent > kProgressAlwaysAbove || percent > lastProgress_ + kProgressStep) {
    lastProgress_ = percent;
    if (reporter_) reporter_(static_cast<int>(percent));
  }
}

// Lowers the baseline for a new phase and shows 0 directly, since ReportProgress would swallow a 0
// as too small a step.
void GameSceneManager::ReportStart() {
  lastProgress_ = 0;
  if (reporter_) reporter_(0);
}

// The old scene is gone before the new one is read, so a failed load does not bring it back. On
// success the start script comes last, when entities, networks, lights and the scene name are in
// place.
bool GameSceneManager::LoadScene(const std::string& fileName, bool runStartScript) {
  ReportStart();
  ClearScene();
  loader_.SetProgressCallback([this](unsigned percent) { ReportProgress(percent); });
  std::optional<std::string_view> project;
  // A project name set on the manager outranks the game's, even when it is empty; with neither,
  // the loader gets no name at all.
  if (haveProjectName_) {
    project = projectName_;
  } else if (Game* game = GetGame()) {
    project = game->GetProject().name;
  }
  const bool loaded = loader_.LoadScene(fileName, project);
  if (loaded) {
    PlaceEntities();
    for (std::size_t i = 0; i < loader_.GeometryObjectCount(); ++i)
      pickWorld_.Add(loader_.GetGeometryObject(i));
    ReportStart();
    for (const auto& network : loader_.networks().networks()) {
      network->SetProgressCallback([this](unsigned percent) { ReportProgress(percent); });
      network->ComputeNeighbours();
      // A network that already has its tree keeps it.
      if (!network->tree()) network->BuildTree();
    }
    ReportProgress(100);
    for (std::size_t i = 0; i < loader_.LightCount(); ++i) {
      if (Light* light = loader_.GetLight(i)) light->SetEnabled(true);
    }
    // Must be set before RunSceneScript, which looks the script up by this name and does nothing
    // while it is empty.
    sceneName_ = GetFileTitle(fileName);
    PlaySceneMusic();
    if (runStartScript) RunSceneScript();
  }
  // The time spent loading is no frame's time.
  if (Engine* engine = GetEngine()) engine->UpdateFrameTime();
  return loaded;
}

void GameSceneManager::PlaceEntities() {
  ReportStart();
  EntityManager* entities = GetEntityManager();
  const auto& placements = loader_.placements();
  for (std::size_t i = 0; i < placements.size(); ++i) {
    // An index without an entity is passed over, but still counts towards the progress.
    Entity* entity = entities ? entities->Get(placements[i].entityIndex) : nullptr;
    if (entity) {
      // Placed where the point puts it, but not following the point afterwards.
      entity->Activate();
      Detach(*entity);
    }
    // With 4 placements the reports are 0, 25, 50 and 75. An empty list does not enter the loop,
    // so the division never meets a zero size.
    ReportProgress(static_cast<unsigned>(100 * i / placements.size()));
  }
  ReportProgress(100);
}

// The world transform is taken while the point is still the parent and written back once it is
// not; otherwise the offset from the point would be read as a world position. An entity without a
// model merely loses its point.
void GameSceneManager::Detach(Entity& entity) {
  Clump* model = entity.GetClump();
  const Matrix world = model ? model->GetNode()->GetWorldMatrix() : Matrix();
  entity.PlaceOnPoint(nullptr);
  if (model) {
    model->GetNode()->SetParent(nullptr);
    model->GetNode()->SetMatrix(world);
  }
}

void GameSceneManager::RunSceneScript() {
  if (scripts_ && !sceneName_.empty()) scripts_->RunScript(kScriptScene, sceneName_);
}

// Safe to call with nothing loaded. Pointers into the scene go first (the last cell, the entities'
// points, the borrowed background), then the loader's contents, then what the manager itself
// holds.
void GameSceneManager::ClearScene() {
  depth_ = {};
  cameraIndex_ = -1;
  sceneMusic_.clear();
  followedEntity_ = -1;
  lastCell_ = nullptr;
  // Entities must not keep pointers into the scene about to be freed; they stay where
  // the point put them.
  if (EntityManager* entities = GetEntityManager()) {
    for (int i = 0; i < entities->Count(); ++i) {
      Entity* entity = entities->Get(i);
      // Has to come before loader_.Clear and DeactivateAll: deactivating a GameEntity reads its
      // node's world transform, which would otherwise go through the frame of a freed point.
      if (entity && entity->GetPoint()) Detach(*entity);
    }
  }
  ForgetBackground();
  loader_.Clear();
  pickWorld_.Clear();
  if (Engine* engine = GetEngine(); engine && background_) engine->ReleaseImage(background_);
  background_ = nullptr;
  ReleasePathDisplay();
  ReleaseObjects();
  ResetObjIds();
  showImageAreas_ = false;
  showPathPoints_ = false;
  // The buffers were built from the old networks, so the next display must build its own.
  rebuildPathDisplay_ = true;
  if (EntityManager* entities = GetEntityManager()) entities->DeactivateAll();
  fadeLevel_ = 0;
  fadeSpeed_ = 0;
  flashTimeLeft_ = 0;
  flashDuration_ = 0;
  lastProgress_ = 0;
  // A reset asked for in the old scene must not run in the next one.
  resetRequested_ = false;
  sceneName_.clear();
}

// Takes back the loan of background_ without releasing it; callers do that afterwards. Models with
// some other depth image keep theirs.
void GameSceneManager::ForgetBackground() {
  if (!background_) return;
  EntityManager* entities = GetEntityManager();
  for (int i = 0; entities && i < entities->Count(); ++i) {
    Entity* entity = entities->Get(i);
    Clump* model = entity ? entity->GetClump() : nullptr;
    if (model && model->GetDepthImage() == background_) model->SetDepthImage(nullptr);
  }
  for (MovableObject& object : objects_) {
    if (object.model && object.model->GetDepthImage() == background_) object.model->SetDepthImage(nullptr);
  }
}

// ---------------------------------------------------------------------------- cameras

void GameSceneManager::PoseCamera(Camera& camera, const SceneCamera& scene) const {
  Matrix& m = camera.GetFrame()->GetMatrix();
  m.SetIdentity();
  // An axis of zero length stands for no rotation and leaves the identity.
  if (scene.axis.Length() > 0) m.Rotate(scene.axis, scene.angle, TransformMode::Set);
  m.SetTranslation(scene.position);
  const Engine* engine = GetEngine();
  const float width = engine ? static_cast<float>(engine->GetWidth()) : 640.0f;
  const float height = engine ? static_cast<float>(engine->GetHeight()) : 480.0f;
  // A window of zero height gets an aspect of 1 instead of a division by zero.
  camera.SetAspect(height > 0 ? width / height : 1.0f);
  camera.SetFieldOfView(DegToRad(scene.fieldOfView));
  camera.SetNear(scene.nearClip);
  camera.SetFar(scene.farClip);
}

// Asking for the current camera costs nothing, and an index the scene does not have keeps the
// present view. The order matters: SetupDepthImage reads the pose and clip distances of
// renderCamera_ and may store its values in background_, so both must be ready before it.
void GameSceneManager::SetCamera(int index) {
  if (index == cameraIndex_) return;
  const SceneCamera* scene = index >= 0 ? loader_.GetCamera(static_cast<std::size_t>(index)) : nullptr;
  if (!scene) return;
  Engine* engine = GetEngine();
  ForgetBackground();
  if (engine && background_) engine->ReleaseImage(background_);
  background_ = engine ? engine->LoadImage(scene->renderFile) : nullptr;
  PoseCamera(*renderCamera_, *scene);
  // Failing here is not fatal: the view changes all the same.
  if (!SetupDepthImage(*scene)) WriteLog(kTag, L"ERROR Unable to setup the ZBuffer.");
  // Set before PlaySceneMusic, which finds the camera's own piece through this index.
  cameraIndex_ = index;
  // Starts the wait of kCameraFollowInterval before FollowEntity may switch again, which keeps the
  // view from flickering between two cameras.
  cameraTimer_ = 0;
  WriteLog(kTag, L"Current scene camera: %d", index);
  PlaySceneMusic();
}

// The camera's piece outranks the scene's. Moving to a camera with the same piece does not ask for
// it again, and when neither names one the current music plays on.
void GameSceneManager::PlaySceneMusic() {
  std::string piece = loader_.music();
  const SceneCamera* camera =
      cameraIndex_ >= 0 ? loader_.GetCamera(static_cast<std::size_t>(cameraIndex_)) : nullptr;
  if (camera && !camera->music.empty()) piece = camera->music;
  if (piece.empty() || piece == sceneMusic_) return;
  sceneMusic_ = piece;
  Game* game = GetGame();
  if (GameAudio* audio = game ? game->GetAudio() : nullptr) audio->PlayMusic(piece, kMusicFadeSeconds, true);
}

bool GameSceneManager::SetupDepthImage(const SceneCamera& camera) {
  // Cleared first, so a failure to read the new file does not leave the previous camera's depths
  // for SceneryHides.
  depth_ = {};
  Engine* engine = GetEngine();
  if (!engine) return false;
  engine->SetWorldTransform(nullptr);

  std::vector<unsigned char> bytes;
  Vfs* vfs = GetVfs();
  Vfs local;
  if (camera.depthFile.empty() || !(vfs ? vfs : &local)->ReadAll(camera.depthFile, &bytes)) {
    WriteLog(kTag, L"ERROR Unable to open ZBuffer file: %ls", W(camera.depthFile).c_str());
    return false;
  }
  DepthImage depth;
  switch (DecodeDepthFile(bytes, &depth)) {
    case DepthFileError::None:
      break;
    case DepthFileError::Version:
      WriteLog(kTag, L"ERROR Invalid .zbf version: %ls", W(camera.depthFile).c_str());
      return false;
    case DepthFileError::Size:
      WriteLog(kTag, L"ERROR Invalid .zbf file: %ls", W(camera.depthFile).c_str());
      return false;
  }
  // The driver compares screen pixels against depth pixels one to one.
  const int width = static_cast<int>(engine->GetWidth()), height = static_cast<int>(engine->GetHeight());
  if (width > 0 && height > 0 && (depth.width != width || depth.height != height)) {
    depth = ScaleDepthImage(depth, width, height);
  }

  const float nearClip = renderCamera_->GetNear(), farClip = renderCamera_->GetFar();
  // Written as negations so that NaN is refused along with a near distance of zero and an empty
  // range.
  if (!(nearClip > 0) || !(farClip > nearClip)) return false;
  const Matrix pose = renderCamera_->GetFrame()->GetWorldMatrix();
  // Two points on the view axis, at the near and far distances, are projected to learn which
  // screen depth the driver gives them. From these two samples the file's values are converted to
  // the same scale, whatever the driver's own convention.
  Vector3 atNear, atFar;
  engine->ProjectToScreen(&atNear, pose.TransformPoint({0, 0, nearClip}), renderCamera_.get());
  engine->ProjectToScreen(&atFar, pose.TransformPoint({0, 0, farClip}), renderCamera_.get());
  ConvertDepthValues(depth.values, farClip,
                     DepthProjection::FromSamples(nearClip, atNear.z, farClip, atFar.z));
  // Kept for SceneryHides in addition to what the driver receives, and set even when there is no
  // background to attach it to.
  depth_ = depth;

  // DirectX takes the values as a reference depth buffer for this camera; otherwise they travel
  // with the background image, which must therefore have loaded.
  if (IsDirectX(*engine)) return engine->SetRefZBuffer(depth.values.data(), renderCamera_.get());
  if (!background_) return false;
  // A separate copy, because the image takes ownership of the array while depth_ keeps its own.
  auto values = std::make_unique<float[]>(depth.values.size());
  std::copy(depth.values.begin(), depth.values.end(), values.get());
  background_->SetDepthValues(depth.width, depth.height, std::move(values));
  return true;
}

bool GameSceneManager::SceneryHides(float x, float y, float depth) const {
  // The negated test also turns away NaN, before the casts to an index below.
  if (!(x >= 0 && y >= 0 && x < static_cast<float>(depth_.width) && y < static_cast<float>(depth_.height)))
    return false;
  const std::size_t at =
      static_cast<std::size_t>(y) * static_cast<std::size_t>(depth_.width) + static_cast<std::size_t>(x);
  // Smaller is nearer: with 0.5 stored, a point at depth 0.8 is hidden and one at 0.5 is not. The
  // index drops fractions, so (10.7, 2.3) at a width of 640 reads entry 1290. The size test also
  // covers a missing depth image.
  return at < depth_.values.size() && depth_.values[at] < depth;
}

// A negative index stops the following. The last cell belonged to the previous entity's walk and
// would be a misleading place to start the next search.
void GameSceneManager::SetCameraEntity(int entityIndex) {
  followedEntity_ = entityIndex;
  lastCell_ = nullptr;
}

// Looks for the automatic camera that sees point best. Among cameras whose view axis passes within
// kSelectAxisDistance the smallest depth wins, so depths of 900 and 400 choose the second. If
// there are none, the camera whose axis passes closest is taken, and if no camera sees the point
// the current one stays. On a tie the lower index is kept.
int GameSceneManager::SelectCamera(const Vector3& point) {
  Engine* engine = GetEngine();
  if (!engine) return cameraIndex_;
  const float width = static_cast<float>(engine->GetWidth()),
              height = static_cast<float>(engine->GetHeight());
  int best = -1, fallback = -1;
  float bestDepth = 0, fallbackDistance = 0;
  for (std::size_t i = 0; i < loader_.CameraCount(); ++i) {
    const SceneCamera* scene = loader_.GetCamera(i);
    if (!scene || !scene->autoSelect) continue;
    PoseCamera(*probeCamera_, *scene);
    Vector3 screen;
    engine->ProjectToScreen(&screen, point, probeCamera_.get());
    // The margin leaves out cameras that would show the point right at the edge of the screen.
    if (!(screen.x >= kSelectMargin && screen.x < width - kSelectMargin && screen.y >= kSelectMargin &&
          screen.y < height - kSelectMargin)) {
      continue;
    }
    const Matrix pose = probeCamera_->GetFrame()->GetWorldMatrix();
    const Vector3 position = pose.GetTranslation(), axis = pose.GetRow(2).Normalized();
    const float depth = Plane::FromPointNormal(position, axis).SignedDistance(point);
    // Points behind a camera can still project inside the screen, so the depth along the axis has
    // to be positive.
    if (!(depth > Plane::kThickness)) continue;
    Frustum frustum;
    frustum.Build(*probeCamera_);
    if (!frustum.SphereVisible({point, kSelectRadius})) continue;
    // The axis is a segment from the camera to its far distance, and the distance is measured to
    // the closest point on it.
    const Segment viewAxis{position, position + axis * probeCamera_->GetFar()};
    const float distance = Distance(point, viewAxis.ClosestPoint(point));
    const int index = static_cast<int>(i);
    if (distance <= kSelectAxisDistance) {
      if (best < 0 || depth < bestDepth) best = index, bestDepth = depth;
    } else if (fallback < 0 || distance < fallbackDistance) {
      fallback = index, fallbackDistance = distance;
    }
  }
  if (best >= 0) return best;
  if (fallback >= 0) return fallback;
  return cameraIndex_;
}

void GameSceneManager::FollowEntity() {
  // cameraTimer_ restarts at each camera change, so two automatic switches lie at least the
  // interval apart.
  if (followedEntity_ < 0 || cameraTimer_ < kCameraFollowInterval) return;
  EntityManager* entities = GetEntityManager();
  Entity* entity = entities ? entities->Get(followedEntity_) : nullptr;
  // Only a walking entity changes the view; one that stands still keeps whatever camera a script
  // or an earlier step chose.
  if (!entity || !entity->GetClump() || entity->GetState() != kEntityWalking) return;
  const Vector3 position = GetEntityPosition(*entity);
  // The entity's own network; an entity placed without a point may have none, and then
  // any network of the scene that holds the position will do.
  PathCell* cell = nullptr;
  // The previous cell is offered as a starting place only if it lies in this same network.
  if (PathNetwork* network = loader_.FindNetwork(entity->GetNetworkId())) {
    cell =
        network->FindCellFrom(position, lastCell_ && lastCell_->network() == network ? lastCell_ : nullptr);
  } else {
    for (const auto& any : loader_.networks().networks()) {
      if ((cell = any->FindCell(position))) break;
    }
  }
  // Off the networks the view stays as it is, and lastCell_ is kept for the next attempt.
  if (!cell) return;
  lastCell_ = cell;
  // A camera assigned to the cell is taken without asking whether it sees the entity; the search
  // runs only for cells that name none.
  SetCamera(cell->cameraIndex() >= 0 ? cell->cameraIndex() : SelectCamera(position));
}

// ---------------------------------------------------------------------------- effects

void GameSceneManager::FadeOut() {
  // Level 0 shows the scene and 1 covers it in black, so the fade starts from a clear picture
  // whatever the level was.
  fadeLevel_ = 0;
  fadeSpeed_ = kFadeOutSpeed;
}

// Starts from full black even if no fade-out came before, and gives the input back at once rather
// than when the fade ends.
void GameSceneManager::FadeIn() {
  fadeLevel_ = 1;
  fadeSpeed_ = kFadeInSpeed;
  if (inputSwitch_) inputSwitch_(true);
}

void GameSceneManager::Flash(float duration, float r, float g, float b) {
  flashColour_[0] = r;
  flashColour_[1] = g;
  flashColour_[2] = b;
  // Opacity falls evenly with the time left: a flash of 2 seconds is at 0.25 with half a second to
  // go. A duration of 0 shows nothing.
  flashOpacity_ = 1;
  flashTimeLeft_ = duration;
  flashDuration_ = duration;
}

// ---------------------------------------------------------------------------- movable objects

GameSceneManager::MovableObject* GameSceneManager::FindObject(const std::string& name) {
  // Names match without regard to case, so two objects cannot differ in case alone. The pointer is
  // meant for immediate use, as adding or removing objects may invalidate it.
  for (MovableObject& object : objects_) {
    if (EqualsNoCase(object.name, name)) return &object;
  }
  return nullptr;
}

const GameSceneManager::MovableObject* GameSceneManager::FindObject(const std::string& name) const {
  return const_cast<GameSceneManager*>(this)->FindObject(name);
}

void GameSceneManager::CreateObject(const std::string& name, const std::string& modelFile,
                                    const Vector3& position) {
  // The first object of a name wins; a second request neither moves it nor changes its model.
  if (FindObject(name)) return;
  MovableObject object;
  object.name = name;
  object.modelFile = modelFile;
  Engine* engine = GetEngine();
  // A model that fails to load still leaves an entry: the name is taken and velocities are stored,
  // but nothing moves or is drawn.
  object.model = engine ? engine->LoadModel(modelFile) : nullptr;
  objects_.push_back(std::move(object));
  SetObjectPosition(name, position);
}

void GameSceneManager::DestroyObject(const std::string& name) {
  auto it = std::find_if(objects_.begin(), objects_.end(),
                         [&](const MovableObject& o) { return EqualsNoCase(o.name, name); });
  if (it == objects_.end()) return;
  if (Engine* engine = GetEngine(); engine && it->model) engine->ReleaseClump(it->model);
  objects_.erase(it);
}

void GameSceneManager::SetObjectPosition(const std::string& name, const Vector3& position) {
  MovableObject* object = FindObject(name);
  if (!object || !object->model) return;
  // The whole matrix is replaced, so any rotation the object had is lost along with its old
  // position.
  Matrix place;
  place.SetTranslation(position);
  object->model->GetNode()->SetMatrix(place);
}

Vector3 GameSceneManager::GetObjectPosition(const std::string& name) const {
  const MovableObject* object = FindObject(name);
  if (!object || !object->model) return {};
  return object->model->GetNode()->GetMatrix().GetTranslation();
}

void GameSceneManager::SetObjectVelocity(const std::string& name, const Vector3& velocity) {
  if (MovableObject* object = FindObject(name)) object->velocity = velocity;
}

void GameSceneManager::SetObjectRotVelocity(const std::string& name, const Vector3& axis, float speed) {
  if (MovableObject* object = FindObject(name)) {
    object->rotationAxis = axis;
    object->rotationSpeed = speed;
  }
}

std::vector<GameSceneManager::ObjectState> GameSceneManager::GetObjectStates() const {
  std::vector<ObjectState> states;
  states.reserve(objects_.size());
  for (const MovableObject& object : objects_) {
    ObjectState state{object.name,         object.modelFile,    {}, {}, object.velocity,
                      object.rotationAxis, object.rotationSpeed};
    // An object without a model still reports its name, file and velocities, with position and
    // orientation left empty.
    if (object.model) {
      const Matrix& local = object.model->GetNode()->GetMatrix();
      state.position = local.GetTranslation();
      state.orientation = local.GetEuler();
    }
    states.push_back(std::move(state));
  }
  return states;
}

// Counterpart of GetObjectStates; an object that already exists under the name is left alone.
void GameSceneManager::RestoreObject(const ObjectState& state) {
  if (FindObject(state.name)) return;
  CreateObject(state.name, state.modelFile, state.position);
  MovableObject* object = FindObject(state.name);
  if (!object) return;
  object->velocity = state.velocity;
  object->rotationAxis = state.rotationAxis;
  object->rotationSpeed = state.rotationSpeed;
  // CreateObject has set the position with no rotation, so the matrix is written again with both.
  if (object->model) {
    Matrix place;
    place.SetEuler(state.orientation.x, state.orientation.y, state.orientation.z);
    place.SetTranslation(state.position);
    object->model->GetNode()->SetMatrix(place);
  }
}

Clump* GameSceneManager::GetObjectModel(const std::string& name) const {
  const MovableObject* object = FindObject(name);
  return object ? object->model : nullptr;
}

void GameSceneManager::ReleaseObjects() {
  // Without an engine the models cannot be handed back, but the list is emptied all the same.
  Engine* engine = GetEngine();
  for (MovableObject& object : objects_) {
    if (engine && object.model) engine->ReleaseClump(object.model);
  }
  objects_.clear();
}

// ---------------------------------------------------------------------------- picking

Segment GameSceneManager::PickRay(float x, float y) {
  Segment ray;
  if (Engine* engine = GetEngine()) {
    // Screen depths 0 and 1 give the two ends of the ray, which makes the t of PickFloorPoint a
    // fraction of its length: 0.25 is a quarter of the way from start to end.
    engine->UnprojectFromScreen(&ray.start, {x, y, 0}, 0.0f, renderCamera_.get());
    engine->UnprojectFromScreen(&ray.end, {x, y, 1}, 1.0f, renderCamera_.get());
  }
  return ray;
}

bool GameSceneManager::PickFloorPoint(float x, float y, Vector3* point) {
  const Segment ray = PickRay(x, y);
  float t = -1;
  // On a miss point is left untouched.
  if (!pickWorld_.RayCast(ray, &t)) return false;
  *point = ray.start + (ray.end - ray.start) * t;
  return true;
}

// ---------------------------------------------------------------------------- update

void GameSceneManager::Update(float dt) {
  // A requested reset waits for the start of an update, so objects are not released halfway
  // through one, and it takes the whole frame. The flag is cleared first, which lets the scene
  // script ask for another reset.
  if (resetRequested_) {
    resetRequested_ = false;
    RunReset();
    return;
  }
  Engine* engine = GetEngine();
  if (engine) {
    // Animations advance first; the poses are then rebuilt from them, or the skins keep
    // their bind pose.
    engine->UpdateModels(dt);
    engine->UpdateModels();
  }

  // Capped at the interval: FollowEntity needs no more than that, and the timer does not grow
  // without end.
  cameraTimer_ = std::min(cameraTimer_ + dt, kCameraFollowInterval);
  FollowEntity();

  for (MovableObject& object : objects_) {
    if (!object.model) continue;
    Frame* node = object.model->GetNode();
    // Moved along the parent's axes, so an object that also spins keeps a straight course.
    if (object.velocity.LengthSquared() > 0) node->Translate(object.velocity * dt, TransformMode::Parent);
    if (object.rotationSpeed != 0) node->Rotate(object.rotationAxis, object.rotationSpeed * dt);
  }

  renderCamera_->Update(dt);

  // Time left is nonzero only if Flash was given a nonzero duration, which keeps the division
  // below from meeting a zero.
  if (flashTimeLeft_ != 0) {
    flashTimeLeft_ -= dt;
    if (flashTimeLeft_ < 0) {
      flashTimeLeft_ = 0;
    } else {
      flashOpacity_ = flashTimeLeft_ / flashDuration_;
    }
  }

  if (fadeSpeed_ != 0) {
    fadeLevel_ += dt * fadeSpeed_;
    // The level is clamped and the speed zeroed at either end. A finished fade-out therefore stays
    // black until FadeIn, and a speed of 2 would cover the screen in half a second.
    if (fadeSpeed_ > 0 && fadeLevel_ >= 1) {
      fadeLevel_ = 1;
      fadeSpeed_ = 0;
    } else if (fadeSpeed_ < 0 && fadeLevel_ <= 0) {
      fadeLevel_ = 0;
      fadeSpeed_ = 0;
    }
  }
}

// Puts the loaded scene back to its beginning without reading it again: placed entities return to
// their start points, the others are deactivated, and the scene script runs anew under a fade-in.
void GameSceneManager::RunReset() {
  EntityManager* entities = GetEntityManager();
  const auto& placements = loader_.placements();
  const int count = entities ? entities->Count() : 0;
  // Each entity's first placement, found in one pass over the list.
  std::vector<const ScenePlacement*> firstPlacement(static_cast<std::size_t>(count), nullptr);
  for (const ScenePlacement& p : placements) {
    // Placements whose index lies outside the manager's list are ignored; of several for one
    // entity the first stays.
    if (p.entityIndex >= 0 && p.entityIndex < count &&
        !firstPlacement[static_cast<std::size_t>(p.entityIndex)]) {
      firstPlacement[static_cast<std::size_t>(p.entityIndex)] = &p;
    }
  }
  for (int i = 0; i < count; ++i) {
    Entity* entity = entities->Get(i);
    const ScenePlacement* placed = firstPlacement[static_cast<std::size_t>(i)];
    if (placed) {
      // Activated first, so that an entity deactivated during play has a model again to be moved
      // to its start.
      entity->Activate();
      entity->PlaceOnPoint(nullptr);
      Clump* model = entity->GetClump();
      if (model && placed->startPoint) {
        model->GetNode()->SetParent(nullptr);
        model->GetNode()->SetMatrix(placed->startPoint->node());
      }
    } else if (entity->IsActive()) {
      entity->Deactivate();
    }
  }
  if (scripts_) scripts_->ResetRunningState();
  // Must precede the script: CreateObject ignores a name that is still taken, so an object the
  // script creates again would keep its old place and velocity.
  ReleaseObjects();
  RunSceneScript();
  FadeIn();
}

// ---------------------------------------------------------------------------- drawing

void GameSceneManager::SetShowPathPoints(bool on) {
  showPathPoints_ = on;
  // Only marks the buffers as stale; they are built when the display is next drawn.
  rebuildPathDisplay_ = true;
}

// Queues the background first, then the models and displays, then the flash and finally the fade
// on top. A screen that is fully black or has no camera yet skips the scene, but the two overlays
// are still drawn.
void GameSceneManager::Render() {
  Engine* engine = GetEngine();
  if (!engine) return;
  const Point2 topLeft{0, 0};
  const Point2 bottomRight{static_cast<float>(engine->GetWidth()), static_cast<float>(engine->GetHeight())};
  if (cameraIndex_ >= 0 && fadeLevel_ < 1) {
    if (LightSet* lights = engine->GetLights()) lights->SetAmbient(loader_.ambient());
    if (background_) engine->Submit(background_);
    if (showPathPoints_) RenderPathPoints();
    RenderEntities();
    for (MovableObject& object : objects_) {
      if (object.model) object.model->Queue(renderCamera_.get());
    }
    if (showImageAreas_) RenderImageAreas();
  }
  if (flashTimeLeft_ != 0) {
    engine->AddFilledRect(topLeft, bottomRight,
                          {flashColour_[0], flashColour_[1], flashColour_[2], flashOpacity_});
  }
  if (fadeLevel_ != 0) {
    engine->AddFilledRect(topLeft, bottomRight, {kFadeColour.r, kFadeColour.g, kFadeColour.b, fadeLevel_});
  }
}

// Queues the models of active entities that nobody owns and that are on screen, with the optional
// debugging shapes. Where models redraw scenery over themselves they are collected first and
// queued after the loop in order of distance.
void GameSceneManager::RenderEntities() {
  Engine* engine = GetEngine();
  EntityManager* entities = GetEntityManager();
  if (!engine || !entities) return;
  Camera* camera = renderCamera_.get();
  const bool depthRedraw = engine->GetDriverType() == DriverType::OpenGL && engine->GetZBufferImageEnabled();
  const Vector3 eye = camera->GetFrame()->GetPosition();
  std::vector<std::pair<float, Clump*>> collected;
  for (int i = 0; i < entities->Count(); ++i) {
    Entity* entity = entities->Get(i);
    if (!entity || !entity->IsActive() || entity->IsOwned() || !entity->IsOnScreen()) continue;
    Clump* model = entity->GetClump();
    if (!model) continue;
    // The skeleton is drawn in place of the skin, not over it.
    if (showSkeletons_ && model->GetSkeleton()) {
      model->DrawSkeleton(-1);
    } else if (depthRedraw) {
      // Lends the background, whose depth values tell the model which scenery stands in front of
      // it; ForgetBackground takes it back.
      model->SetDepthImage(background_);
      // The squared distance is enough to sort by and saves the root.
      const Vector3 d = model->GetNode()->GetPosition() - eye;
      collected.emplace_back(d.LengthSquared(), model);
    } else {
      model->SetDepthImage(nullptr);
      model->Queue(camera);
    }
    if (showCollisionModels_) {
      if (CollisionModel* collision = model->GetCollisionModel()) {
        // Moves the shapes to the model's current pose; the posed boxes and spheres read below
        // depend on it.
        collision->Pose(*model);
        for (int p = 0; p < collision->GetPrimitiveCount(); ++p) {
          if (collision->GetKind(p) == CollisionModel::kBox) {
            const auto corners = collision->GetPosedBox(p).GetCorners();
            engine->AddBoxCorners(corners.data(), kCollisionColour);
          } else if (collision->GetKind(p) == CollisionModel::kSphere) {
            const Sphere& s = collision->GetPosedSphere(p);
            engine->AddCircle(s.centre, s.radius, kCollisionColour);
          }
        }
      }
    }
    const Sphere sphere = model->GetBoundingSphere();
    if (showBoundingSpheres_) engine->AddCircle(sphere.centre, sphere.radius, kSphereColour);
    if (showPathPoints_) {
      const std::vector<Vector3> path = entity->GetPath();
      const Vector3 raise{0, kWalkRaise, 0};
      // Starts at 1 and looks back, so an empty path and a single position draw nothing.
      for (std::size_t p = 1; p < path.size(); ++p) {
        engine->AddLine(path[p - 1] + raise, path[p] + raise, kWalkStart, kWalkEnd);
      }
    }
    if (showScreenQuads_) {
      const Matrix pose = camera->GetFrame()->GetWorldMatrix();
      // The same facing square around the bounding sphere that GameEntity::GetScreenRect measures.
      const Vector3 across = (pose.GetRow(0) + pose.GetRow(1)) * sphere.radius;
      Vector3 a, b;
      engine->ProjectToScreen(&a, sphere.centre + across, camera);
      engine->ProjectToScreen(&b, sphere.centre - across, camera);
      engine->AddRectOutline({std::min(a.x, b.x), std::min(a.y, b.y)},
                             {std::max(a.x, b.x), std::max(a.y, b.y)}, kQuadColour);
    }
  }
  // Each model redraws the nearer scenery over itself, so a farther model drawn later
  // would paint the background over a nearer one.
  std::stable_sort(collected.begin(), collected.end(),
                   [](const auto& x, const auto& y) { return x.first > y.first; });
  // Farthest first: squared distances of 400 and 900 are queued as 900, then 400. Equal ones keep
  // the entities' order.
  for (const auto& [distance, model] : collected) model->Queue(camera);
}

void GameSceneManager::RenderImageAreas() {
  // Not tested for null, because Render has done so before calling.
  Engine* engine = GetEngine();
  const float width = static_cast<float>(engine->GetWidth()),
              height = static_cast<float>(engine->GetHeight());
  for (std::size_t i = 0; i < loader_.ImageAreaCount(); ++i) {
    const ImageArea* area = loader_.GetImageArea(i);
    if (!area || area->cameraIndex != cameraIndex_) continue;
    // Areas are stored as fractions of the screen: a lowX of 0.25 at a width of 640 starts at 160,
    // and the area follows the window's size.
    const Point2 low{area->lowX * width, area->lowY * height};
    const Point2 high{area->highX * width, area->highY * height};
    const bool hovered = static_cast<int>(i) == hoveredArea_;
    const Colour line = hovered ? Colour{1, 0, 0, 1} : Colour{0, 1, 0, 1};
    engine->AddFilledRect(low, high, {line.r, line.g, line.b, kAreaFillAlpha});
    engine->AddRectOutline(low, high, line);
  }
}

void GameSceneManager::ReleasePathDisplay() {
  Engine* engine = GetEngine();
  for (VertexBuffer* buffer : pathDisplay_) {
    if (engine) engine->ReleaseVertexBuffer(buffer);
  }
  pathDisplay_.clear();
}

// Builds two buffers for a cell, an outline and a translucent fill, green when convex and red when
// not. Without an engine the rebuild flag stays set, so a later call tries again.
void GameSceneManager::BuildPathDisplay() {
  ReleasePathDisplay();
  Engine* engine = GetEngine();
  if (!engine) return;
  const Vector3 raise{0, kCellRaise, 0};
  for (const auto& network : loader_.networks().networks()) {
    for (const auto& cell : network->cells()) {
      const int corners = static_cast<int>(cell->CornerCount());
      if (corners == 0) continue;
      const Colour colour = cell->IsConvex() ? Colour{0, 1, 0, 1} : Colour{1, 0, 0, 1};
      if (VertexBuffer* loop = engine->CreateVertexBuffer()) {
        loop->Create(corners + 1, 0);
        loop->SetPrimitiveType(kLineStrip);
        loop->SetLit(false);
        // The modulo closes the line: 4 corners give the 5 vertices 0, 1, 2, 3, 0, hence the extra
        // room reserved above.
        for (int c = 0; c <= corners; ++c) loop->AddVertex(cell->CornerPosition(c % corners) + raise, colour);
        pathDisplay_.push_back(loop);
      }
      // Two corners still make a line, but a fan needs three.
      if (corners < 3) continue;
      if (VertexBuffer* fill = engine->CreateVertexBuffer()) {
        fill->Create(corners, 0);
        fill->SetPrimitiveType(kTriangleFan);
        fill->SetLit(false);
        for (int c = 0; c < corners; ++c) {
          fill->AddVertex(cell->CornerPosition(c) + raise, {colour.r, colour.g, colour.b, kAreaFillAlpha});
        }
        pathDisplay_.push_back(fill);
      }
    }
  }
  rebuildPathDisplay_ = false;
}

void GameSceneManager::RenderPathPoints() {
  Engine* engine = GetEngine();
  // Built on first use after a change, then submitted again each frame until SetShowPathPoints or
  // ClearScene marks it stale.
  if (rebuildPathDisplay_) BuildPathDisplay();
  for (VertexBuffer* buffer : pathDisplay_) engine->Submit(buffer);
  // The box stands on the point: one at (100, 0, 200) reaches from (87.5, 0, 187.5) to (112.5, 50,
  // 212.5).
  const Vector3 low{-kPathPointHalfWidth, 0, -kPathPointHalfWidth};
  const Vector3 high{kPathPointHalfWidth, kPathPointHeight, kPathPointHalfWidth};
  for (const auto& network : loader_.networks().networks()) {
    for (const auto& point : network->points()) {
      const Vector3 p = point->GetPosition();
      engine->AddBox(p + low, p + high, kPathPointColour);
    }
  }
}

// ---------------------------------------------------------------------------- module

GameSceneManager* GetGameSceneManager() {
  return GetModule<GameSceneManager>();
}
GameSceneManager& CreateGameSceneManager(ModuleStack& owner) {
  return owner.Start<GameSceneManager>({kTag, L"Init", L"ShutDown"});
}
