/*
 * Turns the objects submitted for a frame into an ordered series of driver calls, and owns the
 * resources they draw with. BeginScene empties the queues and builds the frustum, Submit routes an
 * object by kind and blending, and RenderScene walks the queues in a fixed order, 2D last. Queues
 * hold raw pointers: primitives made by the Add functions live in frameObjects_ until the next
 * BeginScene, while other objects must be kept alive by their submitter. Cached images, sprites
 * and fonts are shared by name and counted, so a successful load needs one matching release.
 * Shutdown frees the caches before the driver stops.
 */
#include "render/engine.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <limits>

#include "core/clock.h"
#include "core/log.h"
#include "core/module.h"
#include "core/text.h"
#include "render/frame.h"

namespace {

constexpr double kFpsWindowSeconds = 1.0;
// Counts the terminator too, so at most 2047 characters of a formatted text are shown.
constexpr std::size_t kPrintCapacity = 2048;

// The getter is a parameter because images are keyed by GetName and fonts by GetPath. A hit does
// not touch the reference count: the caller must call AddRef before handing the object out.
template <class T>
T* FindByName(std::vector<std::unique_ptr<T>>& list, const std::string& name,
              const std::string& (T::*getName)() const) {
  for (auto& item : list) {
    if (EqualsNoCase(((*item).*getName)(), name)) return item.get();
  }
  return nullptr;
}

// Counted release by identity; the pointer is never dereferenced unless found.
template <class T>
void CountedRelease(std::vector<std::unique_ptr<T>>& list, T* object) {
  // A null or already released pointer matches no entry, so releasing it does nothing.
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == object; });
  if (it == list.end()) return;
  if ((*it)->DropRef() != 0) return;
  list.erase(it);
}

// Swapping with an empty temporary gives the storage back, which clear() would not do. It is meant
// for shutdown, when no next frame will reuse the capacity.
template <class T>
void ReleaseQueue(std::vector<T>& v) {
  std::vector<T>().swap(v);
}

// Queues keep their storage from frame to frame: the next frame needs as much again.
template <class T>
void EmptyQueue(std::vector<T>& v) {
  v.clear();
}

}  // namespace

// ---------------------------------------------------------------------------- Frustum

void Frustum::Build(Camera& camera) {
  // Rows 0, 1 and 2 of the world matrix serve as the camera's right, up and forward axes. They are
  // normalized so that a scaled frame does not bend the side planes.
  Matrix world = camera.GetFrame()->GetWorldMatrix();
  Vector3 pos = world.GetTranslation();
  Vector3 r = world.GetRow(0).Normalized();
  Vector3 u = world.GetRow(1).Normalized();
  Vector3 f = world.GetRow(2).Normalized();
  float tanV = std::tan(camera.GetFieldOfView() * 0.5f);
  float tanH = tanV * camera.GetAspect();
  // Normalizing n makes n . p + d a true distance in world units, which SphereVisible needs to
  // compare it with a radius. The term -Dot(n, point) puts the given point exactly on the plane.
  auto set = [&](int i, Vector3 n, const Vector3& point) {
    n.Normalize();
    planes[i] = {n.x, n.y, n.z, -Dot(n, point)};
  };
  set(0, f, pos + f * camera.GetNear());
  set(1, -f, pos + f * camera.GetFar());
  set(2, r + f * tanH, pos);
  set(3, -r + f * tanH, pos);
  set(4, -u + f * tanV, pos);
  set(5, u + f * tanV, pos);
}

// Rejects a sphere only when it lies wholly behind one plane. The test is conservative: a sphere
// near a corner can be outside the volume and still pass, which costs a draw but never drops a
// visible object.
bool Frustum::SphereVisible(const Sphere& s) const {
  for (const auto& p : planes) {
    if (p[0] * s.centre.x + p[1] * s.centre.y + p[2] * s.centre.z + p[3] < -s.radius) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------- Engine

Engine::Engine(std::unique_ptr<Driver> driver) : driver_(std::move(driver)) {
  // A null driver is replaced by the base Driver, so the other methods can use driver_ without a
  // null check.
  if (!driver_) driver_ = std::make_unique<Driver>();
  const char* frame = std::getenv("QM_CAPTURE_FRAME");
  const char* path = std::getenv("QM_CAPTURE_PATH");
  // Text that is not a number gives 0, and negative numbers are raised to 0, so the special value
  // -1 cannot come from the variable itself.
  if (frame && *frame) captureFrame_ = std::max(0L, std::strtol(frame, nullptr, 10));
  if (path && *path) {
    capturePath_ = path;
    // A path without a positive frame number means every frame. A frame number of 120 without a
    // path means that one frame, saved as capture.png.
    if (captureFrame_ == 0) captureFrame_ = -1;
  } else if (captureFrame_ != 0) {
    capturePath_ = "capture.png";
  }
}

Engine::~Engine() {
  // The caches hold API objects: they go while the driver's context still exists.
  if (driver_->IsReady()) {
    driver_->MakeCurrent();
    ReleaseResources();
    driver_->Stop();
  }
}

// The order matters: the window and size fields, the dictionaries and the windowed flag are all
// set before Start, which receives this engine and the caps. A failed Start returns false with the
// dictionaries and the clock already created.
bool Engine::InitEngine(const EngineSettings& settings) {
  if (const wchar_t* tag = driver_->LogTag()) WriteLog(tag, L"InitEngine(%ls)", driver_->Name());
  WriteLog(L"ENGINE", L"InitEngine");
  window_ = settings.window;
  windowClass_ = settings.windowClass;
  windowTitle_ = settings.windowTitle;
  width_ = settings.width;
  height_ = settings.height;
  colorBits_ = settings.colorBits;
  // The factory is read only here, so it must be registered before InitEngine. Without one there
  // is no model store, and the model and animation loaders return null.
  if (ModelStoreFactory factory = GetModelStoreFactory()) modelDictionary_ = factory(*this);
  textureDictionary_ = std::make_unique<TextureDictionary>(this);
  clock_ = std::make_unique<Clock>();
  // Makes the next UpdateFrameTime measure from the clock just created instead of from times left
  // by an earlier run.
  timeStarted_ = false;
  BuildAlphaTestTextures();
  modelQuality_ = static_cast<int>(settings.modelQuality);
  caps_.windowed = !settings.fullscreen;
  if (!driver_->Start(*this, settings, &caps_)) return false;
  return CreateRenderResources();
}

bool Engine::CreateRenderResources() {
  lights_ = NewLightSet();
  // Both switches are on by default in the class but are cleared here, so a caller who wants bump
  // mapping or planar shadows must set them after start-up.
  effects_ &= ~kEffectBumpMapping;
  shadowFlags_ &= ~kShadowPlanar;
  renderStates_ = NewRenderStates();
  return driver_->CreateRenderResources();
}

void Engine::StopEngine() {
  if (const wchar_t* tag = driver_->LogTag()) WriteLog(tag, L"StopEngine (%ls)", driver_->Name());
  // The context must be current before anything is freed, and Stop comes last because the lights
  // and render states are driver objects too.
  driver_->MakeCurrent();
  ReleaseResources();
  lights_.reset();
  renderStates_.reset();
  viewNames_.clear();
  currentView_ = -1;
  driver_->Stop();
}

void Engine::ReleaseResources() {
  WriteLog(L"ENGINE", L"StopEngine");
  video_.reset();
  // Clear runs while the member still points at the store. reset() nulls the member before it
  // destroys the store, so releases coming back through the engine at that point would be ignored.
  if (modelDictionary_) modelDictionary_->Clear();
  modelDictionary_.reset();
  // Frame primitives may point at fonts and sprites: they go first.
  frameObjects_.clear();
  for (auto* list : {&opaqueList_, &blendedList_, &sortedAlphaList_, &vertexBufferList_, &screenList_,
                     &glowList_, &skyList_, &shadowCasterList_, &imageList_}) {
    ReleaseQueue(*list);
  }
  // Everything below may release textures into the dictionary, so it is cleared last.
  images_.clear();
  vertexBuffers_.clear();
  sprites_.clear();
  fonts_.clear();
  meshes_.clear();
  if (textureDictionary_) textureDictionary_->Clear();
  textureDictionary_.reset();
  clock_.reset();
}

bool Engine::AddView(const std::string& name) {
  if (!caps_.windowed) return false;
  for (const std::string& v : viewNames_) {
    if (EqualsNoCase(v, name)) return false;
  }
  // The name is stored only after the driver has made the view, because a position in viewNames_
  // doubles as the view index passed to the driver.
  if (!driver_->CreateView(name)) return false;
  viewNames_.push_back(name);
  return true;
}

// An unknown name passes -1 to the driver. Names are compared without regard to case, and AddView
// refuses duplicates, so at most one entry matches.
void Engine::SelectView(const std::string& name) {
  currentView_ = -1;
  for (std::size_t i = 0; i < viewNames_.size(); ++i) {
    if (EqualsNoCase(viewNames_[i], name)) currentView_ = static_cast<int>(i);
  }
  driver_->SelectView(currentView_);
}

void Engine::RemoveView(const std::string& name) {
  // Walks backwards so that erasing an entry does not shift the ones still to be checked.
  for (std::size_t i = viewNames_.size(); i-- > 0;) {
    if (!EqualsNoCase(viewNames_[i], name)) continue;
    driver_->DestroyView(static_cast<int>(i));
    viewNames_.erase(viewNames_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // Erasing lowers the index of every later view, so a remembered index could now mean another
  // view. It is dropped whichever view was removed.
  currentView_ = -1;
}

void Engine::SetScreenSize(int width, int height) {
  width_ = static_cast<std::uint32_t>(width);
  height_ = static_cast<std::uint32_t>(height);
}

void Engine::GetScreenSize(int* width, int* height) const {
  *width = static_cast<int>(width_);
  *height = static_cast<int>(height_);
}

void Engine::SetTextureQuality(int level) {
  textureFilter_ = level;
  driver_->SetTextureQuality(level);
}

// Call once per frame. The delta is the time in seconds since the previous call; a missing clock
// is created on the spot.
void Engine::UpdateFrameTime() {
  if (!clock_) clock_ = std::make_unique<Clock>();
  double t = static_cast<double>(clock_->ElapsedMs()) * 0.001;
  if (!timeStarted_) {
    // The first frame measures from the clock's creation at engine start.
    lastTime_ = 0;
    lastFpsTime_ = 0;
    timeStarted_ = true;
  }
  frameDelta_ = static_cast<float>(t - lastTime_);
  lastTime_ = t;
  ++frameCounter_;
  // The rate is the number of calls in the window, not divided by its real length, and it holds
  // until the next window ends. Calls at 0.5, 1.0 and 1.5 s report 3 at the third, since 1.0 is
  // not yet greater than the limit.
  if (t - lastFpsTime_ > kFpsWindowSeconds) {
    framesPerSecond_ = static_cast<float>(frameCounter_);
    frameCounter_ = 0;
    lastFpsTime_ = t;
  }
}

void Engine::PrintW(int x, int y, const Colour& colour, const wchar_t* format, ...) {
  wchar_t buffer[kPrintCapacity];
  // If formatting fails before anything is written, the text drawn is empty rather than stack
  // contents.
  buffer[0] = L'\0';
  va_list args;
  va_start(args, format);
  // An over-long text is reported as failure; whatever prefix was written is shown.
  std::vswprintf(buffer, kPrintCapacity, format, args);
  va_end(args);
  buffer[kPrintCapacity - 1] = L'\0';
  DrawSystemTextW(buffer, colour, x, y);
}

void Engine::Print(int x, int y, const Colour& colour, const char* format, ...) {
  char buffer[kPrintCapacity];
  va_list args;
  va_start(args, format);
  // A longer text is cut and still terminated, so no extra terminator is needed here as in PrintW.
  std::vsnprintf(buffer, kPrintCapacity, format, args);
  va_end(args);
  DrawSystemText(buffer, colour, x, y);
}

// ---------------------------------------------------------------------------- caches

Image* Engine::LoadImage(const std::string& name, int /*flags*/) {
  if (Image* found = FindByName<Image>(images_, name, &Image::GetName)) {
    found->AddRef();
    return found;
  }
  std::unique_ptr<Image> image = NewImage();
  if (!image || !image->Load(name, true)) {
    WriteLog(L"ENGINE", L"ERROR Unable to load image: %hs", name.c_str());
    return nullptr;
  }
  images_.push_back(std::move(image));
  return images_.back().get();
}

Sprite* Engine::LoadSprite(const std::string& name) {
  // Has its own loop instead of FindByName because a sprite's name is a C string that may be null;
  // an unnamed sprite never matches.
  for (auto& s : sprites_) {
    const char* n = s->GetName();
    if (n && EqualsNoCase(n, name)) {
      s->AddRef();
      return s.get();
    }
  }
  std::unique_ptr<Sprite> sprite = NewSprite();
  if (!sprite || !sprite->Load(name)) {
    WriteLog(L"ENGINE", L"ERROR Unable to load sprite: %hs", name.c_str());
    return nullptr;
  }
  sprites_.push_back(std::move(sprite));
  return sprites_.back().get();
}

Font* Engine::LoadFont(const std::string& name) {
  if (Font* found = FindByName<Font>(fonts_, name, &Font::GetPath)) {
    found->AddRef();
    return found;
  }
  std::unique_ptr<Font> font = NewFont();
  // The path is set first because Load takes no name. It is also the key that later LoadFont calls
  // search by.
  if (font) font->SetPath(name);
  if (!font || !font->Load()) {
    WriteLog(L"ENGINE", L"ERROR Unable to load font: %hs", name.c_str());
    return nullptr;
  }
  fonts_.push_back(std::move(font));
  return fonts_.back().get();
}

// The engine keeps ownership and the caller gets a plain pointer. It stays valid when the list
// grows, because only the unique_ptr moves, not the mesh.
Mesh* Engine::CreateMesh() {
  std::unique_ptr<Mesh> mesh = NewMesh();
  if (!mesh) return nullptr;
  meshes_.push_back(std::move(mesh));
  return meshes_.back().get();
}

VertexBuffer* Engine::CreateVertexBuffer() {
  std::unique_ptr<VertexBuffer> buffer = NewVertexBuffer();
  if (!buffer) return nullptr;
  vertexBuffers_.push_back(std::move(buffer));
  return vertexBuffers_.back().get();
}

void Engine::ReleaseImage(Image* image) {
  CountedRelease(images_, image);
}
void Engine::ReleaseSprite(Sprite* sprite) {
  CountedRelease(sprites_, sprite);
}
void Engine::ReleaseFont(Font* font) {
  CountedRelease(fonts_, font);
}
void Engine::ReleaseMesh(Mesh* mesh) {
  CountedRelease(meshes_, mesh);
}

// No count is kept for buffers: the first release destroys the object, and every other pointer to
// it then dangles. An unknown pointer is ignored.
void Engine::ReleaseVertexBuffer(VertexBuffer* buffer) {
  auto it = std::find_if(vertexBuffers_.begin(), vertexBuffers_.end(),
                         [&](const auto& p) { return p.get() == buffer; });
  if (it != vertexBuffers_.end()) vertexBuffers_.erase(it);
}

// Returns null before InitEngine and after StopEngine, when there is no dictionary.
Texture* Engine::LoadTexture(const std::string& name) {
  return textureDictionary_ ? textureDictionary_->LoadTexture(name) : nullptr;
}
Texture* Engine::LoadBumpMap(const std::string& name) {
  return textureDictionary_ ? textureDictionary_->LoadBumpMap(name) : nullptr;
}
void Engine::ReleaseTexture(Texture* texture) {
  if (textureDictionary_ && texture) textureDictionary_->Release(texture);
}
Clump* Engine::LoadModel(const std::string& name) {
  return modelDictionary_ ? modelDictionary_->LoadModel(name) : nullptr;
}
Animation* Engine::LoadAnimation(const std::string& name) {
  return modelDictionary_ ? modelDictionary_->LoadAnimation(name) : nullptr;
}
void Engine::ReleaseAnimation(Animation* animation) {
  if (modelDictionary_) modelDictionary_->ReleaseAnimation(animation);
}
void Engine::ReleaseClump(Clump* clump) {
  if (modelDictionary_) modelDictionary_->ReleaseClump(clump);
}
void Engine::UpdateModels() {
  if (modelDictionary_) modelDictionary_->UpdateModels();
}
void Engine::UpdateModels(float value) {
  if (modelDictionary_) modelDictionary_->UpdateModels(value);
}

namespace {
VideoPlayerFactory gVideoFactory = nullptr;
}  // namespace

void SetVideoPlayerFactory(VideoPlayerFactory factory) {
  // A player that already exists is kept; a new factory takes effect when GetVideo next has to
  // create one.
  gVideoFactory = factory;
}

VideoPlayerFactory GetVideoPlayerFactory() {
  return gVideoFactory;
}

// Creates the player on first use. With no factory, or one that returns null, the NullVideoPlayer
// stands in. A player whose Init fails is discarded, so the next call tries again.
VideoPlayer* Engine::GetVideo() {
  if (video_) return video_.get();
  std::unique_ptr<VideoPlayer> player;
  if (gVideoFactory) player = gVideoFactory(static_cast<int>(driverType_));
  if (!player) player = std::make_unique<NullVideoPlayer>();
  if (!player->Init()) return nullptr;
  video_ = std::move(player);
  return video_.get();
}

// ---------------------------------------------------------------------------- frame

bool Engine::BeginScene(Camera* camera) {
  inScene_ = 1;
  camera_ = camera;
  if (camera_) camera_->Apply();
  // The queues are emptied before frameObjects_, since they may point at its objects.
  for (auto* list : {&opaqueList_, &blendedList_, &sortedAlphaList_, &vertexBufferList_, &screenList_,
                     &glowList_, &skyList_, &shadowCasterList_, &imageList_}) {
    EmptyQueue(*list);
  }
  frameObjects_.clear();
  stats_.fill(0);
  // Without a camera the old frustum stays in place, and Submit skips culling.
  if (camera_) frustum_.Build(*camera_);
  return true;
}

// The order of the tests decides the queue: sky nodes, glow pools and images leave first, then
// screen and vertex buffer kinds, whatever their blending. Only model nodes are culled.
void Engine::Submit(RenderObject* object) {
  if (!object) return;
  ++stats_[kStatSubmitted];
  int kind = object->GetKind();
  RenderModelNode* node = nullptr;
  if (kind == KindModelNode) {
    node = static_cast<RenderModelNode*>(object);
    // Casters are collected before culling, because an object outside the view can still throw a
    // shadow into it.
    if (shadowFlags_ & kShadowPlanar) shadowCasterList_.push_back(object);
    if (node && node->IsSky()) {
      skyList_.push_back(object);
      ++stats_[kStatSkyQueued];
      return;
    }
  }
  if (kind == KindGlowPool) {
    glowList_.push_back(object);
    ++stats_[kStatGlowQueued];
    return;
  }
  if (kind == KindImage) {
    imageList_.push_back(object);
    ++stats_[kStatOpaqueQueued];
    return;
  }
  bool blended = object->IsBlended();
  bool sorted = object->IsAlphaSorted();
  if (IsScreenKind(kind)) {
    screenList_.push_back(object);
    ++stats_[kStatScreenQueued];
    return;
  }
  if (IsVertexBufferKind(kind)) {
    vertexBufferList_.push_back(object);
    ++stats_[kStatVertexBufferQueued];
    return;
  }
  bool visible = true;
  if (node) {
    visible = !camera_ || frustum_.SphereVisible(node->GetBoundingSphere());
    // Opaque nodes need the depth as well: DrawModelNode uses it to decide on bump mapping.
    node->UpdateViewDepth(camera_);
  }
  // An object that is both blended and sorted goes to the blended list. The queued counters rise
  // even for culled nodes, so queued minus drawn includes what culling removed.
  if (blended || sorted) {
    if (visible) {
      (blended ? blendedList_ : sortedAlphaList_).push_back(object);
      if (!node) object->UpdateViewDepth(camera_);
    }
    ++stats_[kStatAlphaQueued];
  } else {
    if (visible) opaqueList_.push_back(object);
    ++stats_[kStatOpaqueQueued];
  }
}

// The glyphs are copied, but the font is only pointed at and must live until RenderScene. Submit
// stores the raw address, which stays good when ownership then moves into frameObjects_.
void Engine::AddScreenText(Font* font, std::span<const PlacedGlyph> glyphs) {
  auto object = std::make_unique<ScreenTextObject>();
  object->font = font;
  object->glyphs.assign(glyphs.begin(), glyphs.end());
  Submit(object.get());
  frameObjects_.push_back(std::move(object));
}

void Engine::AddFilledRect(const Point2& topLeft, const Point2& bottomRight, const Colour& colour) {
  auto object = std::make_unique<ScreenRectObject>(KindScreenFilledRect);
  object->topLeft = topLeft;
  object->bottomRight = bottomRight;
  object->colour = colour;
  Submit(object.get());
  frameObjects_.push_back(std::move(object));
}

void Engine::AddRectOutline(const Point2& topLeft, const Point2& bottomRight, const Colour& colour) {
  auto object = std::make_unique<ScreenRectObject>(KindScreenRect);
  object->topLeft = topLeft;
  object->bottomRight = bottomRight;
  object->colour = colour;
  Submit(object.get());
  frameObjects_.push_back(std::move(object));
}

void Engine::AddScreenSprite(Sprite* sprite, const Vector3& position, const Colour& colour) {
  auto object = std::make_unique<ScreenSpriteObject>();
  object->sprite = sprite;
  object->position = position;
  object->colour = colour;
  object->SetOrder(-static_cast<int>(frameObjects_.size()));
  Submit(object.get());
  frameObjects_.push_back(std::move(object));
}

void Engine::AddBox(const Vector3& min, const Vector3& max, const Colour& colour) {
  // Corners 0 to 3 go round the face at min.z and 4 to 7 round the face at max.z in the same
  // order, so corner i + 4 shares x and y with corner i.
  Vector3 corners[8] = {
      {min.x, min.y, min.z}, {max.x, min.y, min.z}, {max.x, max.y, min.z}, {min.x, max.y, min.z},
      {min.x, min.y, max.z}, {max.x, min.y, max.z}, {max.x, max.y, max.z}, {min.x, max.y, max.z},
  };
  AddBoxCorners(corners, colour);
}

void Engine::AddBoxCorners(const Vector3 corners[8], const Colour& colour) {
  auto object = std::make_unique<BoxObject>();
  std::copy(corners, corners + 8, object->corners.begin());
  object->colour = colour;
  Submit(object.get());
  frameObjects_.push_back(std::move(object));
}

void Engine::AddMarker(Frame* frame, const Vector3& size, const Colour& colour) {
  auto object = std::make_unique<MarkerObject>();
  object->frame = frame;
  object->size = size;
  object->colour = colour;
  object->UpdateViewDepth(camera_);
  Submit(object.get());
  frameObjects_.push_back(std::move(object));
}

void Engine::AddCircle(const Vector3& centre, float radius, const Colour& colour) {
  auto object = std::make_unique<CircleObject>();
  object->colour = colour;
  object->centre = centre;
  for (int i = 0; i < CircleObject::kPoints; ++i) {
    float a = static_cast<float>(i) * CircleObject::kStep;
    // Points are offsets from the centre in the z = 0 plane, starting on the x axis: radius 2
    // gives (2, 0, 0) for i = 0. The centre is stored separately.
    object->points[i] = {radius * std::cos(a), radius * std::sin(a), 0};
  }
  Submit(object.get());
  frameObjects_.push_back(std::move(object));
}

void Engine::AddQuad(const Vector3& c0, const Vector3& c1, const Vector3& c2, const Vector3& c3,
                     const Colour& colour) {
  auto object = std::make_unique<QuadObject>();
  object->corners = {c0, c1, c2, c3};
  object->colour = colour;
  Submit(object.get());
  frameObjects_.push_back(std::move(object));
}

void Engine::AddLine(const Vector3& p0, const Vector3& p1, const Colour& colour0, const Colour& colour1) {
  auto object = std::make_unique<LineObject>();
  object->p0 = p0;
  object->p1 = p1;
  object->colour0 = colour0;
  object->colour1 = colour1;
  Submit(object.get());
  frameObjects_.push_back(std::move(object));
}

// A null material clears the material but leaves the bound texture alone.
void Engine::ApplyMaterial(Material* material) {
  SetMaterial(material);
  if (material) SetTexture(material->GetTexture());
}

void Engine::SetTextureOnly(Texture* texture) {
  SetMaterial(nullptr);
  SetTexture(texture);
}

void Engine::SortTransparent(std::vector<RenderObject*>& list) {
  // A NaN depth (a degenerate camera) would break the ordering std::sort relies on.
  auto key = [](float d) { return std::isnan(d) ? -std::numeric_limits<float>::infinity() : d; };
  std::sort(list.begin(), list.end(), [&](RenderObject* a, RenderObject* b) {
    float da = key(a->GetViewDepth()), db = key(b->GetViewDepth());
    if (da != db) return da > db;
    return a->GetOrder() > b->GetOrder();
  });
}

void Engine::DrawModelNode(RenderModelNode* node) {
  if (!node) return;
  Frame* frame = node->GetFrame();
  // With skinning off the meshes receive a null pose.
  const SkinPose* pose = skinningEnabled_ ? node->GetPose() : nullptr;
  const Colour* tint = node->GetTint();
  float depth = node->GetViewDepth();
  Sphere sphere = node->GetBoundingSphere();
  // The switch is changed for this node alone and restored at the end; otherwise one distant node
  // would turn bump mapping off for everything drawn after it.
  int savedEffects = effects_;
  // No bump mapping beyond a few radii: the detail would not show.
  if (bumpDistanceFactor_ > 0 && sphere.radius * bumpDistanceFactor_ < depth) effects_ &= ~kEffectBumpMapping;
  for (Mesh* mesh : node->GetMeshes()) {
    if (mesh) mesh->Draw(frame, pose, tint);
  }
  Image* depthImage = node->GetDepthImage();
  if (caps_.depthImageOverlay && zBufferImageEnabled_ && depthImage && camera_) {
    Matrix cam = camera_->GetFrame()->GetWorldMatrix();
    Vector3 a = cam.GetRow(0), b = cam.GetRow(1), c = cam.GetRow(2);
    Vector3 p0, p1, pd;
    // The two points are opposite corners of a square with side 2 * radius, centred on the sphere
    // and parallel to the camera's right and up axes.
    ProjectToScreen(&p0, sphere.centre + (a + b) * sphere.radius, camera_);
    ProjectToScreen(&p1, sphere.centre - (a + b) * sphere.radius, camera_);
    // Supplies the depth for the image from a point half a radius nearer the camera than the
    // centre: for radius 2, one unit nearer.
    ProjectToScreen(&pd, sphere.centre - c * (0.5f * sphere.radius), camera_);
    // Sorts the coordinates, since either projected point may have the smaller x or y on screen.
    Point2 mn{std::min(p0.x, p1.x), std::min(p0.y, p1.y)};
    Point2 mx{std::max(p0.x, p1.x), std::max(p0.y, p1.y)};
    depthImage->DrawDepthRect(mn, mx, pd.z);
  }
  effects_ = savedEffects;
}

void Engine::Draw3DList(const std::vector<RenderObject*>& list, int drawnCounter) {
  for (RenderObject* object : list) {
    SetWorldTransform(nullptr);
    // Untextured objects would otherwise be drawn with the texture left by the previous one.
    if (!object->IsTextured()) SetTexture(nullptr);
    switch (object->GetKind()) {
      case KindModelNode:
        DrawModelNode(static_cast<RenderModelNode*>(object));
        break;
      case KindQuad:
        DrawQuad(*static_cast<QuadObject*>(object));
        break;
      case KindCustom:
        if (auto* custom = dynamic_cast<CustomRenderObject*>(object)) custom->Draw();
        break;
      default:
        // Kinds with no case here are skipped and not counted as drawn.
        continue;
    }
    ++stats_[drawnCounter];
  }
}

void Engine::RenderScene() {
  inScene_ = 0;
  if (camera_) camera_->Finish();
  if (!driver_->IsReady()) return;
  driver_->BeginFrame();
  // The camera was applied before the clear; the matrices survive it.
  RenderPasses();
  int w = 0, h = 0;
  GetScreenSize(&w, &h);
  driver_->BeginScreen(w, h);
  RenderScreenPass();
  driver_->EndScreen();
  // The camera belongs to the caller and may be gone by the next frame, so the pointer is not
  // kept.
  camera_ = nullptr;
}

void Engine::Present() {
  if (!driver_->IsReady()) return;
  ++presentCount_;
  // Capture comes after the count and before the driver presents: the first frame is number 1, and
  // the back buffer cannot be relied on once it has been swapped.
  CaptureIfAsked();
  driver_->Present();
}

void Engine::CaptureIfAsked() {
  if (captureFrame_ == 0) return;
  // A positive number matches a single frame, and -1 passes for every frame.
  if (captureFrame_ > 0 && presentCount_ != captureFrame_) return;
  std::vector<std::uint8_t> rgba;
  int w = 0, h = 0;
  // A failed read is skipped without a log entry. When one frame was asked for there is no second
  // attempt, because the count has moved on.
  if (!ReadFrame(&rgba, &w, &h)) return;
  // The path comes from the environment: only "%d" is replaced, it is never a format.
  std::string path = capturePath_;
  if (std::size_t at = path.find("%d"); at != std::string::npos) {
    // Frame 12 with the path shot%d.png is saved as shot12.png. Only the first "%d" is replaced.
    path.replace(at, 2, std::to_string(presentCount_));
  }
  const wchar_t* tag = driver_->LogTag() ? driver_->LogTag() : L"ENGINE";
  if (SavePngRgba(path, w, h, rgba.data())) {
    WriteLog(tag, L"Frame %ld saved to %hs", presentCount_, path.c_str());
  } else {
    WriteLog(tag, L"ERROR Unable to save frame %ld to %hs", presentCount_, path.c_str());
  }
}

// Opaque geometry comes before the blended and sorted passes, because blending needs the colours
// behind it to be drawn already. Multisampling is on from after the sky to the end of the sorted
// pass.
void Engine::RenderPasses() {
  RenderStates* states = renderStates_.get();
  LightSet* lights = lights_.get();
  // The lights are chosen again each frame, so switching effects or lights between frames takes
  // effect without further calls.
  bumpLight_ = (effects_ & kEffectBumpMapping) && lights ? lights->GetFirstEnabledLight() : nullptr;
  shadowLight_ = (shadowFlags_ & kShadowPlanar) && lights ? lights->GetShadowLight() : nullptr;
  if (lights) lights->ApplyLights();
  if (states) states->Reset();
  driver_->SetFillMode(wireframe_);
  auto begin = [&](int pass) {
    if (states) states->BeginPass(pass);
  };
  auto end = [&](int pass) {
    if (states) states->EndPass(pass);
  };

  if (!skyList_.empty()) {
    if (lights) lights->ApplyBlackAmbient();
    begin(kPassSky);
    Draw3DList(skyList_, kStatSkyDrawn);
    end(kPassSky);
  }
  if (caps_.multisampleActive) driver_->SetMultisample(true);
  if (imagesEnabled_ && !imageList_.empty()) {
    begin(kPassImages);
    for (RenderObject* object : imageList_) {
      // The cast relies on Submit putting only KindImage objects in this list. They count as
      // opaque, matching the counter Submit raised.
      static_cast<Image*>(object)->DrawFullScreen();
      ++stats_[kStatOpaqueDrawn];
    }
    end(kPassImages);
  }
  if (!shadowCasterList_.empty() && shadowLight_ && shadowLight_->IsEnabled()) {
    begin(kPassShadows);
    for (RenderObject* object : shadowCasterList_) {
      DrawShadow(static_cast<RenderModelNode*>(object), shadowLight_);
    }
    end(kPassShadows);
  }
  // Needed after the sky pass, which set the ambient light to black.
  if (lights) lights->ApplyAmbient();
  begin(kPassOpaque);
  Draw3DList(opaqueList_, kStatOpaqueDrawn);
  end(kPassOpaque);

  SetTexture(nullptr);
  if (lights) lights->ApplyAmbient();
  begin(kPassVertexBuffers);
  for (RenderObject* object : vertexBufferList_) {
    SetWorldTransform(nullptr);
    switch (object->GetKind()) {
      case KindVertexBuffer:
        static_cast<VertexBuffer*>(object)->Draw();
        break;
      case KindLine:
        DrawLine(*static_cast<LineObject*>(object));
        break;
      case KindBox:
        DrawBox(*static_cast<BoxObject*>(object));
        break;
      case KindCircle:
        DrawCircle(*static_cast<CircleObject*>(object));
        break;
      case KindMarker:
        DrawMarker(*static_cast<MarkerObject*>(object));
        break;
      default:
        continue;
    }
    ++stats_[kStatVertexBufferDrawn];
  }
  end(kPassVertexBuffers);

  if (lights) lights->ApplyAmbient();
  begin(kPassBlended);
  Draw3DList(blendedList_, kStatAlphaDrawn);
  end(kPassBlended);

  // Only this list is ordered by depth; the blended list above is drawn in the order of
  // submission.
  SortTransparent(sortedAlphaList_);
  if (lights) lights->ApplyAmbient();
  begin(kPassSorted);
  Draw3DList(sortedAlphaList_, kStatAlphaDrawn);
  end(kPassSorted);

  if (caps_.multisampleActive) driver_->SetMultisample(false);

  // Glow objects are drawn outside any pass, and neither the world transform nor the texture is
  // reset between them.
  for (RenderObject* object : glowList_) {
    if (auto* glow = dynamic_cast<CustomRenderObject*>(object)) glow->Draw();
    ++stats_[kStatGlowDrawn];
  }
}

void Engine::RenderScreenPass() {
  RenderStates* states = renderStates_.get();
  int current = kPassNone;
  // Draws in submission order, so later items cover earlier ones. A pass is opened only when the
  // kind of blending changes: plain, plain, blended, plain opens three passes. Grouping by pass
  // would save state changes but alter what covers what.
  for (RenderObject* object : screenList_) {
    SetWorldTransform(nullptr);
    if (!object->IsTextured()) SetTexture(nullptr);
    int pass = object->IsBlended()       ? kPassScreenBlended
               : object->IsAlphaSorted() ? kPassScreenTransparent
                                         : kPassScreen;
    if (states && pass != current) {
      if (current != kPassNone) states->EndPass(current);
      states->BeginPass(pass);
      current = pass;
    }
    switch (object->GetKind()) {
      case KindScreenSprite: {
        auto* s = static_cast<ScreenSpriteObject*>(object);
        if (s->sprite) s->sprite->Draw({s->position.x, s->position.y}, s->colour);
        break;
      }
      case KindScreenText: {
        auto* t = static_cast<ScreenTextObject*>(object);
        if (t->font) t->font->DrawGlyphs(t->glyphs);
        break;
      }
      case KindScreenFilledRect:
        DrawFilledRect(*static_cast<ScreenRectObject*>(object));
        break;
      case KindScreenRect:
        DrawRectOutline(*static_cast<ScreenRectObject*>(object));
        break;
      default:
        continue;
    }
    ++stats_[kStatScreenDrawn];
  }
  // Closes the last pass; an empty list opened none.
  if (states && current != kPassNone) states->EndPass(current);
}

// ---------------------------------------------------------------------------- factories

Engine* GetEngine() {
  return GetModule<Engine>();
}

// These factories look up the running engine at each call. The caller owns the result: it is not
// entered in the engine's caches, so StopEngine does not free it.
std::unique_ptr<Image> CreateDriverImage() {
  return GetEngine() ? GetEngine()->NewImage() : nullptr;
}
std::unique_ptr<Sprite> CreateDriverSprite() {
  return GetEngine() ? GetEngine()->NewSprite() : nullptr;
}
std::unique_ptr<Font> CreateDriverFont() {
  return GetEngine() ? GetEngine()->NewFont() : nullptr;
}
std::unique_ptr<Mesh> CreateDriverMesh() {
  return GetEngine() ? GetEngine()->NewMesh() : nullptr;
}
std::unique_ptr<VertexBuffer> CreateDriverVertexBuffer() {
  return GetEngine() ? GetEngine()->NewVertexBuffer() : nullptr;
}
std::unique_ptr<Texture> CreateDriverTexture() {
  return GetEngine() ? GetEngine()->NewTexture() : nullptr;
}
std::unique_ptr<Material> CreateDriverMaterial() {
  return GetEngine() ? GetEngine()->NewMaterial() : nullptr;
}
std::unique_ptr<Light> CreateDriverLight() {
  return GetEngine() ? GetEngine()->NewLight() : nullptr;
}
std::unique_ptr<LightSet> CreateDriverLightSet() {
  return GetEngine() ? GetEngine()->NewLightSet() : nullptr;
}
std::unique_ptr<RenderStates> CreateDriverRenderStates() {
  return GetEngine() ? GetEngine()->NewRenderStates() : nullptr;
}
std::unique_ptr<Camera> CreateDriverCamera() {
  return GetEngine() ? GetEngine()->NewCamera() : nullptr;
}

namespace {
ModelStoreFactory gModelStoreFactory = nullptr;
}  // namespace

void SetModelStoreFactory(ModelStoreFactory factory) {
  gModelStoreFactory = factory;
}
ModelStoreFactory GetModelStoreFactory() {
  return gModelStoreFactory;
}
