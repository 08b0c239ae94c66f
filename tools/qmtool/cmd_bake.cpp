// qmtool bake: the background picture and the depth file of every camera of a scene
// source that names a 3D set ("set = file.obj" in its [camera] record).
//
//   qmtool bake <scene source> <out folder>
//
// The set is drawn from the camera at 640 x 480 with the scene's ambient colour and
// lights by the runtime's own engine (the Direct3D driver's software device on a hidden
// window, SDL_VIDEODRIVER=dummy where there is no display), so the picture is framed exactly
// as the game frames it; where the set has nothing the picture shows a plain sky. The depth of each pixel is
// the eye-space distance along the viewing axis of the set's nearest surface under the pixel's centre, the
// far distance where there is none. Both files are named by the camera's render and depth names (their file
// part) inside the out folder, and read back through the runtime's loaders.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "core/vfs.h"
#include "drivers/drivers.h"
#include "models/clump.h"
#include "models/model_dictionary.h"
#include "models/model_writer.h"
#include "obj_set.h"
#include "output_file.h"
#include "platform/window.h"
#include "render/engine.h"
#include "world/depth_file.h"
#include "world/scene_loader.h"
#include "world/scene_source.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// What shows where the set has nothing, as far away as the far distance.
constexpr Colour kSky{0.55f, 0.72f, 0.92f, 1};

bool ReadFile(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// The set as a model document next to copies of its textures, for the engine to load.
bool WriteSetModel(const ObjSet& set, const std::filesystem::path& folder, std::string* modelPath) {
  std::filesystem::create_directories(folder / "Textures");
  ModelDocument doc;
  for (const ObjSet::Material& m : set.materials) {
    ModelReader::MaterialRecord record;
    record.name = "M" + std::to_string(doc.materials.size());
    for (int i = 0; i < 3; ++i) {
      record.ambient[i] = m.ambient[static_cast<std::size_t>(i)];
      record.diffuse[i] = m.diffuse[static_cast<std::size_t>(i)];
    }
    if (!m.texture.empty()) {
      const std::string file = std::filesystem::path(m.texture).filename().string();
      std::error_code ec;
      std::filesystem::copy_file(m.texture, folder / "Textures" / file,
                                 std::filesystem::copy_options::overwrite_existing, ec);
      if (ec) {
        std::fprintf(stderr, "qmtool bake: cannot copy texture %s\n", m.texture.c_str());
        return false;
      }
      record.texture = file;
    }
    doc.materials.push_back(record);
  }
  for (const ObjSet::Group& g : set.groups) {
    ModelReader::SubMesh sub;
    for (std::size_t i = 0; i < set.materials.size(); ++i) {
      if (set.materials[i].name == g.material) sub.material = doc.materials[i].name;
    }
    sub.vertexCount = static_cast<int>(g.corners.size());
    sub.faceCount = sub.vertexCount / 3;
    sub.texCoordSets = g.textured ? 1 : 0;
    sub.use32BitIndexes = sub.vertexCount > 65535;
    for (std::size_t i = 0; i < g.corners.size(); ++i) {
      const ObjSet::Corner& c = g.corners[i];
      ModelReader::Vertex v;
      v.position[0] = c.position.x, v.position[1] = c.position.y, v.position[2] = c.position.z;
      v.normal[0] = c.normal.x, v.normal[1] = c.normal.y, v.normal[2] = c.normal.z;
      v.texCoords[0][0] = c.u, v.texCoords[0][1] = c.v;
      sub.vertices.push_back(v);
      sub.indices.push_back(static_cast<std::uint32_t>(i));
    }
    doc.subMeshes.push_back(std::move(sub));
  }
  *modelPath = (folder / "Set.qmm").string();
  return WriteOutputFile("qmtool bake", *modelPath, WriteModelDocument(doc));
}

void PoseCamera(Camera* camera, const SceneData::Camera& c) {
  Matrix& m = camera->GetFrame()->GetMatrix();
  m.SetIdentity();
  if (c.axis.Length() > 0) m.Rotate(c.axis, c.angle, TransformMode::Set);
  m.SetTranslation(c.position);
  camera->SetAspect(static_cast<float>(kWidth) / kHeight);
  camera->SetFieldOfView(DegToRad(c.fieldOfView));
  camera->SetNear(c.nearClip);
  camera->SetFar(c.farClip);
}

std::vector<Light*> AddLights(Engine* engine, const SceneData& scene) {
  std::vector<Light*> lights;
  LightSet* set = engine->GetLights();
  set->SetAmbient(scene.ambient);
  for (const SceneData::Light& l : scene.lights) {
    if (l.type != 0 && l.type != 1) continue;
    Light* light = set->CreateLight(l.type == 0 ? kLightDirectional : kLightPoint);
    if (!light) continue;
    ConfigureSceneLight(*light, l, scene.version);
    light->SetEnabled(true);
    lights.push_back(light);
  }
  return lights;
}

// Two-sided: the ray's parameter of the hit, or a negative value.
double HitTriangle(const Vector3& origin, const Vector3& dir, const Vector3& a, const Vector3& b,
                   const Vector3& c) {
  const double e1[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
  const double e2[3] = {double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
  const double d[3] = {dir.x, dir.y, dir.z};
  const double p[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0]};
  const double det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
  if (std::fabs(det) < 1e-12) return -1;
  const double inv = 1.0 / det;
  const double s[3] = {double(origin.x) - a.x, double(origin.y) - a.y, double(origin.z) - a.z};
  const double u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) * inv;
  if (u < 0 || u > 1) return -1;
  const double q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
  const double v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) * inv;
  if (v < 0 || u + v > 1) return -1;
  return (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) * inv;
}

// The depth of every pixel centre: the rays come from unprojecting the pixel at the
// near and the far plane, both affine in the pixel position, so three corners fix them.
DepthImage TraceDepth(Engine* engine, Camera* camera, const ObjSet& set) {
  Vector3 n0, nx, ny, f0, fx, fy;
  engine->UnprojectFromScreen(&n0, {0, 0, 0}, 0, camera);
  engine->UnprojectFromScreen(&nx, {1, 0, 0}, 0, camera);
  engine->UnprojectFromScreen(&ny, {0, 1, 0}, 0, camera);
  engine->UnprojectFromScreen(&f0, {0, 0, 1}, 1, camera);
  engine->UnprojectFromScreen(&fx, {1, 0, 1}, 1, camera);
  engine->UnprojectFromScreen(&fy, {0, 1, 1}, 1, camera);
  nx -= n0, ny -= n0, fx -= f0, fy -= f0;
  const Matrix pose = camera->GetFrame()->GetWorldMatrix();
  const Vector3 eye = pose.GetTranslation(), forward = pose.GetRow(2).Normalized();
  const float farClip = camera->GetFar(), nearClip = camera->GetNear();

  DepthImage depth{kWidth, kHeight, std::vector<float>(static_cast<std::size_t>(kWidth) * kHeight, farClip)};
  std::vector<double> best(depth.values.size(), -1);
  auto ray = [&](double x, double y, Vector3* origin, Vector3* dir) {
    const float fx0 = static_cast<float>(x), fy0 = static_cast<float>(y);
    *origin = n0 + nx * fx0 + ny * fy0;
    *dir = (f0 + fx * fx0 + fy * fy0) - *origin;
  };
  for (const ObjSet::Group& g : set.groups) {
    for (std::size_t i = 0; i + 2 < g.corners.size(); i += 3) {
      const Vector3& a = g.corners[i].position;
      const Vector3& b = g.corners[i + 1].position;
      const Vector3& c = g.corners[i + 2].position;
      // Only the pixels the triangle can cover; all of them when it reaches behind the
      // near plane, where its projection folds over.
      int x0 = 0, y0 = 0, x1 = kWidth - 1, y1 = kHeight - 1;
      bool inFront = true;
      for (const Vector3* p : {&a, &b, &c}) inFront = inFront && Dot(*p - eye, forward) > nearClip;
      if (inFront) {
        float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
        for (const Vector3* p : {&a, &b, &c}) {
          Vector3 s;
          engine->ProjectToScreen(&s, *p, camera);
          minX = std::min(minX, s.x), maxX = std::max(maxX, s.x);
          minY = std::min(minY, s.y), maxY = std::max(maxY, s.y);
        }
        x0 = std::max(0, static_cast<int>(std::floor(minX)) - 1);
        y0 = std::max(0, static_cast<int>(std::floor(minY)) - 1);
        x1 = std::min(kWidth - 1, static_cast<int>(std::ceil(maxX)) + 1);
        y1 = std::min(kHeight - 1, static_cast<int>(std::ceil(maxY)) + 1);
      }
      for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
          Vector3 origin, dir;
          ray(x + 0.5, y + 0.5, &origin, &dir);
          const double t = HitTriangle(origin, dir, a, b, c);
          if (t < 0 || t > 1) continue;
          const std::size_t at = static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x);
          if (best[at] >= 0 && best[at] <= t) continue;
          best[at] = t;
          const Vector3 hit = origin + dir * static_cast<float>(t);
          depth.values[at] = std::min(farClip, Dot(hit - eye, forward));
        }
      }
    }
  }
  return depth;
}

// The runtime's loaders must read exactly what was written.
bool CheckBack(const std::string& picture, const std::string& depthFile, const DepthImage& depth) {
  Image image;
  if (!LoadPng(std::wstring(picture.begin(), picture.end()), &image) || image.GetWidth() != kWidth ||
      image.GetHeight() != kHeight) {
    std::fprintf(stderr, "qmtool bake: %s does not read back as a %d x %d picture\n", picture.c_str(), kWidth,
                 kHeight);
    return false;
  }
  std::string bytes;
  DepthImage back;
  if (!ReadFile(depthFile, &bytes) ||
      DecodeDepthFile(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), &back) !=
          DepthFileError::None ||
      back.width != depth.width || back.height != depth.height || back.values != depth.values) {
    std::fprintf(stderr, "qmtool bake: %s does not read back as written\n", depthFile.c_str());
    return false;
  }
  return true;
}

// The line of the "set =" key of the source's camera'th [camera] record, 0 when none.
int SetLine(const std::string& text, std::size_t camera) {
  std::size_t pos = 0, cameras = 0;
  int line = 0;
  bool inCamera = false;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string l = text.substr(pos, end - pos);
    pos = end + 1;
    ++line;
    l.erase(0, l.find_first_not_of(" \t"));
    if (l.compare(0, 1, "[") == 0) {
      inCamera = l.compare(0, 8, "[camera]") == 0;
      if (inCamera) ++cameras;
    } else if (inCamera && cameras == camera + 1 && l.compare(0, 3, "set") == 0 &&
               l.find_first_not_of(" \t", 3) != std::string::npos && l[l.find_first_not_of(" \t", 3)] == '=') {
      return line;
    }
  }
  return 0;
}

int BakeCamera(Engine* engine, const SceneData& scene, const SceneData::Camera& c, const std::string& setPath,
               const std::filesystem::path& out, const std::string& where) {
  ObjSet set;
  std::string error;
  if (!ReadObjSet(setPath, &set, &error)) {
    std::fprintf(stderr, "%s: the set of camera %s: %s\n", where.c_str(), c.name.c_str(), error.c_str());
    return 1;
  }
  const std::filesystem::path work = out / (".bake_" + c.name);
  std::string modelPath;
  if (!WriteSetModel(set, work, &modelPath)) return 1;
  Clump* model = engine->LoadModel(modelPath);
  if (!model) {
    std::fprintf(stderr, "qmtool bake: the engine cannot load the set %s\n", setPath.c_str());
    std::filesystem::remove_all(work);
    return 1;
  }
  std::unique_ptr<Camera> camera = CreateDriverCamera();
  PoseCamera(camera.get(), c);
  std::vector<Light*> lights = AddLights(engine, scene);

  std::vector<std::uint8_t> rgba;
  int w = 0, h = 0;
  bool drawn = engine->BeginScene(camera.get());
  if (drawn) {
    model->Queue(camera.get());
    engine->RenderScene();
    drawn = engine->ReadFrame(&rgba, &w, &h) && w == kWidth && h == kHeight;
  }
  engine->Present();
  const DepthImage depth = TraceDepth(engine, camera.get(), set);
  for (Light* light : lights) engine->GetLights()->RemoveLight(light);
  engine->ReleaseClump(model);
  std::filesystem::remove_all(work);
  if (!drawn) {
    std::fprintf(stderr, "qmtool bake: the engine drew no %d x %d frame for camera %s\n", kWidth, kHeight,
                 c.name.c_str());
    return 1;
  }

  const std::string picture = (out / std::filesystem::path(c.renderFile).filename()).string();
  const std::string depthFile = (out / std::filesystem::path(c.depthFile).filename()).string();
  if (!SavePngRgba(picture, kWidth, kHeight, rgba.data())) {
    std::fprintf(stderr, "qmtool bake: cannot write %s\n", picture.c_str());
    return 1;
  }
  const std::vector<std::uint8_t> bytes = EncodeDepthFile(depth);
  if (!WriteOutputFile("qmtool bake", depthFile, bytes)) return 1;
  if (!CheckBack(picture, depthFile, depth)) return 1;
  std::size_t covered = 0;
  for (float v : depth.values) covered += v < c.farClip;
  std::printf("baked camera %s: %s, %s (%zu triangles, %.1f%% of the pixels covered)\n", c.name.c_str(),
              picture.c_str(), depthFile.c_str(), set.TriangleCount(),
              100.0 * static_cast<double>(covered) / static_cast<double>(depth.values.size()));
  return 0;
}

int RunBake(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: qmtool bake <scene source> <out folder>\n");
    return 2;
  }
  const std::string& source = args[0];
  const std::filesystem::path out = args[1];
  std::string text;
  if (!ReadFile(source, &text)) {
    std::fprintf(stderr, "qmtool bake: cannot read %s\n", source.c_str());
    return 1;
  }
  SceneData scene;
  std::vector<std::string> sets;
  std::string error;
  if (!ParseSceneSource(text, GetDirectory(source), &scene, &error, &sets)) {
    std::fprintf(stderr, "%s: %s\n", source.c_str(), error.c_str());
    return 1;
  }
  std::filesystem::create_directories(out);

  // The software device draws into memory: a hidden window of the dummy driver is all it
  // needs, without a display or a desktop session's runtime folder to look for.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  platform::WindowConfig config;
  config.width = kWidth;
  config.height = kHeight;
  std::unique_ptr<platform::Window> window = platform::Window::Create(config);
  if (!window) {
    std::fprintf(stderr, "qmtool bake: no window (SDL_VIDEODRIVER=dummy runs without a display)\n");
    return 1;
  }
  CreateVfs(VfsNames::Any);  // the maker's own files, wherever they lie
  RegisterModel3DDictionary();
  EngineSettings settings;
  settings.window = window.get();
  // The software Direct3D device draws the same bytes on every machine.
  if (!CreateEngine(DriverType::DirectX) || !GetEngine()->InitEngine(settings)) {
    std::fprintf(stderr, "qmtool bake: the engine does not start\n");
    DestroyEngine();
    ReleaseVfs();
    return 1;
  }
  Engine* engine = GetEngine();
  engine->SetClearColor(kSky);
  int status = 0, baked = 0;
  for (std::size_t i = 0; i < scene.cameras.size() && status == 0; ++i) {
    if (sets[i].empty()) continue;
    status = BakeCamera(engine, scene, scene.cameras[i], sets[i], out,
                        source + ":" + std::to_string(SetLine(text, i)));
    ++baked;
  }
  engine->StopEngine();
  DestroyEngine();
  ReleaseVfs();
  if (status == 0 && baked == 0) std::printf("qmtool bake: no camera of %s names a set\n", source.c_str());
  return status;
}

const bool registered = RegisterCommand(
    {"bake", "<scene source> <out folder>: background pictures and depth files from 3D sets", &RunBake});

}  // namespace
