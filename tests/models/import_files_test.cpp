// qmtool import on small files of the kinds game makers bring: glTF with embedded or
// external JPEG, TGA and BMP textures, texture paths written on Windows, broken numbers.
// Each model is written here, a triangle with one textured material.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "model_fixtures.h"
#include "models/model_reader.h"
#include "render/image.h"
#include "support/png_file.h"
#include "tools/qmtool_run.h"

using namespace models_test;
namespace fs = std::filesystem;

namespace {

std::string Base64(const std::vector<std::uint8_t>& bytes) {
  static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t n = static_cast<std::uint32_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= bytes[i + 2];
    out += kDigits[(n >> 18) & 63];
    out += kDigits[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
  }
  return out;
}

// A glTF triangle with positions, UVs and one material; imageJson is the image object,
// nodes the scene's nodes (each showing mesh 0 by default).
std::string Gltf(const std::string& imageJson, float x0 = 0,
                 const std::string& nodes = R"("scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}])", float y2 = 1,
                 float z2 = 0) {
  const float data[] = {x0, 0, 0, 1, 0, 0, 0, y2, z2, 0, 0, 1, 0, 0, 1};  // 3 positions, 3 UVs
  std::vector<std::uint8_t> bytes(sizeof data);
  std::memcpy(bytes.data(), data, sizeof data);
  return R"({"asset":{"version":"2.0"},"scene":0,)" + nodes + R"(,
"meshes":[{"primitives":[{"attributes":{"POSITION":0,"TEXCOORD_0":1},"material":0}]}],
"materials":[{"name":"Skin","pbrMetallicRoughness":{"baseColorTexture":{"index":0}}}],
"textures":[{"source":0}],"images":[)" +
         imageJson + R"(],
"buffers":[{"byteLength":60,"uri":"data:application/octet-stream;base64,)" +
         Base64(bytes) + R"("}],
"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":24}],
"accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,1]},
{"bufferView":1,"componentType":5126,"count":3,"type":"VEC2"}]})";
}

// 2 x 1 pixels: red, then blue.
constexpr std::uint8_t kPixels[] = {255, 0, 0, 0, 0, 255};

std::vector<std::uint8_t> Tga() {
  std::vector<std::uint8_t> t(18, 0);
  t[2] = 2;  // uncompressed true colour
  t[12] = 2, t[14] = 1, t[16] = 24;
  t[17] = 0x20;  // top row first
  for (int p = 0; p < 2; ++p) t.insert(t.end(), {kPixels[p * 3 + 2], kPixels[p * 3 + 1], kPixels[p * 3]});
  return t;
}

std::vector<std::uint8_t> Bmp() {
  std::vector<std::uint8_t> b(54, 0);
  auto u32 = [&](std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
  };
  b[0] = 'B', b[1] = 'M';
  u32(2, 54 + 8), u32(10, 54), u32(14, 40), u32(18, 2), u32(22, 1);
  b[26] = 1, b[28] = 24;
  u32(34, 8);
  for (int p = 0; p < 2; ++p) b.insert(b.end(), {kPixels[p * 3 + 2], kPixels[p * 3 + 1], kPixels[p * 3]});
  b.insert(b.end(), {0, 0});  // rows are padded to four bytes
  return b;
}

std::vector<std::uint8_t> Jpeg() {
  // Big flat areas, so the lossy colours stay near the originals.
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) rgb.insert(rgb.end(), {kPixels[(x / 16) * 3], 0, kPixels[(x / 16) * 3 + 2]});
  std::vector<std::uint8_t> out;
  stbi_write_jpg_to_func(
      [](void* context, void* data, int size) {
        auto* o = static_cast<std::vector<std::uint8_t>*>(context);
        o->insert(o->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
      },
      &out, 32, 16, 3, rgb.data(), 95);
  return out;
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

qmtest::ToolRun Import(const std::string& model) {
  return qmtest::RunQmtool("import " + model + " out --no-database");
}

// The texture as the runtime loads it: the first pixel and the last one of the top row.
void ExpectRedThenBlue(const std::string& path, int tolerance) {
  Image image;
  ASSERT_TRUE(qmtest::LoadPngFile(path, &image)) << path << "\n" << LogText();
  const std::vector<std::uint8_t> rgba = image.ToRgba();
  ASSERT_FALSE(rgba.empty());
  const std::size_t last = (static_cast<std::size_t>(image.GetWidth()) - 1) * 4;
  EXPECT_NEAR(rgba[0], 255, tolerance) << path;
  EXPECT_NEAR(rgba[2], 0, tolerance) << path;
  EXPECT_NEAR(rgba[last], 0, tolerance) << path;
  EXPECT_NEAR(rgba[last + 2], 255, tolerance) << path;
  EXPECT_EQ(rgba[3], 255) << path;
}

struct TextureCase {
  const char* what;
  std::string image;  // the glTF image object
  const char* file;   // a file written next to the model, or null
  std::vector<std::uint8_t> bytes;
  const char* texture;  // the material's texture, "" for none
  int tolerance;
  const char* warning;  // expected in the output, or null
};

TEST(ImportFilesTest, TexturesBecomePngFilesTheRuntimeLoads) {
  StartLogAndVfs();
  const std::vector<TextureCase> cases = {
      {"embedded JPEG",
       R"({"uri":"data:image/jpeg;base64,)" + Base64(Jpeg()) + R"("})",
       nullptr,
       {},
       "tri_tex0.png",
       12,
       nullptr},
      {"TGA beside the model", R"({"uri":"wall.tga"})", "wall.tga", Tga(), "wall.png", 0, nullptr},
      {"BMP under a Windows path in another case", R"({"uri":"D:\\art\\Props\\Wood.BMP"})", "wood.bmp", Bmp(),
       "wood.png", 0, "not found, using"},
      {"relative Windows path, folders in another case", R"({"uri":"SUB\\Grain.Tga"})", "sub/grain.tga",
       Tga(), "grain.png", 0, nullptr},
      {"missing texture",
       R"({"uri":"..\\..\\Desktop\\uv_test.png"})",
       nullptr,
       {},
       "",
       0,
       "texture ..\\..\\Desktop\\uv_test.png not found"},
  };
  for (const TextureCase& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all("src");
    fs::remove_all("out");
    fs::create_directories("src/sub");
    if (c.file) WriteBytes(std::string("src/") + c.file, c.bytes);
    WriteText("src/tri.gltf", Gltf(c.image));
    const qmtest::ToolRun run = Import("src/tri.gltf");
    ASSERT_EQ(run.status, 0) << run.output;
    if (c.warning) {
      EXPECT_NE(run.output.find(c.warning), std::string::npos) << run.output;
    }
    ModelReader model;
    ASSERT_TRUE(model.Open("out/tri.qmm")) << LogText();
    int skin = -1;
    for (int m = 0; m < model.GetMaterialCount(); ++m) {
      if (model.GetMaterial(m).name == "Skin") skin = m;
    }
    ASSERT_GE(skin, 0);
    EXPECT_EQ(model.GetMaterial(skin).texture, c.texture);
    if (*c.texture) ExpectRedThenBlue(std::string("out/Textures/") + c.texture, c.tolerance);
    for (const auto& entry : fs::directory_iterator("out/Textures"))
      EXPECT_EQ(entry.path().extension(), ".png") << entry.path();
  }
}

std::vector<std::uint8_t> Png() {
  std::vector<std::uint8_t> out;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* o = static_cast<std::vector<std::uint8_t>*>(context);
        o->insert(o->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
      },
      &out, 2, 1, 3, kPixels, 6);
  return out;
}

struct WindowsPathCase {
  const char* what;
  const char* mapKd;  // the material library's texture line, as a Windows tool wrote it
  const char* file;   // below src/, or null
  std::vector<std::uint8_t> bytes;
  const char* texture;  // the material's texture, "" for none
  int tolerance;
  const char* warning;  // expected in the output; null: no warning at all
};

// OBJ material libraries are where paths from another machine usually come from.
TEST(ImportFilesTest, WindowsTexturePathsInAMaterialLibrary) {
  StartLogAndVfs();
  const std::vector<WindowsPathCase> cases = {
      {"absolute path of another machine, found by its name in another case",
       "D:\\projects\\house\\Maps\\drkwood2.jpg", "models/DRKWOOD2.JPG", Jpeg(), "DRKWOOD2.png", 12,
       "texture D:\\projects\\house\\Maps\\drkwood2.jpg not found, using"},
      {"relative path up a folder, folders and name in another case", "..\\Maps\\UV_Test.PNG",
       "maps/uv_test.png", Png(), "uv_test.png", 0, nullptr},
      {"relative path that leads nowhere here, the file lies beside the model",
       "..\\..\\..\\Desktop\\uv_test.png", "models/uv_test.png", Png(), "uv_test.png", 0,
       "texture ..\\..\\..\\Desktop\\uv_test.png not found, using"},
      {"texture nowhere: a warning, the model still written",
       "..\\..\\..\\Desktop\\uv_test.png",
       nullptr,
       {},
       "",
       0,
       "texture ..\\..\\..\\Desktop\\uv_test.png not found; the material has none"},
  };
  for (const WindowsPathCase& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all("src");
    fs::remove_all("out");
    fs::create_directories("src/models");
    fs::create_directories("src/maps");
    if (c.file) WriteBytes(std::string("src/") + c.file, c.bytes);
    WriteText(
        "src/models/tri.obj",
        "mtllib tri.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nusemtl Skin\nf 1/1 2/2 3/3\n");
    WriteText("src/models/tri.mtl", std::string("newmtl Skin\nKd 1 1 1\nmap_Kd ") + c.mapKd + "\n");
    const qmtest::ToolRun run = Import("src/models/tri.obj");
    ASSERT_EQ(run.status, 0) << run.output;
    if (c.warning) {
      EXPECT_NE(run.output.find(c.warning), std::string::npos) << run.output;
    } else {
      EXPECT_EQ(run.output.find("warning"), std::string::npos) << run.output;
    }
    ModelReader model;
    ASSERT_TRUE(model.Open("out/tri.qmm")) << LogText();
    int skin = -1;
    for (int m = 0; m < model.GetMaterialCount(); ++m) {
      if (model.GetMaterial(m).name == "Skin") skin = m;
    }
    ASSERT_GE(skin, 0);
    EXPECT_EQ(model.GetMaterial(skin).texture, c.texture);
    if (*c.texture) ExpectRedThenBlue(std::string("out/Textures/") + c.texture, c.tolerance);
  }
}

TEST(ImportFilesTest, NonFiniteVerticesAreRefused) {
  StartLogAndVfs();
  fs::remove_all("out");
  for (float bad : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    WriteText("bad.gltf", Gltf(R"({"uri":"none.png"})", bad));
    const qmtest::ToolRun run = Import("bad.gltf");
    EXPECT_NE(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("vertex 0 has a position that is not a finite number"), std::string::npos)
        << run.output;
    EXPECT_FALSE(fs::exists("out/bad.qmm"));
  }
}

// Loaders that leave holes: a RAW file with two colour groups leaves a null child in the
// root; files whose loader reads nothing, or only points and lines, hold no model.
TEST(ImportFilesTest, HolesInWhatTheLoaderGivesAreSkippedAndNothingIsAnError) {
  StartLogAndVfs();
  const struct {
    const char* file;
    std::string text;
    int subMeshes;  // 0: refused
  } cases[] = {
      {"groups.raw", "A\n1 0 0 0 0 0 0 1 0 1 0 0\n0 1 0 0 0 1 0 1 1 1 0 1\nB\n0 0 1 0 2 0 0 3 0 1 2 0\n", 2},
      {"points.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\np 1 2 3\nl 1 2\n", 0},
      {"nodes.gltf", Gltf(R"({"uri":"none.png"})", 0, R"("scenes":[{"nodes":[]}],"nodes":[])"), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    fs::remove_all("out");
    WriteText(c.file, c.text);
    const qmtest::ToolRun run = Import(c.file);
    const std::string model = "out/" + fs::path(c.file).stem().string() + ".qmm";
    if (c.subMeshes == 0) {
      EXPECT_NE(run.status, 0) << run.output;
      EXPECT_NE(run.output.find(std::string(c.file) + " holds no triangles to import"), std::string::npos)
          << run.output;
      EXPECT_FALSE(fs::exists(model));
      continue;
    }
    ASSERT_EQ(run.status, 0) << run.output;
    ModelReader reader;
    ASSERT_TRUE(reader.Open(model));
    EXPECT_EQ(reader.GetSubMeshCount(), c.subMeshes);
  }
}

TEST(ImportFilesTest, AbsurdDeclaredCountsFailCleanlyUnderTheMemoryLimit) {
  // 100 billion vertices declared, three given: without a limit Assimp reserves for the
  // declared count, then aborts in its triangulation.
  WriteText("huge.off", "OFF\n99999999999 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
  const qmtest::ToolRun run = qmtest::RunQmtool("import huge.off out --no-database --max-memory 1G");
  if (run.output.find("no memory limit in this build") != std::string::npos)
    GTEST_SKIP() << "sanitizer builds cannot cap their address space";
  EXPECT_NE(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("huge.off needs more memory than the --max-memory limit of 1024 MB allows"),
            std::string::npos)
      << run.output;
  EXPECT_FALSE(fs::exists("out/huge.qmm"));
}

// The lowest and highest engine x and y of a sub-mesh.
struct Extent {
  float loX = 1e30f, hiX = -1e30f, loY = 1e30f, hiY = -1e30f;
};
Extent ExtentOf(ModelReader& model, int sub) {
  Extent e;
  for (int v = 0; v < model.GetVertexCount(sub); ++v) {
    const Vector3 p = model.GetVertexPosition(sub, v);
    e.loX = std::min(e.loX, p.x), e.hiX = std::max(e.hiX, p.x);
    e.loY = std::min(e.loY, p.y), e.hiY = std::max(e.hiY, p.y);
  }
  return e;
}

TEST(ImportFilesTest, MeshesSitWhereTheirNodesPutThem) {
  StartLogAndVfs();
  fs::remove_all("out");
  // One triangle (0..1 wide and high) shown twice: 5 to the right, and 5 to the left
  // at twice the size.
  WriteText("two.gltf",
            Gltf(R"({"uri":"none.png"})", 0,
                 R"("scenes":[{"nodes":[0]}],"nodes":[{"children":[1,2]},)"
                 R"({"mesh":0,"translation":[5,0,0]},{"mesh":0,"translation":[-5,0,0],"scale":[2,2,2]}])"));
  const qmtest::ToolRun run = Import("two.gltf");
  ASSERT_EQ(run.status, 0) << run.output;
  ModelReader model;
  ASSERT_TRUE(model.Open("out/two.qmm")) << LogText();
  ASSERT_EQ(model.GetSubMeshCount(), 2) << "a mesh for each node that shows it";
  // 2 source units become 180: 90 a unit; the engine's x is the source's -x (facing +z).
  const Extent right = ExtentOf(model, 0), left = ExtentOf(model, 1);
  EXPECT_NEAR(right.loX, -6 * 90.0f, 0.1f);
  EXPECT_NEAR(right.hiX, -5 * 90.0f, 0.1f);
  EXPECT_NEAR(right.hiY, 90.0f, 0.1f);
  EXPECT_NEAR(left.loX, 3 * 90.0f, 0.1f);
  EXPECT_NEAR(left.hiX, 5 * 90.0f, 0.1f);
  EXPECT_NEAR(left.hiY, 180.0f, 0.1f);
}

TEST(ImportFilesTest, UpAxisZStandsTheModelUp) {
  StartLogAndVfs();
  // A triangle 1 wide, 0.5 deep and 3 tall along z.
  WriteText("tall.gltf",
            Gltf(R"({"uri":"none.png"})", 0, R"("scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}])", 0.5f, 3));
  for (const char* up : {"y", "z"}) {
    SCOPED_TRACE(up);
    fs::remove_all("out");
    const qmtest::ToolRun run =
        qmtest::RunQmtool(std::string("import tall.gltf out --no-database --up ") + up);
    ASSERT_EQ(run.status, 0) << run.output;
    ModelReader model;
    ASSERT_TRUE(model.Open("out/tall.qmm")) << LogText();
    // The third vertex is the top one in either frame; with z up its depth is a sixth
    // of its height, as in the source, with y up six times it.
    const Vector3 top = model.GetVertexPosition(0, 2);
    EXPECT_NEAR(top.y, 180.0f, 0.1f);
    EXPECT_NEAR(std::fabs(top.z), *up == 'z' ? 180.0f * 0.5f / 3 : 180.0f * 3 / 0.5f, 0.1f);
  }
  EXPECT_NE(qmtest::RunQmtool("import tall.gltf out --up x").status, 0);
  EXPECT_NE(qmtest::RunQmtool("import tall.gltf out --up z --forward +z").status, 0);
}

// An ASCII FBX triangle 1 wide, 0.5 deep and 3 tall along z, with the axes its file
// states (FBX numbers axes from 0 for x).
std::string Fbx(int upAxis, int upSign, int frontAxis, int frontSign) {
  auto p = [](const char* name, int value) {
    return std::string("\t\tP: \"") + name + "\", \"int\", \"Integer\", \"\", " + std::to_string(value) +
           "\n";
  };
  return "; FBX 7.5.0 project file\nFBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: 7500\n}\n"
         "GlobalSettings:  {\n\tVersion: 1000\n\tProperties70:  {\n" +
         p("UpAxis", upAxis) + p("UpAxisSign", upSign) + p("FrontAxis", frontAxis) +
         p("FrontAxisSign", frontSign) + p("CoordAxis", 0) + p("CoordAxisSign", 1) +
         "\t}\n}\nObjects:  {\n\tGeometry: 1, \"Geometry::\", \"Mesh\" {\n"
         "\t\tVertices: *9 {\n\t\t\ta: 0,0,0,1,0,0,0,0.5,3\n\t\t}\n"
         "\t\tPolygonVertexIndex: *3 {\n\t\t\ta: 0,1,-3\n\t\t}\n\t}\n"
         "\tModel: 2, \"Model::Tall\", \"Mesh\" {\n\t\tVersion: 232\n\t}\n}\n"
         "Connections:  {\n\tC: \"OO\", 2, 0\n\tC: \"OO\", 1, 2\n}\n";
}

struct StatedAxesCase {
  const char* what;
  std::string file;
  const char* options;
  float topZ;  // engine z of the triangle's top, 180 high
  const char* said;
};

TEST(ImportFilesTest, TheFilesStatedAxesUnlessTheCommandLineSaysOtherwise) {
  StartLogAndVfs();
  // Standing (z up) the top is a sixth of the height ahead or behind; lying (y up)
  // it is six times the height ahead.
  const std::vector<StatedAxesCase> cases = {
      {"z up, facing +y", Fbx(2, 1, 1, 1), "", 30,
       "up is source z (stated by the file), forward is source (0 1 0) (stated by the file)"},
      {"z up, facing -y", Fbx(2, 1, 1, -1), "", -30,
       "up is source z (stated by the file), forward is source (0 -1 0) (stated by the file)"},
      {"--forward wins", Fbx(2, 1, 1, 1), "--forward -y", -30, "forward is source (0 -1 0) (given)"},
      {"--up wins", Fbx(2, 1, 1, 1), "--up y", 1080, "up is source y, forward is source (0 0 1) (default)"},
      {"y up, facing +z", Fbx(1, 1, 2, 1), "", 1080,
       "up is source y (stated by the file), forward is source (0 0 1) (stated by the file)"},
      {"down is no up", Fbx(2, -1, 1, 1), "", 1080, "the file's up axis (2, sign -1) is neither +y nor +z"},
  };
  for (const StatedAxesCase& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all("out");
    WriteText("tall.fbx", c.file);
    const qmtest::ToolRun run =
        qmtest::RunQmtool(std::string("import tall.fbx out --no-database ") + c.options);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
    ModelReader model;
    ASSERT_TRUE(model.Open("out/tall.qmm")) << LogText();
    const Vector3 top = model.GetVertexPosition(0, 2);
    EXPECT_NEAR(top.y, 180.0f, 0.1f);
    EXPECT_NEAR(top.z, c.topZ, 0.1f);
  }
}

TEST(ImportFilesTest, SkinnedMeshesFollowTheUpAxisTheirFileStates) {
  StartLogAndVfs();
  fs::remove_all("out");
  // A tall triangle in z-up coordinates, skinned to one joint; the file's root node turns
  // z up into y up, as loaders of z-up formats write it.
  const float positions[] = {0, 0, 0, 1, 0, 0, 0, 0.5f, 3};
  const float uvs[] = {0, 0, 1, 0, 0, 1};
  const std::uint8_t joints[12] = {};
  const float weights[] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  const float inverseBind[] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::vector<std::uint8_t> bytes;
  auto append = [&](const void* data, std::size_t size) {
    bytes.insert(bytes.end(), static_cast<const std::uint8_t*>(data),
                 static_cast<const std::uint8_t*>(data) + size);
  };
  append(positions, sizeof positions);
  append(uvs, sizeof uvs);
  append(joints, sizeof joints);
  append(weights, sizeof weights);
  append(inverseBind, sizeof inverseBind);
  WriteText("skinned.gltf", R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],
"nodes":[{"name":"Root","rotation":[-0.70710678,0,0,0.70710678],"children":[1,2]},{"name":"Joint"},
{"name":"Body","mesh":0,"skin":0}],
"skins":[{"joints":[1],"inverseBindMatrices":4}],
"meshes":[{"primitives":[{"attributes":{"POSITION":0,"TEXCOORD_0":1,"JOINTS_0":2,"WEIGHTS_0":3}}]}],
"buffers":[{"byteLength":184,"uri":"data:application/octet-stream;base64,)" +
                                Base64(bytes) + R"("}],
"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":24},
{"buffer":0,"byteOffset":60,"byteLength":12},{"buffer":0,"byteOffset":72,"byteLength":48},
{"buffer":0,"byteOffset":120,"byteLength":64}],
"accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,0.5,3]},
{"bufferView":1,"componentType":5126,"count":3,"type":"VEC2"},
{"bufferView":2,"componentType":5121,"count":3,"type":"VEC4"},
{"bufferView":3,"componentType":5126,"count":3,"type":"VEC4"},
{"bufferView":4,"componentType":5126,"count":1,"type":"MAT4"}]})");
  const qmtest::ToolRun run = Import("skinned.gltf");
  ASSERT_EQ(run.status, 0) << run.output;
  ModelReader model;
  ASSERT_TRUE(model.Open("out/skinned.qmm")) << LogText();
  ASSERT_GE(model.GetBoneCount(), 2) << "the joint is a bone";
  const Vector3 top = model.GetVertexPosition(0, 2);
  EXPECT_NEAR(top.y, 180.0f, 0.1f) << "standing, its height along the file's up";
  EXPECT_NEAR(std::fabs(top.z), 30.0f, 0.1f);
}

}  // namespace
