// The OBJ + MTL reader of qmtool bake. An input is an OBJ file, optionally followed by a
// line "#MTL" and the material library it names as "set.mtl".
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "obj_set.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find("\n#MTL\n");
  std::ofstream("set.obj", std::ios::binary | std::ios::trunc) << input.substr(0, split);
  std::ofstream("set.mtl", std::ios::binary | std::ios::trunc)
      << (split == std::string_view::npos ? std::string_view() : input.substr(split + 6));
  ObjSet set;
  std::string error;
  if (ReadObjSet("set.obj", &set, &error)) {
    for (const ObjSet::Group& g : set.groups)
      if (g.corners.size() % 3 != 0) std::abort();
  } else if (error.empty() || !set.groups.empty() || !set.materials.empty()) {
    std::abort();
  }
  return 0;
}
