/*
 * Turns a text model and the material files it names into triangle lists, one group per material.
 * ReadObjSet goes through the model once, line by line, gathering positions, normals and texture
 * coordinates in local arrays that faces then index, so a face can name only what stands above it.
 * The helpers report bad input by throwing SetError through Fail; ReadObjSet catches it, hands
 * over the message and empties the result. Keywords it does not know are skipped.
 */
#include "obj_set.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/vfs.h"

namespace {

struct SetError {
  std::string message;
};

[[noreturn]] void Fail(const std::string& file, int line, const std::string& message) {
  throw SetError{file + ":" + std::to_string(line) + ": " + message};
}

// The rest of the line after the keyword, for file names with blanks.
std::string Rest(std::istringstream& ls) {
  std::string rest;
  // A keyword with nothing after it leaves the name empty. The loop below also drops the carriage
  // return that getline keeps from files with CRLF line ends.
  std::getline(ls >> std::ws, rest);
  while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' ')) rest.pop_back();
  return rest;
}

// Only files: a name such as /dev/zero or a fifo would never end or never come.
void OpenFile(const std::string& path, std::ifstream* in) {
  std::error_code ec;
  // The error_code form returns false where the plain one would throw a filesystem_error, which
  // ReadObjSet does not catch.
  if (!std::filesystem::is_regular_file(path, ec)) Fail(path, 0, "cannot open (no such file)");
  in->open(path);
  if (!*in) Fail(path, 0, "cannot open");
}

std::string Resolve(const std::string& dir, const std::string& name) {
  // Relative names start from the folder of the file that mentions them; dir is joined as it
  // stands, with no separator added.
  return !name.empty() && name[0] == '/' ? name : dir + name;
}

void ReadMtl(const std::string& path, ObjSet* out) {
  std::ifstream in;
  OpenFile(path, &in);
  const std::string dir = GetDirectory(path);
  std::string text;
  int line = 0;
  ObjSet::Material* current = nullptr;
  while (std::getline(in, text)) {
    ++line;
    std::istringstream ls(text);
    std::string head;
    ls >> head;
    if (head == "newmtl") {
      out->materials.push_back({});
      // push_back may move the materials, so the pointer is taken again after each one and never
      // kept across it.
      current = &out->materials.back();
      current->name = Rest(ls);
    } else if (head == "Ka" || head == "Kd" || head == "map_Kd") {
      if (!current) Fail(path, line, head + " before newmtl");
      if (head == "map_Kd") {
        current->texture = Resolve(dir, Rest(ls));
        continue;
      }
      std::array<float, 3>& c = head == "Ka" ? current->ambient : current->diffuse;
      if (!(ls >> c[0] >> c[1] >> c[2])) Fail(path, line, "bad colour");
    }
  }
}

long Index(const std::string& token, long count, const std::string& path, int line, const char* what) {
  char* end = nullptr;
  long v = std::strtol(token.c_str(), &end, 10);
  // Positive numbers count from 1 and negative ones back from the latest entry: with count 8, "3"
  // gives 2 and "-1" gives 7. Zero names nothing and is refused below, as is text without digits,
  // which strtol also reads as 0.
  long index = v > 0 ? v - 1 : count + v;
  if (v == 0 || end == token.c_str() || index < 0 || index >= count) {
    Fail(path, line, std::string("face names a missing ") + what);
  }
  return index;
}

}  // namespace

std::size_t ObjSet::TriangleCount() const {
  std::size_t n = 0;
  // ReadObjSet adds corners three at a time, so the division leaves no remainder.
  for (const Group& g : groups) n += g.corners.size() / 3;
  return n;
}

bool ReadObjSet(const std::string& path, ObjSet* out, std::string* error) {
  *out = ObjSet{};
  try {
    std::ifstream in;
    OpenFile(path, &in);
    const std::string dir = GetDirectory(path);
    std::vector<Vector3> positions, normals;
    std::vector<std::array<float, 2>> uvs;
    std::map<std::string, std::size_t> groupOf;
    std::string material;
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
      ++line;
      std::istringstream ls(text);
      std::string head;
      ls >> head;
      if (head == "v" || head == "vn") {
        double x, y, z;
        if (!(ls >> x >> y >> z)) Fail(path, line, "bad " + head);
        (head == "v" ? positions : normals).push_back({float(x), float(y), float(z)});
      } else if (head == "vt") {
        double u, v;
        if (!(ls >> u >> v)) Fail(path, line, "bad vt");
        uvs.push_back({float(u), float(v)});
      } else if (head == "mtllib") {
        ReadMtl(Resolve(dir, Rest(ls)), out);
      } else if (head == "usemtl") {
        material = Rest(ls);
      } else if (head == "f") {
        struct Ref {
          long v = -1, t = -1, n = -1;
        };
        std::vector<Ref> poly;
        std::string item;
        while (ls >> item) {
          Ref r;
          const std::size_t s1 = item.find('/');
          // Without a slash s1 is npos and substr takes the whole item. "7//2" gives vertex 6, no
          // texture coordinate and normal 1.
          r.v = Index(item.substr(0, s1), static_cast<long>(positions.size()), path, line, "vertex");
          if (s1 != std::string::npos) {
            const std::size_t s2 = item.find('/', s1 + 1);
            const std::string t =
                item.substr(s1 + 1, s2 == std::string::npos ? std::string::npos : s2 - s1 - 1);
            if (!t.empty()) r.t = Index(t, static_cast<long>(uvs.size()), path, line, "texture coordinate");
            if (s2 != std::string::npos)
              r.n = Index(item.substr(s2 + 1), static_cast<long>(normals.size()), path, line, "normal");
          }
          poly.push_back(r);
        }
        if (poly.size() < 3) Fail(path, line, "a face has three corners or more");
        // The size before the push is the index the new group will get. Faces that return to an
        // earlier material find its group again, so interleaved usemtl lines do not split it.
        auto [it, added] = groupOf.try_emplace(material, out->groups.size());
        if (added) out->groups.push_back({material, false, {}});
        ObjSet::Group& group = out->groups[it->second];
        // A fan around the first corner: corners 0 1 2 3 become 0 1 2 and 0 2 3, so n corners give
        // n - 2 triangles in the polygon's own winding.
        for (std::size_t k = 2; k < poly.size(); ++k) {
          const Ref tri[3] = {poly[0], poly[k - 1], poly[k]};
          const Vector3 a = positions[static_cast<std::size_t>(tri[0].v)];
          const Vector3 b = positions[static_cast<std::size_t>(tri[1].v)];
          const Vector3 c = positions[static_cast<std::size_t>(tri[2].v)];
          // Clockwise front faces in a left-handed frame: (b - a) x (c - a) points out.
          const Vector3 faceNormal = Cross(b - a, c - a).Normalized();
          for (const Ref& r : tri) {
            ObjSet::Corner corner;
            corner.position = positions[static_cast<std::size_t>(r.v)];
            // Chosen for each corner, so one face may mix given normals with the computed one.
            corner.normal = r.n >= 0 ? normals[static_cast<std::size_t>(r.n)] : faceNormal;
            if (r.t >= 0) {
              corner.u = uvs[static_cast<std::size_t>(r.t)][0];
              corner.v = 1.0f - uvs[static_cast<std::size_t>(r.t)][1];  // OBJ counts v upwards
              group.textured = true;
            }
            group.corners.push_back(corner);
          }
        }
      }
    }
    // Checked after the last line because a usemtl may stand before the mtllib that defines it.
    // Faces before the first usemtl have an empty material name, which is accepted.
    for (const ObjSet::Group& g : out->groups) {
      bool known = g.material.empty();
      for (const ObjSet::Material& m : out->materials) known = known || m.name == g.material;
      if (!known) Fail(path, 0, "material " + g.material + " is in no mtllib");
    }
  } catch (const SetError& e) {
    *error = e.message;
    *out = ObjSet{};
    return false;
  }
  return true;
}
