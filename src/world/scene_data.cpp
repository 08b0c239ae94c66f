/*
 * Turns the bytes of a scene file into a SceneData and back again. DecodeScene checks the magic
 * and the version, then hands the rest to ReadBody, which reads the sections in file order and
 * calls ReadTree for a network's tree. EncodeScene writes the same fields in the same order, so a
 * change to one side needs its twin in the other. The readers share one BinaryReader and test its
 * failure state between records and before large steps, not after each field. Fields that came
 * with a later version are read and written only from that version on.
 */
#include "world/scene_data.h"

#include <algorithm>

#include "core/binary_reader.h"

namespace {

// Smallest record sizes, so that a count can never ask for more than the file holds.
constexpr std::size_t kMinGeometry = 4 + 16 + 4 + 4;
// Counted with empty strings, 4 bytes each, and without autoSelect: a version 1 or 2 file lacks
// that field, so adding its 4 bytes here could refuse a good older file. kMinLight leaves out
// extra, and kMinNetwork the tree flag, for the same reason.
constexpr std::size_t kMinCamera = 4 + 4 + 12 + 12 + 4 + 4 + 4 + 4 + 4 + 4;
constexpr std::size_t kMinArea = 4 + 4 + 4 + 8 + 8 + kTextRefFileSize + 16;
constexpr std::size_t kMinNetwork = 4 + 4 + 4 + 4;
constexpr std::size_t kMinPoint = 4 + 4 + 12 + 12 + 4;
constexpr std::size_t kMinCell = 4 + 4 + 4;
constexpr std::size_t kMinLight = 4 + 16 + 12 + 12 + 4 + 4;
constexpr std::size_t kMinPlacement = 4 + 4 + 4;
// The smallest node is a leaf without cells: its kind and a count of zero, 8 bytes.
constexpr std::size_t kMinTreeNode = 4 + 4;

Vector3 ReadVector(BinaryReader& in) {
  float x = in.F32(), y = in.F32();
  // Braces evaluate left to right, so z is read after x and y; as plain function arguments the
  // reads would have no fixed order.
  return {x, y, in.F32()};
}

Colour ReadColour(BinaryReader& in) {
  float r = in.F32(), g = in.F32(), b = in.F32();
  return {r, g, b, in.F32()};
}

void WriteVector(BinaryWriter& out, const Vector3& v) {
  out.F32(v.x);
  out.F32(v.y);
  out.F32(v.z);
}

void WriteColour(BinaryWriter& out, const Colour& c) {
  out.F32(c.r);
  out.F32(c.g);
  out.F32(c.b);
  out.F32(c.a);
}

// The tree is stored flat and without a node count, so its end is worked out from the child flags.
// A split with two children takes owed from 1 to 0 and then to 2; two leaves bring it back to 0,
// and the loop ends with three nodes. They stay in file order, which EncodeScene relies on.
bool ReadTree(BinaryReader& in, std::vector<SceneData::TreeNode>* tree, SceneDecodeResult* result) {
  // Nodes still owed by the split nodes read so far; the tree ends when none is.
  std::uint64_t owed = 1;
  while (owed > 0) {
    --owed;
    SceneData::TreeNode node;
    node.kind = in.I32();
    if (!in.ok()) return false;
    if (node.kind == -1) {
      std::uint32_t count = in.Count(4);
      node.cells.reserve(count);
      for (std::uint32_t i = 0; i < count; ++i) node.cells.push_back(in.U32());
    } else if (node.kind == 0) {
      node.point = ReadVector(in);
      node.normal = ReadVector(in);
      node.right = in.Flag();
      node.left = in.Flag();
      owed += (node.right ? 1 : 0) + (node.left ? 1 : 0);
    } else {
      // Set here so that DecodeScene reports the bad kind; an error still at None becomes
      // Truncated there.
      result->error = SceneDecodeError::BadTreeNode;
      result->badKind = node.kind;
      return false;
    }
    if (!in.ok()) return false;
    // Every node owed takes at least kMinTreeNode more bytes.
    if (owed > in.remaining() / kMinTreeNode) {
      in.Fail();
      return false;
    }
    tree->push_back(std::move(node));
  }
  return true;
}

// Returns false on the first failure and may leave half-read records in *out, which DecodeScene
// then clears.
bool ReadBody(BinaryReader& in, std::uint32_t version, SceneData* out, SceneDecodeResult* result) {
  out->project = in.String(kSceneMaxString);
  // The counts of geometry, cameras, lights and placements stand together at the front, but the
  // lights and placements themselves come after the areas and networks.
  std::uint32_t g = in.Count(kMinGeometry);
  std::uint32_t c = in.Count(kMinCamera);
  std::uint32_t l = in.Count(kMinLight);
  out->ambient = ReadColour(in);
  std::uint32_t e = in.Count(kMinPlacement);
  if (!in.ok()) return false;

  for (std::uint32_t i = 0; i < g && in.ok(); ++i) {
    SceneData::Geometry geo;
    geo.name = in.String(kSceneMaxString);
    geo.colour = ReadColour(in);
    std::uint32_t vertices = in.Count(12);
    std::uint32_t faces = in.Count(12);
    if (!in.ok()) return false;
    geo.vertices.reserve(vertices);
    for (std::uint32_t k = 0; k < vertices; ++k) geo.vertices.push_back(ReadVector(in));
    // Both counts were checked before any vertex was read, so each could claim the same bytes.
    // With 120 bytes after the counts, 10 vertices and 10 faces each fit alone, but the vertices
    // use up all 120; without this second check the reserve would trust a count the file can't
    // hold.
    if (faces > in.remaining() / 12) return in.Fail(), false;
    geo.faces.reserve(faces);
    for (std::uint32_t k = 0; k < faces; ++k) {
      std::uint32_t a = in.U32(), b = in.U32();
      geo.faces.push_back({a, b, in.U32()});
    }
    out->geometry.push_back(std::move(geo));
  }
  for (std::uint32_t i = 0; i < c && in.ok(); ++i) {
    SceneData::Camera cam;
    cam.number = in.U32();
    cam.name = in.String(kSceneMaxString);
    cam.position = ReadVector(in);
    cam.axis = ReadVector(in);
    cam.angle = in.F32();
    cam.fieldOfView = in.F32();
    cam.nearClip = in.F32();
    cam.farClip = in.F32();
    cam.renderFile = in.String(kSceneMaxString);
    cam.depthFile = in.String(kSceneMaxString);
    // Cameras from before version 3 get 1.
    cam.autoSelect = version >= 3 ? in.U32() : 1;
    out->cameras.push_back(std::move(cam));
  }
  std::uint32_t areas = in.Count(kMinArea);
  for (std::uint32_t i = 0; i < areas && in.ok(); ++i) {
    SceneData::Area area;
    area.number = in.U32();
    area.name = in.String(kSceneMaxString);
    area.camera = in.I32();
    area.highX = in.F32();
    area.highY = in.F32();
    area.lowX = in.F32();
    area.lowY = in.F32();
    area.textId = ReadTextRef(in);
    for (std::string& a : area.actions) a = in.String(kSceneMaxString);
    out->areas.push_back(std::move(area));
  }
  std::uint32_t networks = in.Count(kMinNetwork);
  for (std::uint32_t i = 0; i < networks && in.ok(); ++i) {
    SceneData::Network net;
    net.number = in.U32();
    net.name = in.String(kSceneMaxString);
    std::uint32_t points = in.Count(kMinPoint);
    for (std::uint32_t k = 0; k < points && in.ok(); ++k) {
      SceneData::Point p;
      p.number = in.U32();
      p.name = in.String(kSceneMaxString);
      p.position = ReadVector(in);
      p.axis = ReadVector(in);
      p.angle = in.F32();
      net.points.push_back(std::move(p));
    }
    std::uint32_t cells = in.Count(kMinCell);
    for (std::uint32_t k = 0; k < cells && in.ok(); ++k) {
      SceneData::Cell cell;
      cell.number = in.U32();
      cell.camera = in.I32();
      std::uint32_t corners = in.Count(4);
      cell.corners.reserve(corners);
      for (std::uint32_t m = 0; m < corners; ++m) cell.corners.push_back(in.U32());
      net.cells.push_back(std::move(cell));
    }
    if (version >= 2) {
      net.hasTree = in.Flag();
      // The flag counts only if its read succeeded, hence the test of ok() first.
      if (in.ok() && net.hasTree && !ReadTree(in, &net.tree, result)) return false;
    }
    out->networks.push_back(std::move(net));
  }
  for (std::uint32_t i = 0; i < l && in.ok(); ++i) {
    SceneData::Light light;
    light.type = in.U32();
    light.colour = ReadColour(in);
    light.position = ReadVector(in);
    light.axis = ReadVector(in);
    light.angle = in.F32();
    light.range = in.F32();
    if (version >= 3) {
      for (float& v : light.extra) v = in.F32();
    }
    out->lights.push_back(light);
  }
  for (std::uint32_t i = 0; i < e && in.ok(); ++i) {
    SceneData::Placement p;
    p.entity = in.String(kSceneMaxString);
    p.network = in.U32();
    p.point = in.U32();
    out->placements.push_back(std::move(p));
  }
  // The music block is optional and depends on its tag, not on the version; a file may end right
  // after the placements.
  if (in.ok() && in.Next(std::string_view(kSceneMusicTag, 4))) {
    in.Skip(4);
    out->music = in.String(kSceneMaxString);
    const std::uint32_t k = in.Count(4);
    // k indexes the cameras already read, so it may not exceed them. A smaller k leaves the
    // remaining cameras without music.
    if (k > out->cameras.size()) return in.Fail(), false;
    for (std::uint32_t i = 0; i < k && in.ok(); ++i) out->cameras[i].music = in.String(kSceneMaxString);
  }
  return in.ok();
}

}  // namespace

// *out is emptied first and again if the body fails, so a caller never sees part of a scene.
// result.version is filled in even for a version that is refused.
SceneDecodeResult DecodeScene(std::span<const std::uint8_t> data, SceneData* out) {
  *out = SceneData{};
  SceneDecodeResult result;
  BinaryReader in(data);
  if (!in.Magic(std::string_view(kSceneMagic, 5))) {
    result.error = SceneDecodeError::BadMagic;
    return result;
  }
  result.version = in.U32();
  if (!in.ok()) {
    result.error = SceneDecodeError::Truncated;
    return result;
  }
  if (result.version < 1 || result.version > kSceneVersion) {
    result.error = SceneDecodeError::BadVersion;
    return result;
  }
  out->version = result.version;
  if (!ReadBody(in, result.version, out, &result)) {
    if (result.error == SceneDecodeError::None) result.error = SceneDecodeError::Truncated;
    *out = SceneData{};
  }
  return result;
}

// Writes in the format of data.version, not the newest: a version 2 scene stays version 2, and its
// autoSelect and extra values are not written.
std::vector<std::uint8_t> EncodeScene(const SceneData& data) {
  BinaryWriter out;
  const std::uint32_t version = data.version;
  out.Raw(std::string_view(kSceneMagic, 5));
  out.U32(version);
  out.String(data.project);
  out.U32(static_cast<std::uint32_t>(data.geometry.size()));
  out.U32(static_cast<std::uint32_t>(data.cameras.size()));
  out.U32(static_cast<std::uint32_t>(data.lights.size()));
  WriteColour(out, data.ambient);
  out.U32(static_cast<std::uint32_t>(data.placements.size()));
  for (const auto& g : data.geometry) {
    out.String(g.name);
    WriteColour(out, g.colour);
    out.U32(static_cast<std::uint32_t>(g.vertices.size()));
    out.U32(static_cast<std::uint32_t>(g.faces.size()));
    for (const Vector3& v : g.vertices) WriteVector(out, v);
    for (const auto& f : g.faces) {
      for (std::uint32_t i : f) out.U32(i);
    }
  }
  for (const auto& c : data.cameras) {
    out.U32(c.number);
    out.String(c.name);
    WriteVector(out, c.position);
    WriteVector(out, c.axis);
    out.F32(c.angle);
    out.F32(c.fieldOfView);
    out.F32(c.nearClip);
    out.F32(c.farClip);
    out.String(c.renderFile);
    out.String(c.depthFile);
    if (version >= 3) out.U32(c.autoSelect);
  }
  out.U32(static_cast<std::uint32_t>(data.areas.size()));
  for (const auto& a : data.areas) {
    out.U32(a.number);
    out.String(a.name);
    out.I32(a.camera);
    out.F32(a.highX);
    out.F32(a.highY);
    out.F32(a.lowX);
    out.F32(a.lowY);
    WriteTextRef(out, a.textId);
    for (const std::string& s : a.actions) out.String(s);
  }
  out.U32(static_cast<std::uint32_t>(data.networks.size()));
  for (const auto& n : data.networks) {
    out.U32(n.number);
    out.String(n.name);
    out.U32(static_cast<std::uint32_t>(n.points.size()));
    for (const auto& p : n.points) {
      out.U32(p.number);
      out.String(p.name);
      WriteVector(out, p.position);
      WriteVector(out, p.axis);
      out.F32(p.angle);
    }
    out.U32(static_cast<std::uint32_t>(n.cells.size()));
    for (const auto& c : n.cells) {
      out.U32(c.number);
      out.I32(c.camera);
      out.U32(static_cast<std::uint32_t>(c.corners.size()));
      for (std::uint32_t k : c.corners) out.U32(k);
    }
    if (version >= 2) {
      out.Flag(n.hasTree);
      if (n.hasTree) {
        // No node count is written, so the nodes must be in the order ReadTree yields and their
        // flags must match the nodes that follow; otherwise reading stops too early or runs into
        // the next section.
        for (const auto& node : n.tree) {
          out.I32(node.kind);
          if (node.kind == -1) {
            out.U32(static_cast<std::uint32_t>(node.cells.size()));
            for (std::uint32_t k : node.cells) out.U32(k);
          } else {
            WriteVector(out, node.point);
            WriteVector(out, node.normal);
            out.Flag(node.right);
            out.Flag(node.left);
          }
        }
      }
    }
  }
  for (const auto& l : data.lights) {
    out.U32(l.type);
    WriteColour(out, l.colour);
    WriteVector(out, l.position);
    WriteVector(out, l.axis);
    out.F32(l.angle);
    out.F32(l.range);
    if (version >= 3) {
      for (float v : l.extra) out.F32(v);
    }
  }
  for (const auto& p : data.placements) {
    out.String(p.entity);
    out.U32(p.network);
    out.U32(p.point);
  }
  // Without any music the block is left out entirely. Otherwise every camera gets a string, empty
  // or not, because the reader matches them by position.
  const bool cameraMusic =
      std::any_of(data.cameras.begin(), data.cameras.end(), [](const auto& c) { return !c.music.empty(); });
  if (!data.music.empty() || cameraMusic) {
    out.Raw(std::string_view(kSceneMusicTag, 4));
    out.String(data.music);
    out.U32(static_cast<std::uint32_t>(data.cameras.size()));
    for (const auto& c : data.cameras) out.String(c.music);
  }
  return out.bytes();
}
