// The value types of the software Direct3D 9 device: formats, states and their
// values, vectors, matrices (row vectors, left-handed, as the driver writes them),
// viewport, material and light. Every enum is our own; the driver maps nothing.
#pragma once

#include <cstdint>

namespace d3d9 {

enum class Format : std::uint8_t { Unknown, A8R8G8B8, X8R8G8B8, D24S8 };

enum class Primitive : std::uint8_t {
  PointList,
  LineList,
  LineStrip,
  TriangleList,
  TriangleStrip,
  TriangleFan
};

// Vertex layout flags; the fields come in this order in memory.
namespace fvf {
constexpr std::uint32_t kXyz = 1u << 0;       // 3 floats, transformed by world, view, projection
constexpr std::uint32_t kXyzRhw = 1u << 1;    // 4 floats: screen x, y, depth z, 1/w
constexpr std::uint32_t kNormal = 1u << 2;    // 3 floats
constexpr std::uint32_t kDiffuse = 1u << 3;   // A8R8G8B8
constexpr std::uint32_t kSpecular = 1u << 4;  // A8R8G8B8
constexpr int kTexCountShift = 8;             // texture coordinate sets (2 floats each), 0..2
constexpr std::uint32_t kTexCountMask = 0xFu << kTexCountShift;
constexpr std::uint32_t Tex(int sets) {
  return static_cast<std::uint32_t>(sets) << kTexCountShift;
}
constexpr std::uint32_t kTex1 = Tex(1);
constexpr std::uint32_t kTex2 = Tex(2);
}  // namespace fvf

enum class Compare : std::uint8_t { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class Blend : std::uint8_t {
  Zero,
  One,
  SrcColour,
  InvSrcColour,
  SrcAlpha,
  InvSrcAlpha,
  DestAlpha,
  InvDestAlpha,
  DestColour,
  InvDestColour
};
enum class BlendOp : std::uint8_t { Add, Subtract, ReverseSubtract, Min, Max };
enum class Cull : std::uint8_t { None, Clockwise, CounterClockwise };
enum class Fill : std::uint8_t { Point, Wireframe, Solid };
enum class StencilOp : std::uint8_t {
  Keep,
  Zero,
  Replace,
  IncrementClamp,
  DecrementClamp,
  Invert,
  Increment,
  Decrement
};
enum class MaterialSource : std::uint8_t { Material, Colour1, Colour2 };

enum class RenderState : std::uint8_t {
  ZEnable,
  ZWriteEnable,
  ZFunc,
  AlphaBlendEnable,
  SrcBlend,
  DestBlend,
  BlendOp,
  AlphaTestEnable,
  AlphaFunc,
  AlphaRef,
  CullMode,
  FillMode,
  ColourWriteEnable,
  Lighting,
  Ambient,
  SpecularEnable,
  ColourVertex,
  NormalizeNormals,
  DiffuseMaterialSource,
  SpecularMaterialSource,
  AmbientMaterialSource,
  EmissiveMaterialSource,
  StencilEnable,
  StencilFunc,
  StencilRef,
  StencilMask,
  StencilWriteMask,
  StencilFail,
  StencilZFail,
  StencilPass,
  TextureFactor,
  LastPixel,
  Clipping,
  Count
};

enum class TextureOp : std::uint8_t { Disable, SelectArg1, SelectArg2, Modulate, Modulate2x, Add };
enum class TextureArg : std::uint8_t { Current, Diffuse, Texture, TFactor, Specular, Constant };
enum class StageState : std::uint8_t {
  ColourOp,
  ColourArg1,
  ColourArg2,
  AlphaOp,
  AlphaArg1,
  AlphaArg2,
  TexCoordIndex,
  Constant,
  Count
};

enum class Filter : std::uint8_t { None, Point, Linear };
enum class Address : std::uint8_t { Wrap, Mirror, Clamp, Border };
enum class SamplerState : std::uint8_t {
  MagFilter,
  MinFilter,
  MipFilter,
  AddressU,
  AddressV,
  BorderColour,
  Count
};

enum class TransformKind : std::uint8_t { World, View, Projection };

namespace clear {
constexpr std::uint32_t kTarget = 1u << 0;
constexpr std::uint32_t kZBuffer = 1u << 1;
constexpr std::uint32_t kStencil = 1u << 2;
}  // namespace clear

constexpr int kMaxStages = 2;
constexpr int kMaxLights = 8;

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
};

// Row-major; points are row vectors multiplied on the left (p' = p * M).
struct Matrix {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

struct Viewport {
  int x = 0, y = 0, width = 0, height = 0;
  float minZ = 0, maxZ = 1;
};

// Colours in 0..1 per component.
struct Colour4 {
  float r = 0, g = 0, b = 0, a = 0;
};

struct Material {
  Colour4 diffuse{1, 1, 1, 1}, ambient{0, 0, 0, 0}, specular{0, 0, 0, 0}, emissive{0, 0, 0, 0};
  float power = 0;
};

enum class LightType : std::uint8_t { Point, Spot, Directional };

struct Light {
  LightType type = LightType::Directional;
  Colour4 diffuse{1, 1, 1, 1}, specular{0, 0, 0, 0}, ambient{0, 0, 0, 0};
  Vec3 position, direction{0, 0, 1};
  float range = 0, falloff = 0;
  float attenuation0 = 0, attenuation1 = 0, attenuation2 = 0;
  float theta = 0, phi = 0;  // inner and outer cone angles, radians
};

}  // namespace d3d9
