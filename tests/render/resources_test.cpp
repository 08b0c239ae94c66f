/*
 * Checks how images, textures, materials, lights, vertex buffers and meshes are loaded, shared and
 * validated, without drawing anything. Tests on the ResourceTest fixture use the NullEngine it
 * starts as the process's engine; the plain ones work on loaders and objects directly, and one
 * starts an engine of its own. The PNG tests first write their input into the working directory
 * and then load it by the same relative name. Texture paths need no files, since NullTexture opens
 * none.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include "core/module.h"
#include "render/engine.h"
#include "render/mesh.h"
#include "render/null_engine.h"
#include "render/null_engine_test.h"
#include "render/png_fixtures.h"

namespace {

// Gives these tests their own suite name; each one gets a freshly started engine.
class ResourceTest : public NullEngineTest {};

// ---- PNG loading ----

TEST(PngLoad, TwoBitGreyBecomesEightBitWithGreyRamp) {
  PngPicture pic;
  pic.width = 4;
  pic.colourType = PNG_COLOR_TYPE_GRAY;
  pic.bitDepth = 2;
  // Four 2-bit samples fill one byte, the leftmost pixel in the highest bits.
  pic.packedRows = {0b00011011};  // 0, 1, 2, 3
  ASSERT_TRUE(WritePng("grey2.png", pic));
  Image image;
  ASSERT_TRUE(LoadPng(L"grey2.png", &image));
  EXPECT_EQ(image.GetBitsPerPixel(), 8);
  ASSERT_NE(image.GetPalette(), nullptr);
  // Two bits give the values 0 to 3, spread over 0 to 255 in steps of 255 / 3 = 85.
  const unsigned char expected[4] = {0, 85, 170, 255};
  for (int i = 0; i < 4; ++i) {
    int index = image.GetPixels()[i];
    EXPECT_EQ(index, expected[i]) << "pixel " << i;
    // Palette entries take four bytes with alpha last. Each index equals its own grey, so index 85
    // leads to bytes 340 to 343, which hold grey 85 and alpha 255.
    EXPECT_EQ(image.GetPalette()[index * 4], index) << "grey ramp entry " << index;
    EXPECT_EQ(image.GetPalette()[index * 4 + 3], 255);
  }
  EXPECT_EQ(image.ComputePixelFormat(), kFormatX8R8G8B8);
}

TEST(PngLoad, RgbGetsOpaqueFillerAndFormatFive) {
  PngPicture pic;
  pic.width = 2;
  pic.packedRows = {10, 20, 30, 40, 50, 60};
  ASSERT_TRUE(WritePng("rgb.png", pic));
  Image image;
  ASSERT_TRUE(LoadPng(L"rgb.png", &image));
  EXPECT_EQ(image.GetBitsPerPixel(), 32);
  // Two pixels at four bytes each, with no padding after them.
  EXPECT_EQ(image.GetStride(), 8);
  const unsigned char* p = image.GetPixels();
  EXPECT_EQ(std::vector<int>(p, p + 8), (std::vector<int>{10, 20, 30, 255, 40, 50, 60, 255}));
  EXPECT_EQ(image.ComputePixelFormat(), kFormatX8R8G8B8);
}

TEST(PngLoad, OneAlpha254PixelGivesFormatFour) {
  PngPicture pic;
  pic.width = 3;
  pic.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
  // The middle pixel is one step short of opaque, and that alone must be enough to choose the
  // format with alpha.
  pic.packedRows = {1, 1, 1, 255, 2, 2, 2, 254, 3, 3, 3, 255};
  ASSERT_TRUE(WritePng("rgba.png", pic));
  Image image;
  ASSERT_TRUE(LoadPng(L"rgba.png", &image));
  EXPECT_EQ(image.ComputePixelFormat(), kFormatA8R8G8B8);
  EXPECT_TRUE(PixelFormatHasAlpha(image.ComputePixelFormat()));
}

TEST(PngLoad, PaletteWithTransparencyAndGreyAlpha) {
  PngPicture pal;
  pal.width = 2;
  pal.colourType = PNG_COLOR_TYPE_PALETTE;
  pal.bitDepth = 4;
  pal.palette = {{255, 0, 0}, {0, 255, 0}};
  // Entry 0 is opaque and entry 1 fully transparent.
  pal.trns = {255, 0};
  // Two 4-bit indices in one byte, high half first: pixel 0 uses entry 0 and pixel 1 uses entry 1.
  pal.packedRows = {0x01};
  ASSERT_TRUE(WritePng("pal.png", pal));
  Image image;
  ASSERT_TRUE(LoadPng(L"pal.png", &image));
  EXPECT_EQ(image.GetBitsPerPixel(), 8);
  EXPECT_EQ(image.GetPixels()[1], 1);
  // Entry 1 starts at byte 4, so its green is byte 5 and its alpha byte 7.
  EXPECT_EQ(image.GetPalette()[1 * 4 + 1], 255);
  EXPECT_EQ(image.GetPalette()[1 * 4 + 3], 0);
  EXPECT_EQ(image.ComputePixelFormat(), kFormatA8R8G8B8) << "a used entry is transparent";

  PngPicture ga;
  ga.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
  ga.packedRows = {100, 200};
  ASSERT_TRUE(WritePng("ga.png", ga));
  // The same image is loaded again, so the earlier 8-bit picture must give way to a 32-bit one
  // with the grey repeated in three channels.
  ASSERT_TRUE(LoadPng(L"ga.png", &image));
  const unsigned char* p = image.GetPixels();
  EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{100, 100, 100, 200}));
}

TEST(PngLoad, TransparencyKeyOnGreyAndRgbBecomesAlpha) {
  struct Case {
    const char* what;
    int colourType, bitDepth;
    std::vector<unsigned char> rows;
    // libpng orders the fields as index, red, green, blue, grey, so a grey key stands last and an
    // RGB key in the middle three.
    png_color_16 key;
    std::vector<int> rgba;  // the three pixels as loaded
  };
  // The key is compared at the file's own depth, before scaling. In the 2-bit row the samples are
  // 3, 1, 0 and the key is 3, so the first pixel becomes 255 with alpha 0 and the others 85 and 0
  // stay opaque. In the RGB row the last pixel misses the key by one in blue and stays opaque, so
  // all three channels must match.
  const std::vector<Case> cases = {
      {"8-bit grey",
       PNG_COLOR_TYPE_GRAY,
       8,
       {0, 128, 0},
       {0, 0, 0, 0, 0},
       {0, 0, 0, 0, 128, 128, 128, 255, 0, 0, 0, 0}},
      {"2-bit grey",
       PNG_COLOR_TYPE_GRAY,
       2,
       {0b11010000},
       {0, 0, 0, 0, 3},
       {255, 255, 255, 0, 85, 85, 85, 255, 0, 0, 0, 255}},
      {"RGB",
       PNG_COLOR_TYPE_RGB,
       8,
       {10, 20, 30, 40, 50, 60, 10, 20, 31},
       {0, 10, 20, 30, 0},
       {10, 20, 30, 0, 40, 50, 60, 255, 10, 20, 31, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PngPicture pic;
    pic.width = 3;
    pic.colourType = c.colourType;
    pic.bitDepth = c.bitDepth;
    pic.packedRows = c.rows;
    pic.keyed = true;
    pic.trnsKey = c.key;
    ASSERT_TRUE(WritePng("keyed.png", pic));
    Image image;
    ASSERT_TRUE(LoadPng(L"keyed.png", &image));
    // Stops the test before 12 bytes are read from a picture that might hold one byte per pixel.
    // Grey without a key stays at 8 bits; with one it has to be widened to carry alpha.
    ASSERT_EQ(image.GetBitsPerPixel(), 32);
    const unsigned char* p = image.GetPixels();
    EXPECT_EQ(std::vector<int>(p, p + 12), c.rgba);
    EXPECT_EQ(image.ComputePixelFormat(), kFormatA8R8G8B8);
  }
}

TEST(PngLoad, BadInputFailsCleanly) {
  PngPicture pic;
  pic.width = 16;
  pic.height = 16;
  pic.packedRows.assign(16 * 16 * 3, 7);
  ASSERT_TRUE(WritePng("good.png", pic));
  std::vector<unsigned char> good = ReadBytes("good.png");
  // The edits below reach up to byte 32, so the file has to be longer than that.
  ASSERT_GT(good.size(), 60u);

  // Half of the file still holds the signature, so it is the missing end that must be noticed.
  std::vector<unsigned char> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  std::vector<unsigned char> badCrc = good;
  // The signature takes 8 bytes, the chunk length 4, the type 4 and the IHDR data 13, which puts
  // the checksum at 8 + 4 + 4 + 13 = 29.
  badCrc[29] ^= 0xff;  // the IHDR checksum
  std::vector<unsigned char> huge = good;
  // 100,000 x 100,000 in the header (with a matching checksum, so only the size refuses it).
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    // PNG stores numbers with the highest byte first: 100000 is 0x000186A0 and becomes 00 01 86
    // A0.
    huge[at] = v >> 24;
    huge[at + 1] = (v >> 16) & 0xff;
    huge[at + 2] = (v >> 8) & 0xff;
    huge[at + 3] = v & 0xff;
  };
  // Width and height are the first two IHDR fields, at bytes 16 and 20.
  put32(16, 100000);
  put32(20, 100000);
  // The checksum covers the chunk type and its data, 4 + 13 = 17 bytes from byte 12. It must be
  // computed after both sizes are written, or it would not match them.
  put32(29, static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), huge.data() + 12, 17)));
  std::vector<unsigned char> notPng = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
  };
  for (const Case& c : {Case{"truncated", truncated}, Case{"bad crc", badCrc}, Case{"huge", huge},
                        Case{"not png", notPng}, Case{"empty", {}}}) {
    // A new image for each case, so pixels found after a failure could come only from that failed
    // load.
    Image image;
    EXPECT_FALSE(LoadPngFromMemory(c.bytes.data(), c.bytes.size(), &image)) << c.name;
    EXPECT_EQ(image.GetPixels(), nullptr) << c.name << " keeps no pixels";
  }
  Image image;
  EXPECT_FALSE(LoadPng(L"does_not_exist.png", &image));
}

TEST(ImageLoad, OtherExtensionIsRetriedAsPng) {
  PngPicture pic;
  pic.packedRows = {1, 2, 3};
  ASSERT_TRUE(WritePng("room.png", pic));
  Image image;
  // Only room.png was written by this test, so the load has to change the extension to succeed.
  ASSERT_TRUE(image.Load("room.bmp", true));
  EXPECT_EQ(image.GetName(), "room.bmp") << "the name is kept as given";
  EXPECT_EQ(image.usedWidth(), 1);
  EXPECT_FLOAT_EQ(image.usedU(), 1.0f);
  Image missing;
  EXPECT_FALSE(missing.Load("nothing.png", true));
}

TEST_F(ResourceTest, SameImageInTwoLetterCasesSharesOneObject) {
  PngPicture pic;
  pic.packedRows = {1, 2, 3};
  // The file is written in capitals only. Where file names mind case, the second load can succeed
  // only by finding the cached image.
  ASSERT_TRUE(WritePng("ROOM.PNG", pic));
  Image* a = engine_->LoadImage("ROOM.PNG");
  ASSERT_NE(a, nullptr);
  Image* b = engine_->LoadImage("room.png");
  EXPECT_EQ(a, b);
  // Every successful LoadImage counts as one reference and needs its own ReleaseImage. The image
  // leaves the cache when the count goes from 2 through 1 to 0.
  EXPECT_EQ(a->GetRefCount(), 2);
  EXPECT_EQ(engine_->imageCount(), 1u);
  engine_->ReleaseImage(a);
  EXPECT_EQ(engine_->imageCount(), 1u);
  engine_->ReleaseImage(b);
  EXPECT_EQ(engine_->imageCount(), 0u);
  EXPECT_EQ(engine_->LoadImage("absent.png"), nullptr);
  // A failed load must not leave an empty entry behind.
  EXPECT_EQ(engine_->imageCount(), 0u);
}

// An engine that is not the process's engine module (a tool's, a second one in a
// test): its sprites, fonts and materials take and give back textures through it.
TEST(ResourceEngine, ResourcesUseTheEngineThatMadeThem) {
  // Drops any engine module still registered, so a resource that reached for the global engine
  // instead of its own would find none.
  ReleaseModule<Engine>();
  NullEngine local;
  ASSERT_TRUE(local.InitEngine(EngineSettings{}));
  TextureDictionary& textures = *local.GetTextureDictionary();
  Sprite* sprite = local.LoadSprite("Textures/Cursor.png");
  ASSERT_NE(sprite, nullptr) << "the sprite found its texture without a global engine";
  std::unique_ptr<Material> material = local.NewMaterial();
  Texture* wall = local.LoadTexture("Textures/Wall.png");
  material->SetTexture(wall);
  // The material holds its own reference, so the wall texture outlives this release. The count of
  // 2 below is the cursor and the wall.
  local.ReleaseTexture(wall);
  EXPECT_EQ(textures.colourTextureCount(), 2u);
  // Sprite and material must go before StopEngine, as they hand their textures back to this
  // engine.
  local.ReleaseSprite(sprite);
  material.reset();
  EXPECT_EQ(textures.colourTextureCount(), 0u) << "both gave their textures back to their engine";
  local.StopEngine();
}

// ---- textures and materials ----

TEST_F(ResourceTest, TexturesAreSharedByBaseNameIgnoringCase) {
  Texture* a = engine_->LoadTexture("Textures/Wall.png");
  // Folder and case are both dropped from the key, so pictures with the same base name in two
  // folders share whichever was loaded first. The name keeps the spelling of that first load.
  Texture* b = engine_->LoadTexture("OTHER/wall.png");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->GetName(), "Wall");
  EXPECT_EQ(a->GetRefCount(), 2);
  EXPECT_EQ(engine_->LoadTexture("missing.png"), nullptr);
  EXPECT_EQ(engine_->GetTextureDictionary()->colourTextureCount(), 1u);
  engine_->ReleaseTexture(a);
  engine_->ReleaseTexture(b);
  EXPECT_EQ(engine_->GetTextureDictionary()->colourTextureCount(), 0u);
  engine_->ReleaseTexture(a);  // stale: ignored without touching it
}

TEST(AlphaTestTable, LooksUpBaseNamesIgnoringCase) {
  // This test starts no engine, so it builds the table itself before looking anything up.
  BuildAlphaTestTextures();
  EXPECT_TRUE(LookupTextureEntry("Textures/elmleaf.png").alphaTested);
  EXPECT_TRUE(LookupTextureEntry("SAMPLE03.PNG").alphaTested);
  // A name that is not listed gives back a blank entry, so callers can read alphaTested without
  // checking for a miss.
  AlphaTestEntry none = LookupTextureEntry("Oak.png");
  EXPECT_FALSE(none.alphaTested);
  EXPECT_TRUE(none.name.empty());
}

TEST_F(ResourceTest, MaterialBlendModes) {
  Texture* leaf = engine_->LoadTexture("Textures/Elmleaf_alpha.png");
  ASSERT_NE(leaf, nullptr);
  // The path needed "alpha" for NullTexture to report alpha, but that also made the name
  // "Elmleaf_alpha", which is not the listed name. Renaming it before a material uses it gives a
  // texture that is both listed and has alpha.
  leaf->SetName("Elmleaf");
  Texture* other = engine_->LoadTexture("Textures/Bush_alpha.png");
  Texture* plain = engine_->LoadTexture("Textures/Stone.png");
  struct Case {
    const char* name;
    Texture* texture;
    float alpha;
    int mode;
  };
  // Being listed decides between the first two cases, where both textures have alpha. Without a
  // texture the diffuse alpha decides: 0.5 is translucent and 1 is opaque.
  for (const Case& c : {Case{"listed texture with alpha", leaf, 1.0f, kBlendAlphaTested},
                        Case{"unlisted texture with alpha", other, 1.0f, kBlendTextureAlpha},
                        Case{"no texture, alpha 0.5", nullptr, 0.5f, kBlendTranslucent},
                        Case{"no texture, alpha 1", nullptr, 1.0f, kBlendOpaque},
                        Case{"opaque texture", plain, 1.0f, kBlendOpaque}}) {
    // The material dies at the end of each round and gives its texture back, which the reference
    // count after the loop relies on.
    std::unique_ptr<Material> m = engine_->NewMaterial();
    m->SetTexture(c.texture);
    m->SetDiffuse({1, 1, 1, c.alpha});
    EXPECT_EQ(m->GetBlendMode(), c.mode) << c.name;
  }
  EXPECT_EQ(leaf->GetRefCount(), 1) << "materials release their textures";
  for (Texture* t : {leaf, other, plain}) engine_->ReleaseTexture(t);
}

// ---- lights ----

TEST(LightSetOrder, AppliesDirectionalThenPointThenSpotAndSwitchesOffLastFrame) {
  NullLightSet set;
  Light* d1 = set.CreateLight(kLightDirectional);
  Light* spot = set.CreateLight(kLightSpot);
  Light* point = set.CreateLight(kLightPoint);
  Light* d2 = set.CreateLight(kLightDirectional);
  // An unknown type joins the directional list but keeps its number. It stays disabled, so it
  // takes no slot below.
  Light* odd = set.CreateLight(7);
  for (Light* l : {d1, spot, point, d2}) l->SetEnabled(true);
  EXPECT_EQ(odd->GetType(), 7);
  EXPECT_EQ(set.directionalLights().size(), 3u) << "unknown types are directional";
  set.ApplyLights();
  // Slots are numbered in the order of application and not of creation: the two directional lights
  // take 0 and 1, the point light 2, and the spot light 3 although it was made second.
  EXPECT_EQ(set.calls, (std::vector<std::string>{"on0:0", "on1:0", "on2:1", "on3:2"}));
  set.calls.clear();
  spot->SetEnabled(false);
  set.ApplyLights();
  // All four slots of the last frame go off before any light goes on. With the spot light disabled
  // three lights return, and slot 3 stays dark.
  EXPECT_EQ(set.calls, (std::vector<std::string>{"off0", "off1", "off2", "off3", "on0:0", "on1:0", "on2:1"}));
}

TEST(LightSetOrder, FirstEnabledPrefersDirectionalThenSpotThenPoint) {
  NullLightSet set;
  Light* point = set.CreateLight(kLightPoint);
  Light* spot = set.CreateLight(kLightSpot);
  Light* dir = set.CreateLight(kLightDirectional);
  // With no light enabled the answer is null, so callers have to check it.
  EXPECT_EQ(set.GetFirstEnabledLight(), nullptr);
  point->SetEnabled(true);
  EXPECT_EQ(set.GetFirstEnabledLight(), point);
  // Lights are enabled in rising order of preference, so each one must displace the one before.
  // Spot beats point here, the reverse of the order in which lights are applied.
  spot->SetEnabled(true);
  EXPECT_EQ(set.GetFirstEnabledLight(), spot);
  dir->SetEnabled(true);
  EXPECT_EQ(set.GetShadowLight(), dir);
  // dir is not used after its removal; the choice falls back to the best light still enabled.
  set.RemoveLight(dir);
  EXPECT_EQ(set.GetFirstEnabledLight(), spot);
}

// ---- vertex buffers ----

TEST(VertexBufferBounds, CentreIsTheMeanRadiusTheLargestExtent) {
  NullVertexBuffer vb;
  ASSERT_TRUE(vb.Create(8, 8));
  vb.AddVertex({1, 2, 3}, {1, 1, 1, 1});
  EXPECT_EQ(vb.GetBoundingSphere().centre, Vector3(1, 2, 3));
  EXPECT_EQ(vb.GetBoundingSphere().radius, 0.0f);
  vb.AddVertex({5, 2, 4}, {1, 0, 0, 1});
  // The mean of (1,2,3) and (5,2,4) is (3, 2, 3.5). The extents are 4, 0 and 1, and the largest
  // becomes the radius.
  EXPECT_EQ(vb.GetBoundingSphere().centre, Vector3(3, 2, 3.5f));
  EXPECT_EQ(vb.GetBoundingSphere().radius, 4.0f) << "the full extent, not half";
  // Colours are packed with alpha in the top byte, then red, green and blue, so opaque red is
  // 0xffff0000.
  EXPECT_EQ(vb.vertices()[1].colour, 0xffff0000u);
  EXPECT_FALSE(vb.Create(-1, 0));
}

TEST(VertexBufferBounds, LitNormalsSkipDegenerateTriangles) {
  NullVertexBuffer vb;
  ASSERT_TRUE(vb.Create(4, 6));
  // Points 0, 1 and 3 all lie on the x axis, so the triangle they form has no area and no
  // direction to normalise.
  for (Vector3 p : {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(2, 0, 0)}) {
    vb.AddVertex(p, {1, 1, 1, 1});
  }
  for (std::uint32_t i : {0u, 1u, 2u, 0u, 1u, 3u}) vb.AddIndex(i);  // the second is degenerate
  std::vector<Vector3> n = vb.ComputeLitNormals();
  // The edges (1,0,0) and (0,1,0) have the cross product (0,0,1). Vertices 0 and 1 also belong to
  // the flat triangle, which must not disturb this normal.
  EXPECT_NEAR(n[0].z, 1.0f, 1e-6);
  EXPECT_NEAR(n[1].z, 1.0f, 1e-6);
  // Vertex 3 belongs to the flat triangle alone, so its normal stays zero instead of becoming NaN.
  EXPECT_EQ(n[3], Vector3(0, 0, 0));
}

// ---- meshes ----

// A description the mesh refuses must leave it empty rather than half-copied, and
// must never let an index or a range reach past the arrays it draws from.
TEST(MeshDescription, RefusesArraysThatDisagree) {
  const Vector3 p[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const TexCoord uv[2] = {};
  // Three vertices allow the indices 0 to 2, so 3 is the first one out of range; two indices
  // cannot form a triangle.
  const std::uint32_t good[3] = {0, 1, 2}, outside[3] = {0, 1, 3}, partial[2] = {0, 1};
  const MaterialRange pastEnd[1] = {{3, 1, nullptr}};
  const VertexInfluences influences[2] = {};
  struct Case {
    const char* name;
    MeshData data;
  };
  // Builds a valid description each time. A case then changes one field, so a refusal can be
  // blamed on that field alone.
  auto base = [&] {
    MeshData d;
    d.positions = p;
    d.normals = p;
    d.indices = good;
    return d;
  };
  std::vector<Case> cases;
  cases.push_back({"fewer normals than positions", base()});
  cases.back().data.normals = std::span<const Vector3>(p, 2);
  cases.push_back({"index past the vertices", base()});
  cases.back().data.indices = outside;
  cases.push_back({"index count not a triangle list", base()});
  cases.back().data.indices = partial;
  cases.push_back({"texture set of another size", base()});
  // Set 1 has two entries for three vertices. Set 0 stays empty in the valid description too, so
  // an absent set is accepted and a short one is not.
  cases.back().data.texCoords[1] = uv;
  cases.push_back({"material range past the indices", base()});
  cases.back().data.materials = pastEnd;
  cases.push_back({"influences of another size", base()});
  cases.back().data.influences = influences;
  for (const Case& c : cases) {
    Mesh mesh;
    // The mesh is filled first, so the zero counts below show that a refusal also clears what an
    // earlier Create had stored.
    ASSERT_TRUE(mesh.Create(base())) << "the valid description";
    EXPECT_FALSE(mesh.Create(c.data)) << c.name;
    EXPECT_EQ(mesh.GetVertexCount(), 0) << c.name;
    EXPECT_EQ(mesh.GetTriangleCount(), 0) << c.name;
  }
}

TEST(MeshDescription, CopiesBoundsAndSkinsWithTheGivenPose) {
  const Vector3 p[3] = {{0, 0, 0}, {2, 0, 0}, {0, 4, 0}};
  const Vector3 n[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  const std::uint32_t indices[3] = {0, 1, 2};
  // Vertex 0 is given no influence, vertex 1 follows bone 1 fully, and vertex 2 names a bone
  // beyond boneCount.
  VertexInfluences influences[3];
  influences[1].bones[0] = 1;
  influences[1].weights[0] = 1;
  influences[2].bones[0] = 5;  // no such bone: dropped, the vertex stays put
  influences[2].weights[0] = 1;
  MeshData data;
  data.positions = p;
  data.normals = n;
  data.indices = indices;
  data.influences = influences;
  data.boneCount = 2;
  Mesh mesh;
  ASSERT_TRUE(mesh.Create(data));
  Vector3 mn, mx;
  mesh.GetBoundingBox(&mn, &mx);
  EXPECT_EQ(mx, Vector3(2, 4, 0));
  // The box measures 2 by 4 by 0, so the radius is 4 / 2 = 2, unlike the vertex buffer's sphere,
  // which takes the full extent.
  EXPECT_EQ(mesh.radius(), 2.0f) << "half the largest extent";
  EXPECT_EQ(mesh.GetMaterialRanges().size(), 1u) << "one range without material covers the list";

  // Bone 1 moves by 3 along z, so a vertex at z 0 that follows it ends at z 3. The out array needs
  // room for BoneCount() matrices.
  struct ShiftBoneOne : SkinPose {
    int BoneCount() const override { return 2; }
    void GetSkinMatrices(Matrix* out) const override {
      out[0] = Matrix();
      out[1] = Matrix();
      out[1].t = {0, 0, 3};
    }
  } pose;
  ASSERT_TRUE(mesh.SkinVertices(pose));
  EXPECT_EQ(mesh.skinnedVertices()[0].position[2], 0.0f) << "no influence: copied";
  EXPECT_EQ(mesh.skinnedVertices()[1].position[2], 3.0f) << "moved with bone 1";
  EXPECT_EQ(mesh.skinnedVertices()[2].position[1], 4.0f) << "unknown bone dropped";
}

}  // namespace
