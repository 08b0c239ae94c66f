// The single owner of the current scene: loads it through its SceneLoader, places the
// scene's entities, runs the scene's script, shows the current camera's background with
// its stored depth so that entities behind painted scenery are hidden, switches cameras
// (on request or by following an entity), keeps the movable objects scripts create, draws
// fades, flashes and the debugging overlays, and answers picking questions. Log tag
// "GAMESCENEMANAGER".
//
// Loading alone makes no camera current: the scene's script or camera following does.
// Without a scene or a current camera only the flash and fade layers are drawn.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/math.h"
#include "world/depth_file.h"
#include "world/pick_world.h"
#include "world/scene_loader.h"

class Camera;
class Clump;
class Entity;
class Image;
class PathCell;
class SceneScriptRunner;
class VertexBuffer;

class GameSceneManager {
 public:
  using ProgressReporter = std::function<void(int percent)>;

  // Following re-checks the followed entity's camera this often (seconds).
  static constexpr float kCameraFollowInterval = 2.0f;
  static constexpr float kFadeOutSpeed = 0.5f;   // to black in two seconds
  static constexpr float kFadeInSpeed = -0.25f;  // from black in four seconds
  // Automatic selection: how far inside the window the point must project (pixels),
  // the radius of the sphere tested against the frustum, and the largest distance
  // from a camera's viewing axis that still makes a candidate.
  static constexpr float kSelectMargin = 10.0f;
  static constexpr float kSelectRadius = 5.0f;
  static constexpr float kSelectAxisDistance = 1500.0f;
  // How long the music of one place cross-fades into the next's.
  static constexpr float kMusicFadeSeconds = 2.0f;

  GameSceneManager();
  virtual ~GameSceneManager();
  GameSceneManager(const GameSceneManager&) = delete;
  GameSceneManager& operator=(const GameSceneManager&) = delete;

  // The loading screen's percentages; by default the game's ShowLoading.
  void SetProgressReporter(ProgressReporter reporter) { reporter_ = std::move(reporter); }
  // Borrowed; null runs no scene script.
  void SetScriptRunner(SceneScriptRunner* runner) { scripts_ = runner; }
  // The project whose scenes are accepted; by default the game's project name.
  void SetProjectName(std::string name) { projectName_ = std::move(name); }

  // Always clears first, so a failed load leaves no scene. A saved game is loaded
  // without the scene's start-up script: the save puts back what it would have done.
  bool LoadScene(const std::string& fileName, bool runStartScript = true);
  void ClearScene();

  // Nothing happens when index is already current. An index outside the scene's
  // cameras is ignored. A camera that names its music (or, naming none, the scene's)
  // cross-fades into it when it is not the piece the scene asked for last.
  void SetCamera(int index);
  int GetCamera() const { return cameraIndex_; }
  // -1 stops following.
  void SetCameraEntity(int entityIndex);
  int GetCameraEntity() const { return followedEntity_; }
  // The camera the automatic selection picks for a world point: of the auto-select
  // cameras that see it well inside the window, the one it is nearest in front of.
  int SelectCamera(const Vector3& point);

  void FadeOut();
  // Also gives the player the controls back (see SetUserInputSwitch).
  void FadeIn();
  // Called with true whenever a fade-in starts; null: nothing to switch.
  void SetUserInputSwitch(std::function<void(bool on)> inputSwitch) { inputSwitch_ = std::move(inputSwitch); }
  bool IsFadeEnded() const { return fadeSpeed_ == 0.0f; }
  float fadeLevel() const { return fadeLevel_; }
  void Flash(float duration, float r, float g, float b);
  bool IsFlashEnded() const { return flashTimeLeft_ == 0.0f; }
  float flashOpacity() const { return flashOpacity_; }
  // Runs at the start of the next update.
  void RequestReset() { resetRequested_ = true; }

  // Movable objects. Names compare ignoring case; an unknown name is ignored and a
  // name in use cannot be created again. A model that cannot load leaves the object
  // without one.
  void CreateObject(const std::string& name, const std::string& modelFile, const Vector3& position);
  void DestroyObject(const std::string& name);
  void SetObjectPosition(const std::string& name, const Vector3& position);
  // The origin when the name is unknown or has no model.
  Vector3 GetObjectPosition(const std::string& name) const;
  void SetObjectVelocity(const std::string& name, const Vector3& velocity);
  void SetObjectRotVelocity(const std::string& name, const Vector3& axis, float speed);
  std::size_t ObjectCount() const { return objects_.size(); }
  // A movable object as a saved game keeps it; orientation is (pitch, yaw, roll).
  struct ObjectState {
    std::string name;
    std::string modelFile;
    Vector3 position;
    Vector3 orientation;
    Vector3 velocity;
    Vector3 rotationAxis;
    float rotationSpeed = 0;
    bool operator==(const ObjectState&) const = default;
  };
  // In creation order.
  std::vector<ObjectState> GetObjectStates() const;
  // Creates the object as the state has it (a name in use is left alone).
  void RestoreObject(const ObjectState& state);
  Clump* GetObjectModel(const std::string& name) const;

  // The scene geometry under a window pixel; false when the ray hits none.
  bool PickFloorPoint(float x, float y, Vector3* point);
  // The ray under a window pixel, from the near plane to the far plane.
  Segment PickRay(float x, float y);
  // True when the current camera's painted scenery at a screen pixel lies nearer than
  // a projected depth (0 near plane, 1 far plane): what stands there is hidden. False
  // off the screen and where the camera has no depth image.
  bool SceneryHides(float x, float y, float depth) const;

  void SetShowImageAreas(bool on) { showImageAreas_ = on; }
  void SetShowPathPoints(bool on);
  void SetShowSkeletons(bool on) { showSkeletons_ = on; }
  void SetShowBoundingSpheres(bool on) { showBoundingSpheres_ = on; }
  void SetShowScreenQuads(bool on) { showScreenQuads_ = on; }
  void SetShowCollisionModels(bool on) { showCollisionModels_ = on; }
  bool showImageAreas() const { return showImageAreas_; }
  bool showPathPoints() const { return showPathPoints_; }
  bool showSkeletons() const { return showSkeletons_; }
  bool showBoundingSpheres() const { return showBoundingSpheres_; }
  bool showScreenQuads() const { return showScreenQuads_; }
  bool showCollisionModels() const { return showCollisionModels_; }
  // The image area under the cursor is drawn red; -1 for none.
  void SetHoveredImageArea(int index) { hoveredArea_ = index; }

  void Update(float dt);
  void Render();

  SceneLoader& GetSceneLoader() { return loader_; }
  Camera* GetRenderCamera() const { return renderCamera_.get(); }
  Image* background() const { return background_; }
  float cameraTimer() const { return cameraTimer_; }
  // The base name of the loaded scene file, empty without a scene.
  const std::string& sceneName() const { return sceneName_; }

 private:
  struct MovableObject {
    std::string name;
    std::string modelFile;
    Clump* model = nullptr;
    Vector3 velocity;
    Vector3 rotationAxis;
    float rotationSpeed = 0;
  };

  void ReportProgress(unsigned percent);
  // Starts the loading screen's bar again from 0.
  void ReportStart();
  // Clumps that were given the background for the depth redraw must not keep it.
  void ForgetBackground();
  void PlaceEntities();
  // Off its point, keeping where the point put it.
  static void Detach(Entity& entity);
  void RunSceneScript();
  void RunReset();
  // Gives camera the pose and projection of scene camera index.
  void PoseCamera(Camera& camera, const SceneCamera& scene) const;
  void PlaySceneMusic();
  bool SetupDepthImage(const SceneCamera& camera);
  void FollowEntity();
  void ReleaseObjects();
  void ReleasePathDisplay();
  void BuildPathDisplay();
  void RenderEntities();
  void RenderImageAreas();
  void RenderPathPoints();
  MovableObject* FindObject(const std::string& name);
  const MovableObject* FindObject(const std::string& name) const;

  SceneLoader loader_;
  PickWorld pickWorld_;
  std::unique_ptr<Camera> renderCamera_;
  std::unique_ptr<Camera> probeCamera_;
  std::string projectName_;
  bool haveProjectName_ = false;
  std::string sceneName_;
  // The piece the scene last asked the game's audio for: a script's music goes on until
  // the scene's own changes with the place.
  std::string sceneMusic_;
  // The current camera's depth image as projected depth, screen-sized, for SceneryHides.
  DepthImage depth_;
  int cameraIndex_ = -1;
  Image* background_ = nullptr;

  bool showImageAreas_ = false;
  bool showPathPoints_ = false;
  bool showSkeletons_ = false;
  bool showBoundingSpheres_ = false;
  bool showScreenQuads_ = false;
  bool showCollisionModels_ = false;
  bool rebuildPathDisplay_ = true;
  int hoveredArea_ = -1;
  std::vector<VertexBuffer*> pathDisplay_;

  int followedEntity_ = -1;
  PathCell* lastCell_ = nullptr;
  float cameraTimer_ = 0;

  float fadeLevel_ = 0;
  float fadeSpeed_ = 0;
  float flashColour_[3] = {0, 0, 0};
  float flashOpacity_ = 0;
  float flashTimeLeft_ = 0;
  float flashDuration_ = 0;
  bool resetRequested_ = false;
  unsigned lastProgress_ = 0;

  std::vector<MovableObject> objects_;
  ProgressReporter reporter_;
  std::function<void(bool on)> inputSwitch_;
  SceneScriptRunner* scripts_ = nullptr;
};

class ModuleStack;
GameSceneManager* GetGameSceneManager();
// Logs "Init" under "GAMESCENEMANAGER"; the owner's release logs "ShutDown".
GameSceneManager& CreateGameSceneManager(ModuleStack& owner);
