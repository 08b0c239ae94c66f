/*
 * Connects the engine's textures, images, sprites, fonts, vertex buffers, lights, render passes
 * and camera to the software Direct3D 9 device. Picture data goes through d3dx::CreateTexture into
 * device textures. The drawing methods look the device up through DeviceOf and return without
 * effect when the engine runs on another driver. Passes share one set of render states: Reset lays
 * down a baseline, BeginPass sets what a pass needs differently and EndPass puts that back, so the
 * calls must come in pairs after a Reset. Pre-transformed vertices are shifted by half a pixel
 * here, and Camera::Apply does the same for the 3D scene through the projection.
 */
#include "render/d3d9/dx_resources.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/log.h"
#include "render/d3d9/d3dx.h"
#include "render/d3d9/device/math.h"
#include "render/d3d9/engine_directx.h"
#include "render/engine.h"

using d3d9::RenderState;
using d3d9::StageState;

namespace {

// Just below the largest finite float, so it serves as "no limit" without becoming infinity.
constexpr float kMaxFloatRange = 3.4e38f;
// Used with the GreaterEqual comparison Reset sets: in the blended pass a pixel of alpha 31 is
// dropped and one of alpha 32 is drawn.
constexpr std::uint32_t kBlendedAlphaRef = 32;

// The state setters take plain 32-bit values, while the states' values are scoped enums that do
// not convert by themselves.
std::uint32_t U(auto e) {
  return static_cast<std::uint32_t>(e);
}

d3d9::Colour4 ToColour4(const Colour& c) {
  return {c.r, c.g, c.b, c.a};
}

// A picture file's RGBA pixels and whether it has transparency; false when it cannot be read.
bool ReadPicture(Engine* engine, const std::string& path, std::vector<std::uint8_t>* rgba, int* width,
                 int* height, bool* alpha) {
  Image picture(engine);
  if (!picture.Load(path, false)) return false;
  *rgba = picture.ToRgba();
  *width = picture.GetWidth();
  *height = picture.GetHeight();
  *alpha = PixelFormatHasAlpha(picture.pixelFormat());
  // A picture that loads but gives no pixels counts as unreadable; the outputs have been written
  // by then, so the caller must go by the result.
  return !rgba->empty();
}

}  // namespace

// The dynamic_cast gives null when the engine runs on another driver, so callers can tell that
// case from a null result.
EngineDirectX* DirectXOf(Engine* engine) {
  return engine ? dynamic_cast<EngineDirectX*>(&engine->GetDriver()) : nullptr;
}

d3d9::Device* DeviceOf(Engine* engine) {
  EngineDirectX* dx = DirectXOf(engine);
  return dx ? dx->device() : nullptr;
}

// Element i goes to row i / 4, column i % 4, without transposing: element 13 becomes m[3][1], the
// y translation for the device's row vectors.
d3d9::Matrix ToDeviceMatrix(const Matrix& m) {
  const std::array<float, 16> a = m.To4x4();
  d3d9::Matrix out;
  for (int i = 0; i < 16; ++i) out.m[i / 4][i % 4] = a[static_cast<std::size_t>(i)];
  return out;
}

// ---------------------------------------------------------------------------- textures

bool TextureDirectX::ReadTexture(const std::string& path) {
  // The old textures go first, so a failed load leaves the object empty instead of showing the
  // former picture. On success the type is still empty: Load and LoadBumpMap set it once their own
  // work is done.
  texture_.reset();
  inverse_.reset();
  type_ = kTextureEmpty;
  name_ = TextureBaseName(path);
  WriteLog(L"TEXTURE_DIRECTX", L"Loading texture: %hs", path.c_str());
  std::vector<std::uint8_t> rgba;
  int w = 0, h = 0;
  bool alpha = false;
  if (ReadPicture(engine_, path, &rgba, &w, &h, &alpha)) {
    // The format records whether the picture has transparency; Load reads it back from there to
    // set hasAlpha_.
    texture_ = d3dx::CreateTexture(rgba.data(), w, h, d3dx::Rounding::Nearest, false, 0,
                                   alpha ? d3d9::Format::A8R8G8B8 : d3d9::Format::X8R8G8B8);
  }
  // Catches both an unreadable picture and a failed creation, since texture_ was reset above and
  // stays null in either case.
  if (!texture_) {
    WriteLog(L"TEXTURE_DIRECTX", L"D3DXCreateTextureFromFile() failed.");
    return false;
  }
  return true;
}

bool TextureDirectX::Load(const std::string& path) {
  if (!ReadTexture(path)) return false;
  // The size is the texture's, which the rounding may have made different from the picture's.
  width_ = texture_->width();
  height_ = texture_->height();
  hasAlpha_ = texture_->format() == d3d9::Format::A8R8G8B8;
  type_ = kTextureColour;
  return true;
}

bool TextureDirectX::LoadRgba(const std::string& name, const std::uint8_t* rgba, int width, int height) {
  texture_.reset();
  inverse_.reset();
  type_ = kTextureEmpty;
  name_ = name;
  // The product is taken in 64 bits because 65536 x 65536 would wrap to 0 in 32 bits and pass the
  // limit. The caller must supply four bytes for each pixel; the length cannot be checked here.
  if (!rgba || width <= 0 || height <= 0 ||
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > Image::kMaxPixels)
    return false;
  // X8R8G8B8 whatever the alpha bytes hold, which agrees with hasAlpha_ being false below.
  texture_ = d3dx::CreateTexture(rgba, width, height, d3dx::Rounding::Nearest, false, 0, d3d9::Format::X8R8G8B8);
  if (!texture_) {
    WriteLog(L"TEXTURE_DIRECTX", L"D3DXCreateTexture() failed.");
    return false;
  }
  width_ = texture_->width();
  height_ = texture_->height();
  hasAlpha_ = false;
  type_ = kTextureColour;
  return true;
}

bool TextureDirectX::LoadBumpMap(const std::string& path) {
  if (!ReadTexture(path)) return false;
  // Same size and level count as the picture's texture, so the loop below can walk both pixel
  // arrays with one index.
  inverse_ = d3d9::Texture::Create(texture_->width(), texture_->height(), texture_->levelCount(),
                                   texture_->format());
  if (!inverse_) {
    WriteLog(L"TEXTURE_DIRECTX", L"D3DXCreateTexture() failed.");
    WriteLog(L"TEXTURE_DIRECTX", L"GenerateInverseBump() failed.");
    // A bump map needs both textures, so the first is given up too and the type stays empty.
    texture_.reset();
    return false;
  }
  // The inverse holds 255 - each colour byte; then both hold half of their colour.
  auto half = [](std::uint32_t p) { return (p & 0xFF000000u) | ((p >> 1) & 0x007F7F7Fu); };
  for (int level = 0; level < texture_->levelCount(); ++level) {
    std::span<std::uint32_t> from = texture_->Level(level).pixels();
    std::span<std::uint32_t> to = inverse_->Level(level).pixels();
    for (std::size_t i = 0; i < from.size(); ++i) {
      // Must come before from[i] is halved, as it reads the full value. A byte of 200 gives 55 >>
      // 1 = 27 here and 200 >> 1 = 100 below; the two add up to 127 for every byte value. The mask
      // in half clears the bit that the shift carries in from the neighbouring byte.
      to[i] = half((from[i] & 0xFF000000u) | (~from[i] & 0x00FFFFFFu));
      from[i] = half(from[i]);
    }
  }
  width_ = texture_->width();
  height_ = texture_->height();
  hasAlpha_ = false;
  type_ = kTextureBumpMap;
  return true;
}

// ---------------------------------------------------------------------------- images

bool ImageDirectX::CreateTexture(bool) {
  texture_.reset();
  std::vector<std::uint8_t> rgba = ToRgba();
  // Scaled up to powers of two by whole pixels, so that the full-screen draw shows each
  // picture pixel unblended.
  if (!rgba.empty()) {
    texture_ = d3dx::CreateTexture(rgba.data(), width_, height_, d3dx::Rounding::Up, true, 1,
                                   d3d9::Format::A8R8G8B8);
  }
  // Also reached when ToRgba gave no pixels, as texture_ is then still null.
  if (!texture_) {
    WriteLog(L"IMAGE_DIRECTX", L"D3DXCreateTextureFromFile() failed.");
    return false;
  }
  // Done after the texture exists, so a failure above leaves the image's pixels and size as they
  // were. From here on the size is the scaled one: a 640 x 480 picture reports 1024 x 512.
  ReleasePixels();
  width_ = texture_->width();
  height_ = texture_->height();
  bitsPerPixel_ = 32;
  pixelFormat_ = kFormatA8R8G8B8;
  return true;
}

// Covers the viewport with the texture using pre-transformed vertices, so the camera and world
// transforms play no part. The sampler filters are put back afterwards; the texture, stage states
// and vertex format stay as set here.
void ImageDirectX::DrawFullScreen() {
  d3d9::Device* device = DeviceOf(engine_);
  if (!device || !texture_) return;
  using d3d9::SamplerState;
  // Point filtering keeps neighbouring texels from mixing. The old values are kept because later
  // draws use the same sampler.
  const SamplerState filters[3] = {SamplerState::MagFilter, SamplerState::MinFilter, SamplerState::MipFilter};
  std::uint32_t saved[3];
  for (int i = 0; i < 3; ++i) {
    saved[i] = device->GetSamplerState(0, filters[i]);
    device->SetSamplerState(0, filters[i], U(d3d9::Filter::Point));
  }
  device->SetTexture(0, texture_.get());
  device->SetTextureStageState(0, StageState::TexCoordIndex, 0);
  device->SetTextureStageState(0, StageState::ColourOp, U(d3d9::TextureOp::Modulate));
  device->SetTextureStageState(0, StageState::ColourArg1, U(d3d9::TextureArg::Texture));
  device->SetTextureStageState(0, StageState::ColourArg2, U(d3d9::TextureArg::Diffuse));
  device->SetTextureStageState(0, StageState::AlphaOp, U(d3d9::TextureOp::Disable));
  struct V {
    float x, y, z, rhw, u, v;
  };
  // Direct3D 9 puts pixel centres at whole coordinates, so the pixels of a 640 wide viewport span
  // -0.5 to 639.5. Corners at 0 and 640 would shift the texels half a pixel against the screen.
  const float w = static_cast<float>(device->viewport().width) - 0.5f;
  const float h = static_cast<float>(device->viewport().height) - 0.5f;
  const V quad[4] = {
      {-0.5f, -0.5f, 0, 1, 0, 0}, {w, -0.5f, 0, 1, 1, 0}, {-0.5f, h, 0, 1, 0, 1}, {w, h, 0, 1, 1, 1}};
  // Must describe V exactly: four floats of position, then one pair of texture coordinates.
  device->SetFvf(d3d9::fvf::kXyzRhw | d3d9::fvf::kTex1);
  device->DrawPrimitiveUp(d3d9::Primitive::TriangleStrip, 2, std::as_bytes(std::span(quad)), sizeof(V));
  for (int i = 0; i < 3; ++i) device->SetSamplerState(0, filters[i], saved[i]);
}

// ---------------------------------------------------------------------------- sprites, fonts

bool SpriteDirectX::Load(const std::string& name) {
  if (!Sprite::Load(name)) {
    WriteLog(L"SPRITE_DIRECTX", L"CreateTexture() failed.");
    return false;
  }
  return true;
}

void SpriteDirectX::Draw(const Point2& position, const Colour& colour) {
  d3d9::Device* device = DeviceOf(engine_);
  // The cast is not checked at run time; it relies on an engine with this driver holding textures
  // of this class. The device test below comes before the first use of the pointer.
  auto* texture = static_cast<TextureDirectX*>(texture_);
  if (!device || !texture || !texture->texture()) return;
  d3dx::Sprite sprite(*device);
  sprite.Begin(texture->HasAlpha());
  // The scales multiply the texture's own size, so a scale of 1 gives one screen pixel for each
  // texel.
  sprite.Draw(texture->texture(), position.x, position.y, scaleX_ * static_cast<float>(texture->GetWidth()),
              scaleY_ * static_cast<float>(texture->GetHeight()), PackArgb(colour));
  sprite.End();
}

void FontDirectX::DrawBatch() {
  d3d9::Device* device = DeviceOf(engine_);
  if (!device || batchCount() == 0) return;
  // Six vertices for each glyph, as two separate triangles. vertices_ is a member, so its storage
  // is reused from one batch to the next.
  const int count = batchCount() * 6;
  vertices_.resize(static_cast<std::size_t>(count));
  const GlyphVertex* from = batch();
  for (int i = 0; i < count; ++i) {
    const GlyphVertex& g = from[i];
    // Reorders the bytes R, G, B, A into one A8R8G8B8 value: opaque red, 255 0 0 255, becomes
    // 0xFFFF0000.
    const std::uint32_t argb = static_cast<std::uint32_t>(g.rgba[3]) << 24 |
                               static_cast<std::uint32_t>(g.rgba[0]) << 16 |
                               static_cast<std::uint32_t>(g.rgba[1]) << 8 | g.rgba[2];
    // The half pixel lines glyph texels up with pixel centres, as in DrawFullScreen. Depth 0 and
    // 1/w of 1 leave the position without perspective.
    vertices_[static_cast<std::size_t>(i)] = {g.x - 0.5f, g.y - 0.5f, 0, 1, argb, g.u, g.v};
  }
  device->SetFvf(d3d9::fvf::kXyzRhw | d3d9::fvf::kDiffuse | d3d9::fvf::kTex1);
  device->DrawPrimitiveUp(d3d9::Primitive::TriangleList, count / 3, std::as_bytes(std::span(vertices_)),
                          sizeof(BatchVertex));
}

// ---------------------------------------------------------------------------- vertex buffers

bool VertexBufferDirectX::Refill() {
  // Rebuilds the device's copies from vertices_ and indices_. On false the caller leaves dirty_
  // set, so the next Draw tries again.
  std::vector<Vector3> normals;
  if (lit_) normals = ComputeLitNormals();
  // The field order must match the vertex format in Draw, and the size the stride of 28 given
  // there: six floats and one colour.
  struct Record {  // XYZ | NORMAL | DIFFUSE, 28 bytes
    float x, y, z, nx, ny, nz;
    std::uint32_t colour;
  };
  static_assert(sizeof(Record) == 28);
  const std::size_t bytes = vertices_.size() * sizeof(Record);
  // A buffer is replaced when it is too small and otherwise reused, so it may end in stale
  // records. Draw takes its counts from the vertices and kept indices and does not reach them.
  if (!buffer_ || buffer_->data().size() < bytes) {
    buffer_ = d3d9::VertexBuffer::Create(bytes);
    if (!buffer_) {
      WriteLog(L"VERTEXBUFFER_DIRECTX", L"CreateVertexBuffer() failed.");
      return false;
    }
  }
  std::span<std::byte> out = buffer_->Lock();
  for (std::size_t i = 0; i < vertices_.size(); ++i) {
    const BufferVertex& v = vertices_[i];
    // Relies on ComputeLitNormals giving one normal per vertex, in the same order.
    const Vector3 n = lit_ ? normals[i] : v.normal;
    const Record r{v.position.x, v.position.y, v.position.z, n.x, n.y, n.z, v.colour};
    std::memcpy(out.data() + i * sizeof(Record), &r, sizeof r);
  }
  // An index past the vertices would refuse the whole draw: such are dropped.
  std::vector<std::uint32_t> kept;
  kept.reserve(indices_.size());
  for (std::uint32_t index : indices_) {
    if (index < vertices_.size()) kept.push_back(index);
  }
  // Draw counts primitives from this, not from the index buffer, which may be longer. If every
  // index was dropped it is 0 and Draw returns before drawing.
  drawIndices_ = static_cast<int>(kept.size());
  if (!kept.empty()) {
    if (!indexBuffer_ || indexBuffer_->count() < kept.size()) {
      // 32-bit indices, to match the Lock32 copy below.
      indexBuffer_ = d3d9::IndexBuffer::Create(kept.size(), true);
      if (!indexBuffer_) {
        WriteLog(L"VERTEXBUFFER_DIRECTX", L"CreateIndexBuffer() failed.");
        return false;
      }
    }
    std::copy(kept.begin(), kept.end(), indexBuffer_->Lock32().begin());
  }
  return true;
}

void VertexBufferDirectX::Draw() {
  d3d9::Device* device = DeviceOf(engine_);
  if (!device || vertices_.empty()) return;
  // The flag is cleared after a successful refill, so a failed one skips this draw without losing
  // the change.
  if (dirty_) {
    if (!Refill()) return;
    dirty_ = false;
  }
  d3d9::Primitive type = d3d9::Primitive::TriangleList;
  // Without indices the vertices are drawn in their stored order; with them, the number Refill
  // kept decides.
  const int n = indices_.empty() ? static_cast<int>(vertices_.size()) : drawIndices_;
  int primitives = n / 3;
  // Six vertices make 2 listed triangles, 3 listed lines, 5 strip lines, or 4 triangles in a strip
  // or fan. The divisions drop an incomplete primitive at the end of a list.
  switch (primitiveType_) {
    case kLineList:
      type = d3d9::Primitive::LineList, primitives = n / 2;
      break;
    case kLineStrip:
      type = d3d9::Primitive::LineStrip, primitives = n - 1;
      break;
    case kTriangleStrip:
      type = d3d9::Primitive::TriangleStrip, primitives = n - 2;
      break;
    case kTriangleFan:
      type = d3d9::Primitive::TriangleFan, primitives = n - 2;
      break;
    default:
      break;
  }
  // Strips and fans that are too short give 0 or less: two vertices in a triangle strip make 0,
  // one makes -1. Returning here, before the transform and lighting change, leaves nothing to
  // undo.
  if (primitives < 1) return;
  engine_->SetWorldTransform(frame_.get());
  LightSet* lights = engine_->GetLights();
  // Lit buffers turn lighting on for themselves because the vertex buffer pass does not. It is
  // switched off afterwards, not returned to an earlier value.
  if (lit_ && lights) lights->SetLightingEnabled(true);
  device->SetFvf(d3d9::fvf::kXyz | d3d9::fvf::kNormal | d3d9::fvf::kDiffuse);
  // The stride is sizeof(Record) in Refill; the two must change together.
  device->SetStreamSource(buffer_.get(), 0, 28);
  if (indices_.empty()) {
    device->DrawPrimitive(type, 0, primitives);
  } else {
    device->SetIndices(indexBuffer_.get());
    device->DrawIndexedPrimitive(type, 0, 0, primitives);
    // Unbound again, like the stream below, because a later Refill may replace the buffers.
    device->SetIndices(nullptr);
  }
  device->SetStreamSource(nullptr, 0, 0);
  if (lit_ && lights) lights->SetLightingEnabled(false);
  engine_->SetWorldTransform(nullptr);
}

// ---------------------------------------------------------------------------- materials, lights

d3d9::Material MaterialDirectX::DeviceMaterial() const {
  d3d9::Material m;
  m.diffuse = ToColour4(diffuse_);
  m.ambient = ToColour4(ambient_);
  m.specular = ToColour4(specular_);
  m.emissive = ToColour4(emissive_);
  m.power = power_;
  return m;
}

// Builds the device's light from the frame's world matrix: the translation is the position and row
// 2, the frame's z axis, the direction in which it shines.
d3d9::Light LightDirectX::DeviceLight() const {
  d3d9::Light l;
  // One colour serves for diffuse and specular. The light adds no ambient of its own; that comes
  // from the light set through the Ambient render state.
  l.diffuse = l.specular = ToColour4(colour_);
  l.ambient = {0, 0, 0, 0};
  const Matrix world = frame_->GetWorldMatrix();
  const Vector3 position = world.GetTranslation();
  const Vector3 axis = world.GetRow(2).Normalized();
  switch (type_) {
    case kLightPoint:
    case kLightSpot: {
      l.type = type_ == kLightPoint ? d3d9::LightType::Point : d3d9::LightType::Spot;
      l.position = {position.x, position.y, position.z};
      l.attenuation0 = attenuation0_;
      // -1 asks for a linear term derived from the range: a range of 50 gives 0.02, so the term
      // reaches 1 at distance 50. A range of 0 would divide by zero and takes the huge constant
      // instead, which dims the light to almost nothing.
      l.attenuation1 =
          attenuation1_ == -1.0f ? (range_ != 0 ? 1.0f / range_ : kMaxFloatRange) : attenuation1_;
      l.attenuation2 = attenuation2_;
      // A point light has no cut-off distance and fades through its attenuation alone; a spot
      // light replaces this with its own range below.
      l.range = kMaxFloatRange;
      if (type_ == kLightSpot) {
        l.direction = {axis.x, axis.y, axis.z};
        l.range = range_;
        l.falloff = spotFalloff_;
        // The device takes the inner and outer cone angles in radians, and they are passed on
        // unconverted.
        l.theta = spotInner_;
        l.phi = spotOuter_;
      }
      break;
    }
    // Any other type becomes directional, where position, range and attenuation keep their
    // defaults.
    default:
      l.type = d3d9::LightType::Directional;
      l.direction = {axis.x, axis.y, axis.z};
      break;
  }
  return l;
}

// n is the device's light slot. The light is described before it is enabled, so the slot does not
// light anything with old settings.
void LightDirectX::Apply(int n) {
  d3d9::Device* device = DeviceOf(engine_);
  if (!device) return;
  device->SetLight(n, DeviceLight());
  device->LightEnable(n, true);
}

// Starts the set's flag from the device's current state, so that the two agree from the beginning.
LightSetDirectX::LightSetDirectX(Engine* engine) : LightSet(engine) {
  if (d3d9::Device* device = DeviceOf(engine))
    lightingEnabled_ = device->GetRenderState(RenderState::Lighting) != 0;
}

void LightSetDirectX::EnableApiLighting(bool flag) {
  if (d3d9::Device* device = DeviceOf(engine_)) device->SetRenderState(RenderState::Lighting, flag ? 1 : 0);
}

void LightSetDirectX::DisableApiLight(int n) {
  if (d3d9::Device* device = DeviceOf(engine_)) device->LightEnable(n, false);
}

std::unique_ptr<Light> LightSetDirectX::NewLight() {
  return std::make_unique<LightDirectX>(engine_);
}

void LightSetDirectX::ApplyAmbient() {
  if (d3d9::Device* device = DeviceOf(engine_))
    device->SetRenderState(RenderState::Ambient, PackArgb({ambient_.r, ambient_.g, ambient_.b, 1}));
}

// Opaque black, the same value Reset and the ends of the lit passes set.
void LightSetDirectX::ApplyBlackAmbient() {
  if (d3d9::Device* device = DeviceOf(engine_)) device->SetRenderState(RenderState::Ambient, 0xFF000000u);
}

// ---------------------------------------------------------------------------- render states

namespace {

void Set(d3d9::Device& d, RenderState s, std::uint32_t v) {
  d.SetRenderState(s, v);
}

// The light set is told so that its own record follows, and the device state is also set directly,
// which covers an engine without a light set.
void Lighting(Engine* engine, d3d9::Device& d, bool on) {
  if (LightSet* l = engine ? engine->GetLights() : nullptr) l->SetLightingEnabled(on);
  Set(d, RenderState::Lighting, on ? 1 : 0);
}

// The result is source x alpha + destination x (1 - alpha): an alpha of 0.25 keeps three quarters
// of what is already there.
void BlendOn(d3d9::Device& d) {
  Set(d, RenderState::AlphaBlendEnable, 1);
  Set(d, RenderState::SrcBlend, U(d3d9::Blend::SrcAlpha));
  Set(d, RenderState::DestBlend, U(d3d9::Blend::InvSrcAlpha));
}

// Sets the factors back as well, so that source x 1 + destination x 0 is the plain overwrite of
// the baseline.
void BlendOff(d3d9::Device& d) {
  Set(d, RenderState::AlphaBlendEnable, 0);
  Set(d, RenderState::SrcBlend, U(d3d9::Blend::One));
  Set(d, RenderState::DestBlend, U(d3d9::Blend::Zero));
}

// Testing and writing are switched together; no pass here tests depth without also writing it.
void Depth(d3d9::Device& d, bool on) {
  Set(d, RenderState::ZEnable, on ? 1 : 0);
  Set(d, RenderState::ZWriteEnable, on ? 1 : 0);
}

void Cull(d3d9::Device& d, bool on) {
  Set(d, RenderState::CullMode, U(on ? d3d9::Cull::CounterClockwise : d3d9::Cull::None));
}

}  // namespace

// Sets the baseline that the passes assume: no blending, depth, lighting or stencil, back faces
// culled, diffuse from the vertex colour. A state that BeginPass changes must return to its value
// here in EndPass, or it leaks into later passes.
void RenderStatesDirectX::Reset() {
  currentPass_ = kPassNone;
  d3d9::Device* dp = DeviceOf(engine_);
  if (!dp) return;
  d3d9::Device& d = *dp;
  BlendOff(d);
  Set(d, RenderState::AlphaFunc, U(d3d9::Compare::GreaterEqual));
  Set(d, RenderState::AlphaRef, 0);
  Set(d, RenderState::AlphaTestEnable, 0);
  Set(d, RenderState::Ambient, 0xFF000000u);
  Set(d, RenderState::BlendOp, U(d3d9::BlendOp::Add));
  Set(d, RenderState::Clipping, 1);
  Set(d, RenderState::ColourVertex, 1);
  Set(d, RenderState::ColourWriteEnable, 0xF);
  Cull(d, true);
  Set(d, RenderState::DiffuseMaterialSource, U(d3d9::MaterialSource::Colour1));
  Set(d, RenderState::FillMode, U(d3d9::Fill::Solid));
  Set(d, RenderState::LastPixel, 1);
  Lighting(engine_, d, false);
  Set(d, RenderState::SpecularEnable, 0);
  Depth(d, false);
  Set(d, RenderState::ZFunc, U(d3d9::Compare::LessEqual));
  Set(d, RenderState::StencilEnable, 0);
  Set(d, RenderState::StencilFunc, U(d3d9::Compare::Always));
  // No pass changes the reference or the masks, and the shadow pass depends on the reference being
  // 0.
  Set(d, RenderState::StencilRef, 0);
  Set(d, RenderState::StencilMask, 0xFFFFFFFFu);
  Set(d, RenderState::StencilWriteMask, 0xFFFFFFFFu);
  Set(d, RenderState::StencilFail, U(d3d9::StencilOp::Keep));
  Set(d, RenderState::StencilZFail, U(d3d9::StencilOp::Keep));
  Set(d, RenderState::StencilPass, U(d3d9::StencilOp::Keep));
}

// Beginning the current pass again does nothing, so it costs little to repeat. It does not end a
// different pass that is still open: without EndPass in between, that pass's states would stay on
// under the new one.
void RenderStatesDirectX::BeginPass(int pass) {
  if (pass == currentPass_) return;
  currentPass_ = pass;
  d3d9::Device* dp = DeviceOf(engine_);
  if (!dp) return;
  d3d9::Device& d = *dp;
  // Shared by the three mesh passes. Diffuse is taken from the material here, while the baseline
  // takes it from the vertices.
  auto litPass = [&] {
    Depth(d, true);
    Lighting(engine_, d, true);
    Set(d, RenderState::DiffuseMaterialSource, U(d3d9::MaterialSource::Material));
  };
  switch (pass) {
    case kPassOpaque:
      litPass();
      break;
    // Cuts pixels out by alpha test instead of mixing them, so the draw order does not affect the
    // result as blending would.
    case kPassBlended:
      litPass();
      Set(d, RenderState::AlphaRef, kBlendedAlphaRef);
      Set(d, RenderState::AlphaTestEnable, 1);
      break;
    case kPassSorted:
      litPass();
      BlendOn(d);
      break;
    // Leaves lighting alone: VertexBufferDirectX::Draw switches it for each lit buffer.
    case kPassVertexBuffers:
      Depth(d, true);
      BlendOn(d);
      break;
    case kPassScreen:
    case kPassSky:
      Cull(d, false);
      break;
    case kPassScreenBlended:
      Cull(d, false);
      Set(d, RenderState::AlphaTestEnable, 1);
      break;
    case kPassScreenTransparent:
      Cull(d, false);
      BlendOn(d);
      break;
    // Darkens a pixel once however many shadow triangles cover it. The first finds the stencil
    // equal to the reference 0, draws and raises it to 1; the next finds 1 and fails. This needs a
    // stencil that starts at 0.
    case kPassShadows:
      Set(d, RenderState::StencilEnable, 1);
      Set(d, RenderState::StencilFunc, U(d3d9::Compare::Equal));
      Set(d, RenderState::StencilPass, U(d3d9::StencilOp::IncrementClamp));
      BlendOn(d);
      Set(d, RenderState::DiffuseMaterialSource, U(d3d9::MaterialSource::Material));
      Set(d, RenderState::SpecularMaterialSource, U(d3d9::MaterialSource::Material));
      // With vertex colours off, the shadow's colour and alpha come from the material alone.
      Set(d, RenderState::ColourVertex, 0);
      Set(d, RenderState::Ambient, 0xFF000000u);
      Lighting(engine_, d, true);
      break;
    case kPassImages:
      Set(d, RenderState::AlphaTestEnable, 1);
      Cull(d, false);
      break;
    default:
      break;
  }
}

// Undoes the pass named by the argument, not the one remembered, so it must be given the same
// value as BeginPass.
void RenderStatesDirectX::EndPass(int pass) {
  currentPass_ = kPassNone;
  d3d9::Device* dp = DeviceOf(engine_);
  if (!dp) return;
  d3d9::Device& d = *dp;
  // Ambient goes back to black although litPass does not set it, because the light set may have
  // changed it during the pass.
  auto litEnd = [&] {
    Set(d, RenderState::Ambient, 0xFF000000u);
    Depth(d, false);
    Lighting(engine_, d, false);
    Set(d, RenderState::DiffuseMaterialSource, U(d3d9::MaterialSource::Colour1));
  };
  switch (pass) {
    case kPassOpaque:
      litEnd();
      break;
    case kPassBlended:
      litEnd();
      Set(d, RenderState::AlphaRef, 0);
      Set(d, RenderState::AlphaTestEnable, 0);
      break;
    case kPassSorted:
      litEnd();
      BlendOff(d);
      break;
    case kPassVertexBuffers:
      Set(d, RenderState::Ambient, 0xFF000000u);
      Depth(d, false);
      BlendOff(d);
      break;
    case kPassScreen:
    case kPassSky:
      Cull(d, true);
      break;
    case kPassScreenBlended:
      Cull(d, true);
      Set(d, RenderState::AlphaTestEnable, 0);
      break;
    case kPassScreenTransparent:
      BlendOff(d);
      Cull(d, true);
      break;
    case kPassShadows:
      // Restores the states but leaves the stencil's contents, so the counts from this pass remain
      // until something clears them.
      Set(d, RenderState::StencilEnable, 0);
      Set(d, RenderState::StencilFunc, U(d3d9::Compare::Always));
      Set(d, RenderState::StencilPass, U(d3d9::StencilOp::Keep));
      BlendOff(d);
      Set(d, RenderState::DiffuseMaterialSource, U(d3d9::MaterialSource::Colour1));
      Set(d, RenderState::SpecularMaterialSource, U(d3d9::MaterialSource::Colour2));
      Set(d, RenderState::ColourVertex, 1);
      Lighting(engine_, d, false);
      break;
    case kPassImages:
      Set(d, RenderState::AlphaTestEnable, 0);
      Cull(d, true);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------- camera

void CameraDirectX::ComputeMatrices(d3d9::Matrix* view, d3d9::Matrix* projection) const {
  // The frame's axes are the rows of its world matrix: row 2 looks forward, row 1 points up.
  // LookAtLH wants a point to look at, so the target is placed one unit ahead of the eye.
  const Matrix world = frame_->GetWorldMatrix();
  const Vector3 eye = world.GetTranslation();
  const Vector3 target = eye + world.GetRow(2).Normalized();
  const Vector3 up = world.GetRow(1);
  *view = d3d9::LookAtLH({eye.x, eye.y, eye.z}, {target.x, target.y, target.z}, {up.x, up.y, up.z});
  *projection = d3d9::PerspectiveFovLH(fieldOfView_, aspect_, near_, far_);
}

void CameraDirectX::Apply() {
  d3d9::Matrix view, projection;
  ComputeMatrices(&view, &projection);
  // These copies are kept even without a device, row by row, so element 14 is m[3][2]. They hold
  // the projection without the pixel offset added below.
  for (int i = 0; i < 16; ++i) {
    viewMatrix_[static_cast<std::size_t>(i)] = view.m[i / 4][i % 4];
    projectionMatrix_[static_cast<std::size_t>(i)] = projection.m[i / 4][i % 4];
  }
  d3d9::Device* device = DeviceOf(engine_);
  if (!device) return;
  device->SetTransform(d3d9::TransformKind::View, view);
  // Pixel centres half a pixel in from whole coordinates, where the OpenGL driver
  // samples them, so that both drivers cover the same pixels.
  const float w = static_cast<float>(engine_->GetWidth()), h = static_cast<float>(engine_->GetHeight());
  // Starts as identity, so an engine without a size gets the projection unshifted.
  d3d9::Matrix offset;
  if (w > 0 && h > 0) {
    // Clip space is 2 wide, so half a pixel is 1 / w: at 800 pixels, -0.00125 moves the scene half
    // a pixel left, and the positive y half a pixel up.
    offset.m[3][0] = -1.0f / w;
    offset.m[3][1] = 1.0f / h;
  }
  // The offset comes after the projection and is scaled by the point's w, so the perspective
  // division leaves the same half pixel at every depth.
  device->SetTransform(d3d9::TransformKind::Projection, d3d9::Multiply(projection, offset));
}
