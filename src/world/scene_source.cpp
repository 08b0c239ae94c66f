/*
 * Reads the text form of a scene into SceneData and writes SceneData back as that text.
 * ParseSceneSource first splits the whole text into Records of keys and tokens, then
 * BuildFromRecord turns them into data in file order, so a point, cell or node belongs to the
 * network last opened. CheckReferences then gathers warnings, and trees marked for building are
 * computed last, when all points and cells are known. Syntax and value errors travel as a thrown
 * ParseError up to ParseSceneSource, which turns them into its error text. BuildStoredTree and
 * NonConvexCells make a temporary PathNetwork to use its geometry code on the plain data.
 */
#include "world/scene_source.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>

#include "core/text.h"
#include "world/path_network.h"

namespace {

// Thrown by Fail and caught in ParseSceneSource, so the helpers between them need no error return.
// Other exceptions, such as a failed allocation, pass through to the caller.
struct ParseError {
  std::string message;
};

// Does not return, so a caller may use the checked value straight after the call, as Record::Get
// does with its iterator.
[[noreturn]] void Fail(int line, const std::string& message) {
  throw ParseError{"line " + std::to_string(line) + ": " + message};
}

// Splits a value at blanks into tokens. A token that starts with a quote may hold blanks and
// escapes, and may be empty: a b "c d" "" gives four tokens. An empty or blank value gives none,
// which the list keys accept.
std::vector<std::string> Tokens(std::string_view value, int line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < value.size()) {
    char c = value[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    std::string token;
    if (c == '"') {
      ++i;
      bool closed = false;
      while (i < value.size()) {
        char d = value[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d != '\\') {
          token.push_back(d);
          continue;
        }
        // A backslash needs a character after it. Without this check the next read would go past
        // the end of the view.
        if (i >= value.size()) Fail(line, "escape at the end of the line");
        char e = value[i++];
        switch (e) {
          case 'n':
            token.push_back('\n');
            break;
          case 'r':
            token.push_back('\r');
            break;
          case 't':
            token.push_back('\t');
            break;
          case '\\':
            token.push_back('\\');
            break;
          case '"':
            token.push_back('"');
            break;
          case 'x': {
            // The escape takes exactly two characters, so \x410 is the byte 41 hex followed by the
            // plain character 0.
            if (i + 2 > value.size()) Fail(line, "short \\x escape");
            std::string hex(value.substr(i, 2));
            char* end = nullptr;
            long v = std::strtol(hex.c_str(), &end, 16);
            if (*end) Fail(line, "bad \\x escape");
            token.push_back(static_cast<char>(v));
            i += 2;
            break;
          }
          default:
            Fail(line, std::string("unknown escape \\") + e);
        }
      }
      if (!closed) Fail(line, "unterminated quoted token");
    } else {
      // A bare token runs to the next blank. Quotes and backslashes inside it are kept as plain
      // characters.
      while (i < value.size() && value[i] != ' ' && value[i] != '\t' && value[i] != '\r')
        token.push_back(value[i++]);
    }
    out.push_back(std::move(token));
  }
  return out;
}

// The inverse of Tokens for one string. An empty string becomes "", which still counts as one
// token, as Record::String demands.
std::string Quote(std::string_view s) {
  std::string out = "\"";
  // Going through unsigned char keeps bytes from 128 up positive; as a negative char they would
  // print as more than two hex digits.
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 32 || c >= 127) {
      // Bytes outside printable ASCII are written one by one, so a two-byte UTF-8 character with
      // bytes C3 A9 becomes \xC3\xA9 and the output stays plain ASCII.
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out + "\"";
}

std::string Num(float v) {
  return ShortestText(v);
}

std::string Vec(const Vector3& v) {
  return Num(v.x) + " " + Num(v.y) + " " + Num(v.z);
}

// The tokens of one key with the line they stood on, so a bad value is reported at its own line
// and not at the section's.
struct Field {
  int line;
  std::vector<std::string> tokens;
};

// One section, or the header keys before the first section. The getters note which keys were asked
// for, and CheckAllUsed refuses the rest, so a misspelt key becomes an error instead of silently
// leaving a default in place.
class Record {
 public:
  Record(std::string kind, int line) : kind_(std::move(kind)), line_(line) {}
  const std::string& kind() const { return kind_; }
  int line() const { return line_; }
  // Replaces a key that is already there; ParseSceneSource tests Has first so that a repeated key
  // is refused.
  void Set(const std::string& key, Field field) { fields_[key] = std::move(field); }
  bool Has(const std::string& key) const { return fields_.count(key) != 0; }

  // A missing key is an error here, so getters with a fallback test Has before they call this. A
  // count of 0 accepts any number of tokens, even none. The key is marked as used only once its
  // count has passed.
  const Field& Get(const std::string& key, std::size_t count) const {
    auto it = fields_.find(key);
    if (it == fields_.end()) Fail(line_, "[" + kind_ + "] needs '" + key + "'");
    if (count && it->second.tokens.size() != count) {
      Fail(it->second.line, "'" + key + "' takes " + std::to_string(count) + " values");
    }
    used_.insert(key);
    return it->second;
  }
  std::string String(const std::string& key, const std::string& fallback = {}) const {
    if (!Has(key)) return fallback;
    const Field& f = Get(key, 1);
    // The limit counts bytes after escapes are resolved, and the longest accepted string is one
    // byte shorter than kSceneMaxString.
    if (f.tokens[0].size() >= kSceneMaxString) {
      Fail(f.line, "'" + key + "' is " + std::to_string(f.tokens[0].size()) + " bytes long; at most " +
                       std::to_string(kSceneMaxString - 1) + " fit");
    }
    return f.tokens[0];
  }
  double Number(const std::string& key, double fallback) const {
    if (!Has(key)) return fallback;
    const Field& f = Get(key, 1);
    return ToNumber(f.tokens[0], f.line);
  }
  // Has no fallback, so a key read directly through it is required, as with the low and high
  // corners of an area.
  std::vector<double> Numbers(const std::string& key, std::size_t count) const {
    const Field& f = Get(key, count);
    std::vector<double> out;
    for (const std::string& t : f.tokens) out.push_back(ToNumber(t, f.line));
    return out;
  }
  Vector3 Vec3(const std::string& key, Vector3 fallback = {}) const {
    if (!Has(key)) return fallback;
    auto v = Numbers(key, 3);
    return {float(v[0]), float(v[1]), float(v[2])};
  }
  // With allowNone the word none gives 0xFFFFFFFF, the mark for no reference. The number
  // 4294967295 gives the same value.
  std::uint32_t Unsigned(const std::string& key, std::uint32_t fallback, bool allowNone = false) const {
    if (!Has(key)) return fallback;
    const Field& f = Get(key, 1);
    if (allowNone && f.tokens[0] == "none") return 0xFFFFFFFF;
    // A double holds every 32-bit integer exactly, so going through ToInteger loses nothing.
    return static_cast<std::uint32_t>(ToInteger(f.tokens[0], f.line, 0, 4294967295.0, key));
  }
  // A signed 32-bit value such as a camera index.
  std::int32_t Signed(const std::string& key, std::int32_t fallback) const {
    if (!Has(key)) return fallback;
    const Field& f = Get(key, 1);
    return static_cast<std::int32_t>(ToInteger(f.tokens[0], f.line, -2147483648.0, 2147483647.0, key));
  }
  // Call it after the last getter, since a key not yet read counts as unknown. It also catches
  // known keys in the wrong place, such as cells in a split node.
  void CheckAllUsed() const {
    for (const auto& [key, field] : fields_) {
      if (!used_.count(key)) Fail(field.line, "unknown key '" + key + "' in [" + kind_ + "]");
    }
  }

  static double ParseNumber(const std::string& t, int line) {
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(t.c_str(), &end);
    // The whole token must be consumed, so 12px fails. The empty token needs its own test: strtod
    // stops at once on the terminator, which would otherwise pass for the number 0.
    if (t.empty() || *end) Fail(line, "'" + t + "' is not a number");
    return v;
  }
  static double ToNumber(const std::string& t, int line) {
    const double v = ParseNumber(t, line);
    // Stored as floats: NaN, infinities and values beyond a float's range poison every
    // path and projection they reach.
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) {
      Fail(line, "'" + t + "' is not a finite number");
    }
    return v;
  }
  // A whole number in [lo, hi]; NaN, fractions and out-of-range values are refused
  // before any conversion to an integer type.
  static double ToInteger(const std::string& t, int line, double lo, double hi, const std::string& what) {
    double v = ParseNumber(t, line);
    // Written as a negated range test because comparisons with NaN are false, so NaN is refused
    // too. 2.5 fails the floor test, while 1e3 passes as 1000.
    if (!(v >= lo && v <= hi) || v != std::floor(v)) {
      Fail(line, "'" + what + "' must be an integer from " + std::to_string(static_cast<long long>(lo)) +
                     " to " + std::to_string(static_cast<long long>(hi)));
    }
    return v;
  }

 private:
  std::string kind_;
  int line_;
  std::map<std::string, Field> fields_;
  mutable std::set<std::string> used_;
};

Colour ColourOf(const Record& r, const std::string& key, Colour fallback) {
  if (!r.Has(key)) return fallback;
  auto v = r.Numbers(key, 4);
  return {float(v[0]), float(v[1]), float(v[2]), float(v[3])};
}

// Adds the v and f lines of an OBJ file to geo and skips all others. Errors give the line of the
// scene section as well as the line in the OBJ file.
void ReadObj(const std::string& path, int line, SceneData::Geometry* geo) {
  std::ifstream in(path);
  if (!in) Fail(line, "cannot open OBJ file " + path);
  std::string text;
  int objLine = 0;
  while (std::getline(in, text)) {
    ++objLine;
    std::istringstream ls(text);
    std::string head;
    ls >> head;
    if (head == "v") {
      double x, y, z;
      if (!(ls >> x >> y >> z)) Fail(line, path + ":" + std::to_string(objLine) + ": bad vertex");
      geo->vertices.push_back({float(x), float(y), float(z)});
    } else if (head == "f") {
      std::vector<std::uint32_t> poly;
      std::string item;
      while (ls >> item) {
        long v = std::strtol(item.c_str(), nullptr, 10);  // "v/vt/vn": the vertex only
        long n = static_cast<long>(geo->vertices.size());
        // OBJ counts vertices from 1, and negative numbers count back from the newest vertex. With
        // four vertices read, 4 and -1 both give index 3. Only vertices above the face line count,
        // so a face cannot name a later one.
        long index = v > 0 ? v - 1 : n + v;
        if (v == 0 || index < 0 || index >= n) {
          Fail(line, path + ":" + std::to_string(objLine) + ": face names a missing vertex");
        }
        poly.push_back(static_cast<std::uint32_t>(index));
      }
      // Cuts a polygon into a fan around its first corner: 1 2 3 4 becomes the triangles 0 1 2 and
      // 0 2 3. A face with fewer than three corners adds nothing.
      for (std::size_t k = 2; k < poly.size(); ++k) geo->faces.push_back({poly[0], poly[k - 1], poly[k]});
    }
  }
}

// Appends one section to out. CheckReferences later matches records to entries by counting, so
// each section must add exactly one entry to its list, in file order.
void BuildFromRecord(const Record& r, const std::string& baseDir, SceneData* out,
                     std::vector<std::string>* cameraSets) {
  const std::string& kind = r.kind();
  // Points, cells and nodes carry no network name; they join the network opened last, and a file
  // that has none yet is refused.
  auto lastNetwork = [&]() -> SceneData::Network& {
    if (out->networks.empty()) Fail(r.line(), "[" + kind + "] before any [network]");
    return out->networks.back();
  };
  if (kind == "camera") {
    SceneData::Camera c;
    // A missing number defaults to the count of cameras before this one, so the third camera gets
    // 2. The other numbered sections do the same, points and cells counting within their network.
    c.number = r.Unsigned("number", static_cast<std::uint32_t>(out->cameras.size()));
    c.name = r.String("name");
    c.position = r.Vec3("position");
    c.axis = r.Vec3("axis");
    c.angle = float(r.Number("angle", 0));
    c.fieldOfView = float(r.Number("fov", 45));
    c.nearClip = float(r.Number("near", 1));
    c.farClip = float(r.Number("far", 1000));
    c.renderFile = r.String("render");
    c.depthFile = r.String("depth");
    c.autoSelect = r.Unsigned("auto", 1);
    c.music = r.String("music", "");
    out->cameras.push_back(std::move(c));
    // The 3D set the camera's background and depth are baked from; not stored.
    std::string set = r.String("set", "");
    // Pushes an entry for a camera without a set too, an empty string, so that entry i belongs to
    // camera i. Relative paths are taken from baseDir.
    if (cameraSets) cameraSets->push_back(set.empty() || set[0] == '/' ? set : baseDir + set);
  } else if (kind == "area") {
    SceneData::Area a;
    a.number = r.Unsigned("number", static_cast<std::uint32_t>(out->areas.size()));
    a.name = r.String("name");
    a.camera = r.Signed("camera", -1);
    auto low = r.Numbers("low", 2), high = r.Numbers("high", 2);
    a.lowX = float(low[0]), a.lowY = float(low[1]), a.highX = float(high[0]), a.highY = float(high[1]);
    std::string text = r.String("text");
    if (!text.empty() && text.size() != 6) Fail(r.line(), "a text id has six characters");
    a.textId = TextRef::FromId(text);
    if (r.Has("actions")) {
      const Field& f = r.Get("actions", 4);
      for (int i = 0; i < 4; ++i) a.actions[i] = f.tokens[i];
    }
    out->areas.push_back(std::move(a));
  } else if (kind == "network") {
    SceneData::Network n;
    n.number = r.Unsigned("number", static_cast<std::uint32_t>(out->networks.size()));
    n.name = r.String("name");
    std::string tree = r.String("tree", "none");
    if (tree == "build" || tree == "stored") {
      n.hasTree = true;
    } else if (tree != "none") {
      Fail(r.line(), "tree is none, build or stored");
    }
    // "build" is marked by an empty tree that stays empty until the end.
    n.tree.clear();
    // A single node of kind -2 stands for a tree still to be built; the points and cells it
    // depends on come later in the file. ParseSceneSource finds the mark and has BuildStoredTree
    // replace it.
    if (tree == "build") n.tree.push_back({-2, {}, {}, false, false, {}});
    out->networks.push_back(std::move(n));
  } else if (kind == "point") {
    SceneData::Network& n = lastNetwork();
    SceneData::Point p;
    p.number = r.Unsigned("number", static_cast<std::uint32_t>(n.points.size()));
    p.name = r.String("name");
    p.position = r.Vec3("position");
    p.axis = r.Vec3("axis");
    p.angle = float(r.Number("angle", 0));
    n.points.push_back(std::move(p));
  } else if (kind == "cell") {
    SceneData::Network& n = lastNetwork();
    SceneData::Cell c;
    c.number = r.Unsigned("number", static_cast<std::uint32_t>(n.cells.size()));
    c.camera = r.Signed("camera", -1);
    // Corners are point numbers, not positions in the list. They are not looked up here because
    // the points may stand further down; CheckReferences does that.
    const Field& f = r.Get("corners", 0);
    for (const std::string& t : f.tokens)
      c.corners.push_back(
          static_cast<std::uint32_t>(Record::ToInteger(t, f.line, 0, 4294967295.0, "corners")));
    n.cells.push_back(std::move(c));
  } else if (kind == "node") {
    SceneData::Network& n = lastNetwork();
    // Nodes are accepted only for a tree given by hand. Under tree = build a node would land
    // behind the kind -2 mark and be thrown away by the build.
    if (!n.hasTree || (!n.tree.empty() && n.tree[0].kind == -2)) Fail(r.line(), "[node] needs tree = stored");
    SceneData::TreeNode t;
    std::string k = r.String("kind");
    if (k == "split") {
      t.kind = 0;
      t.point = r.Vec3("point");
      t.normal = r.Vec3("normal");
      // These flags say whether a right and a left subtree follow in the node list. The nodes hold
      // no child indices, so their order in the file carries the structure.
      t.right = r.Unsigned("right", 0) == 1;
      t.left = r.Unsigned("left", 0) == 1;
    } else if (k == "leaf") {
      t.kind = -1;
      if (r.Has("cells")) {
        const Field& f = r.Get("cells", 0);
        for (const std::string& c : f.tokens)
          t.cells.push_back(
              static_cast<std::uint32_t>(Record::ToInteger(c, f.line, 0, 4294967295.0, "cells")));
      }
    } else {
      Fail(r.line(), "kind is split or leaf");
    }
    n.tree.push_back(std::move(t));
  } else if (kind == "light") {
    SceneData::Light l;
    l.type = r.Unsigned("type", 0);
    l.colour = ColourOf(r, "colour", l.colour);
    l.position = r.Vec3("position");
    l.axis = r.Vec3("axis");
    l.angle = float(r.Number("angle", 0));
    l.range = float(r.Number("range", 1000));
    if (r.Has("attenuation")) {
      auto v = r.Numbers("attenuation", 3);
      // The first three extra values are the attenuation and the last three the spot values. Each
      // group keeps its default when its key is absent.
      for (int i = 0; i < 3; ++i) l.extra[i] = float(v[i]);
    }
    if (r.Has("spot")) {
      auto v = r.Numbers("spot", 3);
      for (int i = 0; i < 3; ++i) l.extra[3 + i] = float(v[i]);
    }
    out->lights.push_back(l);
  } else if (kind == "geometry") {
    SceneData::Geometry g;
    g.name = r.String("name");
    g.colour = ColourOf(r, "colour", g.colour);
    // With obj given, vertices and faces are never read, so a section that has both forms fails in
    // CheckAllUsed.
    if (r.Has("obj")) {
      std::string file = r.String("obj");
      ReadObj(file.size() && file[0] == '/' ? file : baseDir + file, r.line(), &g);
    } else {
      const Field& v = r.Get("vertices", 0);
      if (v.tokens.size() % 3) Fail(v.line, "vertices come in threes");
      for (std::size_t i = 0; i < v.tokens.size(); i += 3) {
        g.vertices.push_back({float(Record::ToNumber(v.tokens[i], v.line)),
                              float(Record::ToNumber(v.tokens[i + 1], v.line)),
                              float(Record::ToNumber(v.tokens[i + 2], v.line))});
      }
      const Field& f = r.Get("faces", 0);
      if (f.tokens.size() % 3) Fail(f.line, "faces come in threes");
      for (std::size_t i = 0; i < f.tokens.size(); i += 3) {
        std::array<std::uint32_t, 3> face;
        for (int k = 0; k < 3; ++k) {
          double x = Record::ToInteger(f.tokens[i + k], f.line, 0, 4294967295.0, "faces");
          // Compared before the cast to an index. The vertices are read first, so unlike cell
          // corners a wrong face can be refused at once.
          if (x >= double(g.vertices.size())) Fail(f.line, "face names a missing vertex");
          face[k] = static_cast<std::uint32_t>(x);
        }
        g.faces.push_back(face);
      }
    }
    out->geometry.push_back(std::move(g));
  } else if (kind == "placement") {
    SceneData::Placement p;
    p.entity = r.String("entity");
    p.network = r.Unsigned("network", 0xFFFFFFFF, true);
    p.point = r.Unsigned("point", 0xFFFFFFFF, true);
    out->placements.push_back(std::move(p));
  } else {
    Fail(r.line(), "unknown section [" + kind + "]");
  }
  // Runs after the branch has read its keys, so what counts as known depends on the kind of
  // section and on the choices made in it.
  r.CheckAllUsed();
}

// Numbers a record refers to that name nothing, and numbers given twice: the loader
// would only find out at run time, if ever.
void CheckReferences(const std::vector<Record>& records, const SceneData& d,
                     std::vector<std::string>* warnings) {
  auto warn = [&](int line, const std::string& message) {
    warnings->push_back("line " + std::to_string(line) + ": " + message);
  };
  std::size_t area = 0, network = 0, point = 0, cell = 0, placement = 0;
  // Cells and image areas name a camera by its place in the file.
  auto checkCamera = [&](std::int32_t index, int line) {
    // -1 means no camera. The sign is tested before the cast, which would turn other negative
    // values into huge indices.
    if (index != -1 && (index < 0 || static_cast<std::size_t>(index) >= d.cameras.size()))
      warn(line, "no camera " + std::to_string(index) + " (cameras count from 0; the scene has " +
                     std::to_string(d.cameras.size()) + ")");
  };
  // One set per network entry, not per number, so two networks that share a number keep their
  // points apart.
  std::vector<std::set<std::uint32_t>> points(d.networks.size());
  std::set<std::uint32_t> networks;
  for (const Record& r : records) {
    const std::string& kind = r.kind();
    if (kind == "area") {
      checkCamera(d.areas[area++].camera, r.line());
    } else if (kind == "network") {
      if (!networks.insert(d.networks[network].number).second)
        warn(r.line(), "network number " + std::to_string(d.networks[network].number) + " given twice");
      // The counter now stands one past the current network, hence the network - 1 below.
      // BuildFromRecord has refused points and cells before the first network, so it cannot go
      // below zero there.
      ++network, point = cell = 0;
    } else if (kind == "point") {
      const std::uint32_t number = d.networks[network - 1].points[point++].number;
      if (!points[network - 1].insert(number).second)
        warn(r.line(), "point number " + std::to_string(number) + " given twice in network " +
                           d.networks[network - 1].name);
    }
  }
  // The second pass starts only when all point numbers are known, so a cell may stand above its
  // points and a placement above its network.
  network = 0;
  for (const Record& r : records) {
    const std::string& kind = r.kind();
    if (kind == "network") {
      ++network, cell = 0;
    } else if (kind == "cell") {
      const SceneData::Cell& c = d.networks[network - 1].cells[cell++];
      checkCamera(c.camera, r.line());
      for (std::uint32_t corner : c.corners) {
        if (!points[network - 1].count(corner))
          warn(r.line(), "cell corner names point " + std::to_string(corner) + ", which network " +
                             d.networks[network - 1].name + " does not have");
      }
    } else if (kind == "placement") {
      const SceneData::Placement& p = d.placements[placement++];
      // Without a network there is nowhere to look up a point, so the point number goes unchecked.
      if (p.network == 0xFFFFFFFF) continue;
      std::size_t n = 0;
      while (n < d.networks.size() && d.networks[n].number != p.network) ++n;
      // The search takes the first network with the number. The point is then checked against that
      // one only, even if the number was given twice.
      if (n == d.networks.size()) {
        warn(r.line(), "no network number " + std::to_string(p.network));
        continue;
      }
      if (p.point != 0xFFFFFFFF && !points[n].count(p.point))
        warn(r.line(), "network " + d.networks[n].name + " has no point number " + std::to_string(p.point));
    }
  }
}

}  // namespace

// Returns false with the reason in error, which must not be null; on success error is left alone.
// After a failure out may hold the sections read so far. cameraSets and warnings may be null.
bool ParseSceneSource(std::string_view text, const std::string& baseDir, SceneData* out, std::string* error,
                      std::vector<std::string>* cameraSets, std::vector<std::string>* warnings) {
  *out = SceneData{};
  if (warnings) warnings->clear();
  if (cameraSets) cameraSets->clear();
  // Editors on Windows begin UTF-8 files with a byte-order mark.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  try {
    std::vector<Record> records;
    Record header("", 1);
    Record* current = &header;
    int line = 0;
    std::size_t pos = 0;
    // The test allows pos to equal the size, so the text after the last newline is handled even if
    // empty. The step to end + 1 then ends the loop.
    while (pos <= text.size()) {
      std::size_t end = text.find('\n', pos);
      if (end == std::string_view::npos) end = text.size();
      std::string_view l = text.substr(pos, end - pos);
      pos = end + 1;
      ++line;
      while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
      while (!l.empty() && (l.back() == ' ' || l.back() == '\t' || l.back() == '\r')) l.remove_suffix(1);
      // A # starts a comment only at the beginning of a line. In fov = 45 # wide it is a token
      // like any other, and the key fails for having three values.
      if (l.empty() || l[0] == '#') continue;
      if (l[0] == '[') {
        if (l.back() != ']') Fail(line, "a section line is [name]");
        records.emplace_back(std::string(l.substr(1, l.size() - 2)), line);
        // Growing the vector may move the records, so current is set again after each insertion
        // and never kept across one.
        current = &records.back();
        continue;
      }
      // Splits at the first equals sign, so a value may contain more of them.
      std::size_t eq = l.find('=');
      if (eq == std::string_view::npos) Fail(line, "expected key = value");
      std::string_view key = l.substr(0, eq);
      while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
      if (current->Has(std::string(key))) Fail(line, "'" + std::string(key) + "' given twice");
      current->Set(std::string(key), Field{line, Tokens(l.substr(eq + 1), line)});
    }
    // The header is judged after the whole text has been split, so a syntax error further down is
    // reported before a wrong format or version.
    if (header.String("format") != "scene") Fail(1, "the first key is format = scene");
    out->version = header.Unsigned("version", kSceneVersion);
    if (out->version < 1 || out->version > kSceneVersion) Fail(1, "version is 1, 2 or 3");
    out->project = header.String("project");
    out->ambient = ColourOf(header, "ambient", out->ambient);
    out->music = header.String("music", "");
    header.CheckAllUsed();
    // File order matters here: it decides the default numbers and which network a point, cell or
    // node joins.
    for (const Record& r : records) BuildFromRecord(r, baseDir, out, cameraSets);
    std::vector<std::string> unwanted;
    CheckReferences(records, *out, warnings ? warnings : &unwanted);
    // Trees wait until all sections are in. The build must come before the test for an empty tree,
    // because it replaces the kind -2 mark with real nodes.
    for (SceneData::Network& n : out->networks) {
      if (n.hasTree && !n.tree.empty() && n.tree[0].kind == -2) BuildStoredTree(&n);
      if (n.hasTree && n.tree.empty()) Fail(1, "network " + n.name + " has tree = stored but no [node]");
    }
  } catch (const ParseError& e) {
    *error = e.message;
    return false;
  }
  return true;
}

// Writes text that ParseSceneSource can read. Geometry taken from an OBJ file is written out as
// plain vertices and faces, and a camera's set is left out because SceneData does not hold it.
std::string FormatSceneSource(const SceneData& d) {
  std::ostringstream o;
  auto colour = [](const Colour& c) { return Num(c.r) + " " + Num(c.g) + " " + Num(c.b) + " " + Num(c.a); };
  o << "format = scene\nversion = " << d.version << "\nproject = " << Quote(d.project)
    << "\nambient = " << colour(d.ambient) << "\n";
  if (!d.music.empty()) o << "music = " << Quote(d.music) << "\n";
  for (const auto& c : d.cameras) {
    o << "\n[camera]\nnumber = " << c.number << "\nname = " << Quote(c.name)
      << "\nposition = " << Vec(c.position) << "\naxis = " << Vec(c.axis) << "\nangle = " << Num(c.angle)
      << "\nfov = " << Num(c.fieldOfView) << "\nnear = " << Num(c.nearClip) << "\nfar = " << Num(c.farClip)
      << "\nrender = " << Quote(c.renderFile) << "\ndepth = " << Quote(c.depthFile)
      << "\nauto = " << c.autoSelect << "\n";
    if (!c.music.empty()) o << "music = " << Quote(c.music) << "\n";
  }
  for (const auto& a : d.areas) {
    o << "\n[area]\nnumber = " << a.number << "\nname = " << Quote(a.name) << "\ncamera = " << a.camera
      << "\nlow = " << Num(a.lowX) << " " << Num(a.lowY) << "\nhigh = " << Num(a.highX) << " " << Num(a.highY)
      << "\ntext = " << Quote(a.textId.Id()) << "\nactions =";
    // Each of the four actions is quoted, so an empty one keeps its place and the count stays at
    // four.
    for (const std::string& s : a.actions) o << " " << Quote(s);
    o << "\n";
  }
  for (const auto& n : d.networks) {
    // A built tree is written as stored with its nodes, so reading the text again takes them as
    // they are and does not build anew.
    o << "\n[network]\nnumber = " << n.number << "\nname = " << Quote(n.name)
      << "\ntree = " << (n.hasTree ? "stored" : "none") << "\n";
    // Points, cells and nodes must come before the next network line, since the parser attaches
    // them to the network above.
    for (const auto& p : n.points) {
      o << "\n[point]\nnumber = " << p.number << "\nname = " << Quote(p.name)
        << "\nposition = " << Vec(p.position) << "\naxis = " << Vec(p.axis) << "\nangle = " << Num(p.angle)
        << "\n";
    }
    for (const auto& c : n.cells) {
      o << "\n[cell]\nnumber = " << c.number << "\ncamera = " << c.camera << "\ncorners =";
      for (std::uint32_t k : c.corners) o << " " << k;
      o << "\n";
    }
    if (n.hasTree) {
      // Keeps the order of the list, which together with the right and left flags is all that
      // describes the shape of the tree.
      for (const auto& t : n.tree) {
        if (t.kind == 0) {
          o << "\n[node]\nkind = split\npoint = " << Vec(t.point) << "\nnormal = " << Vec(t.normal)
            << "\nright = " << (t.right ? 1 : 0) << "\nleft = " << (t.left ? 1 : 0) << "\n";
        } else {
          // A leaf without cells gives an empty list after the equals sign, which the parser
          // accepts.
          o << "\n[node]\nkind = leaf\ncells =";
          for (std::uint32_t k : t.cells) o << " " << k;
          o << "\n";
        }
      }
    }
  }
  for (const auto& l : d.lights) {
    o << "\n[light]\ntype = " << l.type << "\ncolour = " << colour(l.colour)
      << "\nposition = " << Vec(l.position) << "\naxis = " << Vec(l.axis) << "\nangle = " << Num(l.angle)
      << "\nrange = " << Num(l.range) << "\nattenuation = " << Num(l.extra[0]) << " " << Num(l.extra[1])
      << " " << Num(l.extra[2]) << "\nspot = " << Num(l.extra[3]) << " " << Num(l.extra[4]) << " "
      << Num(l.extra[5]) << "\n";
  }
  for (const auto& g : d.geometry) {
    o << "\n[geometry]\nname = " << Quote(g.name) << "\ncolour = " << colour(g.colour) << "\nvertices =";
    for (const Vector3& v : g.vertices) o << " " << Vec(v);
    o << "\nfaces =";
    for (const auto& f : g.faces) o << " " << f[0] << " " << f[1] << " " << f[2];
    o << "\n";
  }
  for (const auto& p : d.placements) {
    // The 0xFFFFFFFF mark is written as none, which the parser turns back into the same value.
    o << "\n[placement]\nentity = " << Quote(p.entity)
      << "\nnetwork = " << (p.network == 0xFFFFFFFF ? std::string("none") : std::to_string(p.network))
      << "\npoint = " << (p.point == 0xFFFFFFFF ? std::string("none") : std::to_string(p.point)) << "\n";
  }
  return o.str();
}

namespace {

// Makes a PathNetwork from the plain data so that its tree and convexity code can run. Points get
// their position but not their axis or angle.
std::unique_ptr<PathNetwork> LiveNetwork(const SceneData::Network& n) {
  auto net = std::make_unique<PathNetwork>(ObjId(ObjKind::PathNetwork, n.number), n.name);
  for (const auto& p : n.points) {
    PathPoint* point = net->AddPoint(ObjId(ObjKind::PathPoint, p.number), p.name);
    point->node().SetTranslation(p.position);
  }
  // Cells come after the points because each corner is looked up by point number in the network
  // built so far.
  for (const auto& c : n.cells) {
    PathCell* cell = net->AddCell(ObjId(ObjKind::PathCell, c.number), c.camera);
    for (std::uint32_t k : c.corners) cell->AddCorner(net->FindPoint(ObjId(ObjKind::PathPoint, k)));
  }
  return net;
}

}  // namespace

// Replaces the tree with one computed from the network's points and cells. hasTree is set even
// when the result is empty.
void BuildStoredTree(SceneData::Network* network) {
  auto net = LiveNetwork(*network);
  net->BuildTree();
  network->tree.clear();
  network->hasTree = true;
  const CellTree* tree = net->tree();
  if (!tree || tree->empty()) return;
  // File order: the node, its right subtree, then its left subtree.
  std::vector<int> stack{0};
  while (!stack.empty()) {
    int index = stack.back();
    stack.pop_back();
    const CellTree::Node& node = tree->nodes()[index];
    SceneData::TreeNode t;
    t.kind = node.kind;
    if (node.kind == CellTree::kSplit) {
      t.point = node.plane.point;
      t.normal = node.plane.normal;
      t.right = node.right >= 0;
      t.left = node.left >= 0;
      // The left child goes on first so that the right one comes off first. For a root 0 with
      // right child 1 and left child 2, the stack holds 2 then 1, and the nodes are written as 0,
      // 1, 2.
      if (t.left) stack.push_back(node.left);
      if (t.right) stack.push_back(node.right);
    } else {
      // Leaves keep cell numbers, since the pointers belong to the temporary network and die with
      // it.
      for (const PathCell* c : node.cells) t.cells.push_back(static_cast<std::uint32_t>(c->id().number));
    }
    network->tree.push_back(std::move(t));
  }
}

// Returns cell numbers, not positions in the list; an empty result means that every cell passed
// IsConvex. The network given is not changed.
std::vector<std::uint32_t> NonConvexCells(const SceneData::Network& network) {
  auto net = LiveNetwork(network);
  std::vector<std::uint32_t> out;
  for (const auto& c : net->cells()) {
    if (!c->IsConvex()) out.push_back(static_cast<std::uint32_t>(c->id().number));
  }
  return out;
}
