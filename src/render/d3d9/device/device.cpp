/*
 * Renders Direct3D 9 style fixed-function geometry in software. Setters check and store state, and
 * nothing is derived from it until a draw. The draw entry points describe their input in a Source
 * and pass it to Draw, which checks the vertex range, has PrepareFrame turn the stored state into
 * typed settings, matrices and view-space lights, and then sends vertices through ProcessVertex to
 * DrawTriangle, DrawLine or DrawPoint. Those helpers depend on pixel_, cull_, fill_ and
 * pretransformed_, so they work only after that preparation. Clears and solid triangles go to the
 * tile queue, while lines, points and outlines write directly after the queue is drained.
 */
#include "render/d3d9/device/device.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/software_surface.h"
#include "render/d3d9/device/math.h"

namespace d3d9 {

namespace {

// Bounds the work of one draw: at 16,777,216 primitives a triangle list needs 50,331,648 vertices.
constexpr int kMaxPrimitives = 1 << 24;
// Closer than this to the eye a clipped vertex would divide by almost nothing.
constexpr float kMinW = 1e-6f;
// Clipping a convex polygon against a plane adds at most one vertex, so a triangle cut by all
// seven planes has 3 + 7 = 10, which fits.
constexpr int kMaxClipVertices = 16;
constexpr int kMaxWorkerThreads = 32;

// Byte offsets inside one vertex, with -1 for an element the format lacks. The position has no
// field because it is at offset 0.
struct Layout {
  int stride = 0;
  bool rhw = false;
  int normal = -1, diffuse = -1, specular = -1;
  int tex[2] = {-1, -1};
};

// Walks the elements in their fixed order, adding up offsets. Position, normal, diffuse and one
// texture set give normal 12, diffuse 24, tex[0] 28 and stride 36.
bool Describe(std::uint32_t fvf, Layout* l) {
  const bool xyz = fvf & fvf::kXyz, rhw = fvf & fvf::kXyzRhw;
  const int sets = static_cast<int>((fvf & fvf::kTexCountMask) >> fvf::kTexCountShift);
  // Equal flags mean both kinds of position or neither, and exactly one is required.
  if (xyz == rhw || sets > 8) return false;
  // A pretransformed position has a fourth float, the reciprocal of w, hence 16 bytes instead of
  // 12.
  int offset = rhw ? 16 : 12;
  l->rhw = rhw;
  if (fvf & fvf::kNormal) l->normal = offset, offset += 12;
  if (fvf & fvf::kDiffuse) l->diffuse = offset, offset += 4;
  if (fvf & fvf::kSpecular) l->specular = offset, offset += 4;
  // Each set takes two floats. Sets past the second are not recorded but still widen the stride,
  // so the next vertex is found correctly.
  for (int i = 0; i < sets; ++i, offset += 8)
    if (i < 2) l->tex[i] = offset;
  l->stride = offset;
  return true;
}

// Copies the bytes because a caller's stride and offset may leave the value unaligned, where
// reading through a cast pointer would be undefined.
float ReadFloat(const std::byte* p) {
  float f;
  std::memcpy(&f, p, sizeof f);
  return f;
}

std::uint32_t ReadU32(const std::byte* p) {
  std::uint32_t u;
  std::memcpy(&u, p, sizeof u);
  return u;
}

// Highest accepted value of each render state; the rest take any number.
std::uint32_t Limit(RenderState s) {
  // No 32-bit value is greater than this, so the setters' comparison with the limit cannot fail.
  constexpr std::uint32_t kAny = std::numeric_limits<std::uint32_t>::max();
  switch (s) {
    case RenderState::ZEnable:
    case RenderState::ZWriteEnable:
    case RenderState::AlphaBlendEnable:
    case RenderState::AlphaTestEnable:
    case RenderState::Lighting:
    case RenderState::SpecularEnable:
    case RenderState::ColourVertex:
    case RenderState::NormalizeNormals:
    case RenderState::StencilEnable:
    case RenderState::LastPixel:
    case RenderState::Clipping:
      return 1;
    case RenderState::ZFunc:
    case RenderState::AlphaFunc:
    case RenderState::StencilFunc:
      // Limits taken from enumerators matter because PrepareFrame later casts the stored number to
      // the enum without another check.
      return static_cast<std::uint32_t>(Compare::Always);
    case RenderState::SrcBlend:
    case RenderState::DestBlend:
      return static_cast<std::uint32_t>(Blend::InvDestColour);
    case RenderState::BlendOp:
      return static_cast<std::uint32_t>(BlendOp::Max);
    case RenderState::CullMode:
      return static_cast<std::uint32_t>(Cull::CounterClockwise);
    case RenderState::FillMode:
      return static_cast<std::uint32_t>(Fill::Solid);
    case RenderState::ColourWriteEnable:
      // Four mask bits, one per colour channel.
      return 0xF;
    case RenderState::DiffuseMaterialSource:
    case RenderState::SpecularMaterialSource:
    case RenderState::AmbientMaterialSource:
    case RenderState::EmissiveMaterialSource:
      return static_cast<std::uint32_t>(MaterialSource::Colour2);
    case RenderState::StencilFail:
    case RenderState::StencilZFail:
    case RenderState::StencilPass:
      return static_cast<std::uint32_t>(StencilOp::Decrement);
    default:
      return kAny;
  }
}

std::uint32_t Limit(StageState s) {
  switch (s) {
    case StageState::ColourOp:
    case StageState::AlphaOp:
      return static_cast<std::uint32_t>(TextureOp::Add);
    case StageState::ColourArg1:
    case StageState::ColourArg2:
    case StageState::AlphaArg1:
    case StageState::AlphaArg2:
      return static_cast<std::uint32_t>(TextureArg::Constant);
    // Indices 0 to 7 match the eight sets Describe accepts. Direct3D's flags for generated
    // coordinates lie in higher bits and are therefore refused.
    case StageState::TexCoordIndex:
      return 7;
    default:
      return std::numeric_limits<std::uint32_t>::max();
  }
}

std::uint32_t Limit(SamplerState s) {
  switch (s) {
    case SamplerState::MagFilter:
    case SamplerState::MinFilter:
    case SamplerState::MipFilter:
      return static_cast<std::uint32_t>(Filter::Linear);
    case SamplerState::AddressU:
    case SamplerState::AddressV:
      return static_cast<std::uint32_t>(Address::Border);
    default:
      return std::numeric_limits<std::uint32_t>::max();
  }
}

Colour4 Scale(const Colour4& c, float f) {
  return {c.r * f, c.g * f, c.b * f, c.a * f};
}
Colour4 Mul(const Colour4& a, const Colour4& b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}
// Leaves alpha alone, so that adding up lights cannot change a vertex's opacity.
void AddRgb(Colour4* to, const Colour4& c) {
  to->r += c.r;
  to->g += c.g;
  to->b += c.b;
}

// Vertices a primitive count needs.
std::int64_t VertexCount(Primitive type, std::int64_t primitives) {
  // Strips and fans share vertices: four triangles need 6 as a strip but 12 as a list. The sums
  // are 64-bit, so they cannot overflow for an int count.
  switch (type) {
    case Primitive::PointList:
      return primitives;
    case Primitive::LineList:
      return primitives * 2;
    case Primitive::LineStrip:
      return primitives + 1;
    case Primitive::TriangleList:
      return primitives * 3;
    case Primitive::TriangleStrip:
    case Primitive::TriangleFan:
      return primitives + 2;
  }
  // Reached for a type outside the enum, and Draw refuses a draw that needs no vertices.
  return 0;
}

}  // namespace

// Bytes per vertex for a format, or 0 when Describe rejects it.
int FvfStride(std::uint32_t fvf) {
  Layout l;
  return Describe(fvf, &l) ? l.stride : 0;
}

// Where a draw's vertices and indices come from.
struct Device::Source {
  // Already starts at the stream offset, so vertex 0 is at its first byte.
  std::span<const std::byte> vertices;
  int stride = 0;
  // Whole strides that fit in the span. Draw checks every vertex number against it.
  std::int64_t vertexCount = 0;
  // Index i of the draw: indexBuffer/indices[first + i] + base, or first + i without indices.
  const IndexBuffer* indexBuffer = nullptr;
  // Used only when indexBuffer is null.
  std::span<const std::uint32_t> indices;
  bool indexed = false;
  // Wide enough that adding an int start, base or count cannot overflow.
  std::int64_t first = 0, base = 0;
  Layout layout;

  // Does no bounds check of its own, so Draw must validate the range first. With first 6 and base
  // 100, i = 2 reads index 8, and if that holds 5 the vertex is 105.
  std::int64_t VertexOf(std::int64_t i) const {
    if (!indexed) return first + i;
    const auto at = static_cast<std::size_t>(first + i);
    return base + (indexBuffer ? indexBuffer->At(at) : indices[at]);
  }
};

// A vertex after transformation, before clipping: x and y already carry the viewport
// (x / w, y / w are pixels), z / w is 0..1 across the depth range.
struct Device::ClipVertex {
  // Still multiplied by w: pixel column 100 at w = 2 is stored as x = 200.
  float x = 0, y = 0, z = 0, w = 1;
  std::array<float, kAttributeCount> attr{};
  // Set by ProcessVertex when every number is finite. Draw skips a primitive with an invalid
  // corner.
  bool valid = false;
};

// Builds the surfaces first and the default state after them. Returns null for another back buffer
// format or when a surface cannot be created, and the partly built device is then freed by its
// unique_ptr.
std::unique_ptr<Device> Device::Create(const DeviceSettings& settings) {
  if (settings.backBufferFormat != Format::A8R8G8B8 && settings.backBufferFormat != Format::X8R8G8B8)
    return nullptr;
  std::unique_ptr<Device> d(new Device);
  d->backBuffer_ = Surface::Create(settings.width, settings.height, settings.backBufferFormat);
  if (!d->backBuffer_) return nullptr;
  // Any other depth format means the device starts without a depth buffer, which is not an error.
  if (settings.depthFormat == Format::D24S8) {
    d->autoDepth_ = Surface::Create(settings.width, settings.height, Format::D24S8);
    if (!d->autoDepth_) return nullptr;
  }
  // target_ and depth_ only borrow. The back buffer and automatic depth buffer stay owned by the
  // device even while other surfaces are set.
  d->target_ = d->backBuffer_.get();
  d->depth_ = d->autoDepth_.get();
  d->viewport_ = {0, 0, settings.width, settings.height, 0, 1};
  // A negative request becomes 0 and a large one 32.
  d->queue_ = std::make_unique<TileQueue>(std::clamp(settings.workerThreads, 0, kMaxWorkerThreads));

  // Writes past the range check of SetRenderState, so the defaults below must themselves be valid
  // values.
  auto rs = [&](RenderState s, std::uint32_t v) { d->renderStates_[static_cast<int>(s)] = v; };
  // Depth testing starts on only if a depth buffer was made here. Attaching one later does not
  // turn it on.
  rs(RenderState::ZEnable, d->autoDepth_ ? 1 : 0);
  rs(RenderState::ZWriteEnable, 1);
  rs(RenderState::ZFunc, static_cast<std::uint32_t>(Compare::LessEqual));
  // One and Zero make blending reproduce the source colour until other factors are chosen.
  rs(RenderState::SrcBlend, static_cast<std::uint32_t>(Blend::One));
  rs(RenderState::DestBlend, static_cast<std::uint32_t>(Blend::Zero));
  rs(RenderState::AlphaFunc, static_cast<std::uint32_t>(Compare::Always));
  rs(RenderState::CullMode, static_cast<std::uint32_t>(Cull::CounterClockwise));
  rs(RenderState::FillMode, static_cast<std::uint32_t>(Fill::Solid));
  rs(RenderState::ColourWriteEnable, 0xF);
  rs(RenderState::Lighting, 1);
  rs(RenderState::ColourVertex, 1);
  rs(RenderState::DiffuseMaterialSource, static_cast<std::uint32_t>(MaterialSource::Colour1));
  rs(RenderState::SpecularMaterialSource, static_cast<std::uint32_t>(MaterialSource::Colour2));
  rs(RenderState::StencilFunc, static_cast<std::uint32_t>(Compare::Always));
  rs(RenderState::StencilMask, 0xFFFFFFFF);
  rs(RenderState::StencilWriteMask, 0xFFFFFFFF);
  rs(RenderState::TextureFactor, 0xFFFFFFFF);
  rs(RenderState::LastPixel, 1);
  rs(RenderState::Clipping, 1);
  for (int i = 0; i < kMaxStages; ++i) {
    auto& st = d->stageStates_[static_cast<std::size_t>(i)];
    auto ss = [&](StageState s, std::uint32_t v) { st[static_cast<int>(s)] = v; };
    // Only the first stage starts active, multiplying texture and incoming colour. The later ones
    // wait as Disable until the caller sets them up.
    ss(StageState::ColourOp, static_cast<std::uint32_t>(i == 0 ? TextureOp::Modulate : TextureOp::Disable));
    ss(StageState::AlphaOp, static_cast<std::uint32_t>(i == 0 ? TextureOp::SelectArg1 : TextureOp::Disable));
    ss(StageState::ColourArg1, static_cast<std::uint32_t>(TextureArg::Texture));
    ss(StageState::ColourArg2, static_cast<std::uint32_t>(TextureArg::Current));
    ss(StageState::AlphaArg1, static_cast<std::uint32_t>(TextureArg::Texture));
    ss(StageState::AlphaArg2, static_cast<std::uint32_t>(TextureArg::Current));
    // By default stage i reads texture coordinate set i.
    ss(StageState::TexCoordIndex, static_cast<std::uint32_t>(i));
    auto& sm = d->samplerStates_[static_cast<std::size_t>(i)];
    sm[static_cast<int>(SamplerState::MagFilter)] = static_cast<std::uint32_t>(Filter::Point);
    sm[static_cast<int>(SamplerState::MinFilter)] = static_cast<std::uint32_t>(Filter::Point);
    sm[static_cast<int>(SamplerState::MipFilter)] = static_cast<std::uint32_t>(Filter::None);
  }
  return d;
}

std::unique_ptr<Surface> Device::CreateRenderTarget(int width, int height, Format format) {
  if (format != Format::A8R8G8B8 && format != Format::X8R8G8B8) return nullptr;
  return Surface::Create(width, height, format);
}

std::unique_ptr<Surface> Device::CreateDepthStencilSurface(int width, int height) {
  return Surface::Create(width, height, Format::D24S8);
}

// Keeps the pointer without owning it, so the surface must outlive its use as target. The viewport
// is reset to the whole surface, which means a custom viewport has to be set after the target.
bool Device::SetRenderTarget(Surface* colour) {
  if (!colour || colour->IsDepth()) return false;
  target_ = colour;
  viewport_ = {0, 0, colour->width(), colour->height(), 0, 1};
  return true;
}

// Null is accepted and detaches the depth buffer. Depth and stencil clears are then refused until
// another is set.
bool Device::SetDepthStencilSurface(Surface* depth) {
  if (depth && !depth->IsDepth()) return false;
  depth_ = depth;
  return true;
}

// The scene is only a flag: a second BeginScene without EndScene fails, and Draw refuses to run
// while the flag is down.
bool Device::BeginScene() {
  if (inScene_) return false;
  inScene_ = true;
  return true;
}

bool Device::EndScene() {
  if (!inScene_) return false;
  inScene_ = false;
  return true;
}

// Fills the viewport's rectangle, not the whole surface. It needs no open scene.
bool Device::Clear(std::uint32_t flags, std::uint32_t argb, float z, std::uint32_t stencil) {
  const bool depthParts = flags & (clear::kZBuffer | clear::kStencil);
  // Checked before anything is queued, so a refused clear leaves the colour target untouched as
  // well.
  if (depthParts && !depth_) return false;
  const ClipRect viewport{viewport_.x, viewport_.y, viewport_.x + viewport_.width,
                          viewport_.y + viewport_.height};
  // A depth word holds depth in its upper 24 bits and stencil in the low 8. keep marks the bits to
  // preserve: clearing only stencil to 5 gives keep 0xFFFFFF00 and value 5.
  std::uint32_t keep = 0, value = 0;
  if (depthParts) {
    if (flags & clear::kZBuffer) {
      value |= QuantizeDepth(z) << 8;
    } else {
      keep |= 0xFFFFFF00u;
    }
    if (flags & clear::kStencil)
      value |= stencil & 0xFF;
    else
      keep |= 0xFFu;
  }
  // Queued like a draw, so it waits for nothing and fills its tiles on the workers.
  queue_->Clear(flags & clear::kTarget ? target_ : nullptr, argb, depthParts ? depth_ : nullptr, keep, value,
                viewport);
  return true;
}

// Takes effect at the next draw, when PrepareFrame multiplies the matrices again.
void Device::SetTransform(TransformKind kind, const Matrix& m) {
  transforms_[static_cast<int>(kind)] = m;
}

// The rectangle must lie wholly inside the current target, and a refused viewport leaves the old
// one in place.
bool Device::SetViewport(const Viewport& vp) {
  if (vp.x < 0 || vp.y < 0 || vp.width < 1 || vp.height < 1) return false;
  // Widened to 64 bits before adding, since x and width near the int maximum would otherwise
  // overflow.
  if (vp.x + static_cast<std::int64_t>(vp.width) > target_->width() ||
      vp.y + static_cast<std::int64_t>(vp.height) > target_->height())
    return false;
  // Written as a negated condition so that a NaN depth bound is refused too.
  if (!(vp.minZ >= 0 && vp.maxZ <= 1 && vp.minZ <= vp.maxZ)) return false;
  viewport_ = vp;
  return true;
}

// Rejects out-of-range values without changing the state. An accepted value is first read by the
// next draw.
bool Device::SetRenderState(RenderState state, std::uint32_t value) {
  if (state >= RenderState::Count || value > Limit(state)) return false;
  renderStates_[static_cast<int>(state)] = value;
  return true;
}

// The stage and state are tested before the limit and the array are used.
bool Device::SetTextureStageState(int stage, StageState state, std::uint32_t value) {
  if (stage < 0 || stage >= kMaxStages || state >= StageState::Count || value > Limit(state)) return false;
  stageStates_[static_cast<std::size_t>(stage)][static_cast<int>(state)] = value;
  return true;
}

bool Device::SetSamplerState(int stage, SamplerState state, std::uint32_t value) {
  if (stage < 0 || stage >= kMaxStages || state >= SamplerState::Count || value > Limit(state)) return false;
  samplerStates_[static_cast<std::size_t>(stage)][static_cast<int>(state)] = value;
  return true;
}

// Null removes the texture from the stage. Only the pointer is kept, so the texture must outlive
// the draws that use it.
bool Device::SetTexture(int stage, const Texture* texture) {
  if (stage < 0 || stage >= kMaxStages) return false;
  textures_[static_cast<std::size_t>(stage)] = texture;
  return true;
}

// A bad stage or state yields 0, which cannot be told apart from a stored 0.
std::uint32_t Device::GetTextureStageState(int stage, StageState state) const {
  if (stage < 0 || stage >= kMaxStages || state >= StageState::Count) return 0;
  return stageStates_[static_cast<std::size_t>(stage)][static_cast<int>(state)];
}

std::uint32_t Device::GetSamplerState(int stage, SamplerState state) const {
  if (stage < 0 || stage >= kMaxStages || state >= SamplerState::Count) return 0;
  return samplerStates_[static_cast<std::size_t>(stage)][static_cast<int>(state)];
}

const Texture* Device::GetTexture(int stage) const {
  if (stage < 0 || stage >= kMaxStages) return nullptr;
  return textures_[static_cast<std::size_t>(stage)];
}

// On a bad index the output is reset to a default light, so the caller does not go on with an old
// value.
bool Device::GetLight(int index, Light* light) const {
  if (index < 0 || index >= kMaxLights) {
    *light = Light{};
    return false;
  }
  *light = lights_[static_cast<std::size_t>(index)];
  return true;
}

bool Device::IsLightEnabled(int index) const {
  return index >= 0 && index < kMaxLights && lightEnabled_[static_cast<std::size_t>(index)];
}

// Stores the light without enabling it; LightEnable is separate, and the two may be called in
// either order.
bool Device::SetLight(int index, const Light& light) {
  if (index < 0 || index >= kMaxLights) return false;
  lights_[static_cast<std::size_t>(index)] = light;
  return true;
}

bool Device::LightEnable(int index, bool enable) {
  if (index < 0 || index >= kMaxLights) return false;
  lightEnabled_[static_cast<std::size_t>(index)] = enable;
  return true;
}

// Nothing is checked here. The draw calls test the buffer, offset and stride against the vertex
// format, so stream and format can be set in any order.
void Device::SetStreamSource(const VertexBuffer* buffer, std::size_t offsetBytes, int stride) {
  stream_ = buffer;
  streamOffset_ = offsetBytes;
  streamStride_ = stride;
}

namespace {

// The select operations use one argument, so a Texture in the other does not count as a read.
bool ReadsTexture(TextureOp op, TextureArg a1, TextureArg a2) {
  switch (op) {
    case TextureOp::Disable:
      return false;
    case TextureOp::SelectArg1:
      return a1 == TextureArg::Texture;
    case TextureOp::SelectArg2:
      return a2 == TextureArg::Texture;
    default:
      return a1 == TextureArg::Texture || a2 == TextureArg::Texture;
  }
}

// A stage whose operation reads a texture it does not have hands on what came in (the
// diffuse colour and alpha at the first stage) for that operation, as Direct3D 9 does:
// untextured alpha-tested or blended geometry keeps its own alpha.
void PassThroughWithoutTexture(StageSettings* stage) {
  // Colour and alpha are judged separately: a stage whose colour reads the missing texture but
  // whose alpha selects Current changes only its colour operation.
  if (ReadsTexture(stage->colourOp, stage->colourArg1, stage->colourArg2)) {
    stage->colourOp = TextureOp::SelectArg1;
    stage->colourArg1 = TextureArg::Current;
  }
  if (ReadsTexture(stage->alphaOp, stage->alphaArg1, stage->alphaArg2)) {
    stage->alphaOp = TextureOp::SelectArg1;
    stage->alphaArg1 = TextureArg::Current;
  }
}

// The normals' matrix: the inverse transpose keeps a normal perpendicular to its surface
// under non-uniform scale and shear. A singular matrix keeps its own.
Matrix NormalMatrix(const Matrix& m) {
  Matrix inverse;
  if (!Inverse(m, &inverse)) return m;
  // Starts as a copy of the inverse and transposes just the upper 3x3 part. For a scale of 2 along
  // x the result halves a normal's x, so lengths can change and NormalizeNormals may be needed.
  Matrix out = inverse;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out.m[r][c] = inverse.m[c][r];
  return out;
}

}  // namespace

// Rebuilds everything a draw derives from state. Draw calls it once its checks have passed, so no
// setter needs to update derived values. The enum casts rely on the setters having refused numbers
// above Limit.
void Device::PrepareFrame() {
  auto rs = [&](RenderState s) { return renderStates_[static_cast<int>(s)]; };
  PixelSettings& p = pixel_;
  p.zEnable = rs(RenderState::ZEnable) != 0;
  p.zWrite = rs(RenderState::ZWriteEnable) != 0;
  p.zFunc = static_cast<Compare>(rs(RenderState::ZFunc));
  p.alphaTest = rs(RenderState::AlphaTestEnable) != 0;
  p.alphaFunc = static_cast<Compare>(rs(RenderState::AlphaFunc));
  p.alphaRef = rs(RenderState::AlphaRef);
  p.blend = rs(RenderState::AlphaBlendEnable) != 0;
  p.srcBlend = static_cast<Blend>(rs(RenderState::SrcBlend));
  p.destBlend = static_cast<Blend>(rs(RenderState::DestBlend));
  p.blendOp = static_cast<BlendOp>(rs(RenderState::BlendOp));
  p.colourWriteMask = rs(RenderState::ColourWriteEnable);
  p.stencil = rs(RenderState::StencilEnable) != 0;
  p.stencilFunc = static_cast<Compare>(rs(RenderState::StencilFunc));
  p.stencilRef = rs(RenderState::StencilRef);
  // Stencil values are eight bits wide, while the stored mask defaults to all 32 bits set.
  p.stencilMask = rs(RenderState::StencilMask) & 0xFF;
  p.stencilWriteMask = rs(RenderState::StencilWriteMask) & 0xFF;
  p.stencilFail = static_cast<StencilOp>(rs(RenderState::StencilFail));
  p.stencilZFail = static_cast<StencilOp>(rs(RenderState::StencilZFail));
  p.stencilPass = static_cast<StencilOp>(rs(RenderState::StencilPass));
  p.specularAdd = rs(RenderState::SpecularEnable) != 0;
  p.textureFactor = rs(RenderState::TextureFactor);
  for (int i = 0; i < kMaxStages; ++i) {
    const auto& st = stageStates_[static_cast<std::size_t>(i)];
    const auto& sm = samplerStates_[static_cast<std::size_t>(i)];
    StageSettings& out = p.stages[static_cast<std::size_t>(i)];
    out.colourOp = static_cast<TextureOp>(st[static_cast<int>(StageState::ColourOp)]);
    out.alphaOp = static_cast<TextureOp>(st[static_cast<int>(StageState::AlphaOp)]);
    out.colourArg1 = static_cast<TextureArg>(st[static_cast<int>(StageState::ColourArg1)]);
    out.colourArg2 = static_cast<TextureArg>(st[static_cast<int>(StageState::ColourArg2)]);
    out.alphaArg1 = static_cast<TextureArg>(st[static_cast<int>(StageState::AlphaArg1)]);
    out.alphaArg2 = static_cast<TextureArg>(st[static_cast<int>(StageState::AlphaArg2)]);
    out.texCoordIndex = static_cast<int>(st[static_cast<int>(StageState::TexCoordIndex)]);
    out.constant = st[static_cast<int>(StageState::Constant)];
    out.texture = textures_[static_cast<std::size_t>(i)];
    // Changes the prepared copy only. The stored stage state stays as the caller set it and
    // applies again once a texture is bound.
    if (!out.texture) PassThroughWithoutTexture(&out);
    out.sampler.mag = static_cast<Filter>(sm[static_cast<int>(SamplerState::MagFilter)]);
    out.sampler.min = static_cast<Filter>(sm[static_cast<int>(SamplerState::MinFilter)]);
    out.sampler.mip = static_cast<Filter>(sm[static_cast<int>(SamplerState::MipFilter)]);
    out.sampler.u = static_cast<Address>(sm[static_cast<int>(SamplerState::AddressU)]);
    out.sampler.v = static_cast<Address>(sm[static_cast<int>(SamplerState::AddressV)]);
    out.sampler.border = sm[static_cast<int>(SamplerState::BorderColour)];
  }
  // World comes first, then view, then projection. The world-view product is kept apart because
  // lighting needs positions in view space.
  worldView_ = Multiply(GetTransform(TransformKind::World), GetTransform(TransformKind::View));
  normalMatrix_ = NormalMatrix(worldView_);
  worldViewProjection_ = Multiply(worldView_, GetTransform(TransformKind::Projection));
  // Reset for each draw, or lights from the previous one would remain in the list.
  lightsInViewCount_ = 0;
  if (rs(RenderState::Lighting)) {
    const Matrix& view = GetTransform(TransformKind::View);
    for (int i = 0; i < kMaxLights; ++i) {
      // Enabled lights are packed to the front: if only lights 0 and 5 are on, they take entries 0
      // and 1 and the vertex loop visits two.
      if (!lightEnabled_[static_cast<std::size_t>(i)]) continue;
      const Light& light = lights_[static_cast<std::size_t>(i)];
      LightInView& l = lightsInView_[static_cast<std::size_t>(lightsInViewCount_++)];
      // Points into lights_ instead of copying the light. Later fields are filled according to its
      // type.
      l = {&light, {}, {}, {}, 1, 1};
      if (light.type == LightType::Directional) {
        // Lights are given in world space, so the view matrix alone brings them to the space where
        // vertices are lit.
        const Vec3 d = Normalize(TransformNormal(light.direction, view));
        // Reversed, because the lighting dot products want the direction from the surface to the
        // light.
        l.toLight = {-d.x, -d.y, -d.z};
        continue;
      }
      l.position = Transform(light.position, view);
      if (light.type != LightType::Spot) continue;
      l.spotDirection = Normalize(TransformNormal(light.direction, view));
      // theta and phi are full cone angles, and the half angle is what compares with the axis: a
      // phi of 60 degrees gives cos 30, about 0.866. Done here once per draw, not per vertex.
      l.cosInner = std::cos(light.theta / 2);
      l.cosOuter = std::cos(light.phi / 2);
    }
  }
  cull_ = static_cast<Cull>(rs(RenderState::CullMode));
  fill_ = static_cast<Fill>(rs(RenderState::FillMode));
  lastPixel_ = rs(RenderState::LastPixel) != 0;
}

// Reads, transforms and lights one vertex, using the matrices and lights from PrepareFrame. The
// index must already be checked against vertexCount. The output is written even when the result is
// false.
bool Device::ProcessVertex(const Source& source, std::uint32_t index, ClipVertex* out) const {
  const Layout& l = source.layout;
  const std::byte* p =
      source.vertices.data() + static_cast<std::size_t>(index) * static_cast<std::size_t>(source.stride);
  ClipVertex v;
  // An unlit vertex without colours is drawn white with no highlight.
  Colour4 diffuse{1, 1, 1, 1}, specular{0, 0, 0, 0};
  if (l.diffuse >= 0) diffuse = UnpackColour(ReadU32(p + l.diffuse));
  if (l.specular >= 0) specular = UnpackColour(ReadU32(p + l.specular));
  const Vec3 position{ReadFloat(p), ReadFloat(p + 4), ReadFloat(p + 8)};
  if (l.rhw) {
    const float rhw = ReadFloat(p + 12);
    // Multiplying by w undoes the division already done by the caller, so both kinds of vertex
    // share clipping and ToScreen. x = 100 with rhw 0.5 gives w = 2 and x = 200, later divided
    // back to 100. An rhw of 0 makes w infinite and the vertex invalid.
    v.w = 1 / rhw;
    v.x = position.x * v.w;
    v.y = position.y * v.w;
    v.z = position.z * v.w;
  } else {
    const Vec4 c = Transform(position, worldViewProjection_);
    const float halfW = viewport_.width / 2.0f, halfH = viewport_.height / 2.0f;
    // The viewport mapping is applied before the division, with each term scaled by w. At x = 0, w
    // = 2 in a 640-wide viewport at 0 this is 2 * 320 = 640, which is pixel 320 after division. y
    // is flipped because clip space points up and pixel rows go down.
    v.x = viewport_.x * c.w + (c.x + c.w) * halfW;
    v.y = viewport_.y * c.w + (c.w - c.y) * halfH;
    // Kept unmapped so that clipping can test 0 <= z <= w. ToScreen applies the viewport's depth
    // range.
    v.z = c.z;
    v.w = c.w;
    if (GetRenderState(RenderState::Lighting)) {
      Vec3 normal{};
      if (l.normal >= 0)
        normal = {ReadFloat(p + l.normal), ReadFloat(p + l.normal + 4), ReadFloat(p + l.normal + 8)};
      const bool colourVertex = GetRenderState(RenderState::ColourVertex) != 0;
      // Inside this block the name source means this lambda and hides the draw's Source. It picks
      // the vertex colour the state asks for and falls back to the material when the format lacks
      // that colour or ColourVertex is off.
      auto source = [&](RenderState s, const Colour4& fromMaterial) {
        if (!colourVertex) return fromMaterial;
        switch (static_cast<MaterialSource>(GetRenderState(s))) {
          case MaterialSource::Colour1:
            return l.diffuse >= 0 ? diffuse : fromMaterial;
          case MaterialSource::Colour2:
            return l.specular >= 0 ? specular : fromMaterial;
          case MaterialSource::Material:
            break;
        }
        return fromMaterial;
      };
      const Colour4 matDiffuse = source(RenderState::DiffuseMaterialSource, material_.diffuse);
      const Colour4 matSpecular = source(RenderState::SpecularMaterialSource, material_.specular);
      const Colour4 matAmbient = source(RenderState::AmbientMaterialSource, material_.ambient);
      const Colour4 matEmissive = source(RenderState::EmissiveMaterialSource, material_.emissive);
      // Lit in view space, the eye at the origin.
      const Vec4 pv4 = Transform(position, worldView_);
      // w is dropped, not divided by, which fits world and view matrices without perspective.
      const Vec3 pv{pv4.x, pv4.y, pv4.z};
      Vec3 n = TransformNormal(normal, normalMatrix_);
      if (GetRenderState(RenderState::NormalizeNormals)) n = Normalize(n);
      const Colour4 globalAmbient = UnpackColour(GetRenderState(RenderState::Ambient));
      // Emissive and global ambient light are added once, outside the loop, so they remain with
      // every light off.
      Colour4 lit = matEmissive;
      AddRgb(&lit, Mul(matAmbient, globalAmbient));
      Colour4 highlight{0, 0, 0, 0};
      const bool wantSpecular = GetRenderState(RenderState::SpecularEnable) != 0;
      for (int i = 0; i < lightsInViewCount_; ++i) {
        const LightInView& inView = lightsInView_[static_cast<std::size_t>(i)];
        const Light& light = *inView.light;
        Vec3 toLight;
        float atten = 1, spot = 1;
        if (light.type == LightType::Directional) {
          toLight = inView.toLight;
        } else {
          const Vec4& lp = inView.position;
          const Vec3 delta{lp.x - pv.x, lp.y - pv.y, lp.z - pv.z};
          const float dist = std::sqrt(Dot(delta, delta));
          // Past its range a light adds nothing, not even its ambient part.
          if (dist > light.range) continue;
          toLight = Normalize(delta);
          const float denom =
              light.attenuation0 + light.attenuation1 * dist + light.attenuation2 * dist * dist;
          // Coefficients 1, 0.5 and 0 at distance 2 give 1 / 2 = 0.5. When they are all zero the
          // light is unattenuated, which avoids dividing by zero.
          atten = denom > 0 ? 1 / denom : 1;
          if (light.type == LightType::Spot) {
            // Cosine of the angle between the spot's axis and the ray to the vertex. The minus
            // turns toLight around, since the axis points away from the light.
            const float rho = -Dot(toLight, inView.spotDirection);
            const float cosInner = inView.cosInner, cosOuter = inView.cosOuter;
            // Zero outside the outer cone, full inside the inner one and a ramp between: with
            // cosines 0.9 and 0.7, a rho of 0.8 and falloff 1 give 0.5. The ramp is skipped when
            // the cones coincide, as its divisor would be zero.
            if (rho <= cosOuter)
              spot = 0;
            else if (rho < cosInner && cosInner > cosOuter)
              spot = std::pow((rho - cosOuter) / (cosInner - cosOuter), light.falloff);
          }
        }
        const float k = atten * spot;
        // Also skips the light when k is NaN.
        if (!(k > 0)) continue;
        // The light's ambient part fades with distance and cone but ignores the surface's angle.
        AddRgb(&lit, Scale(Mul(matAmbient, light.ambient), k));
        const float nl = Dot(n, toLight);
        if (nl > 0) AddRgb(&lit, Scale(Mul(matDiffuse, light.diffuse), k * nl));
        // A surface facing away gets no highlight, even where the half vector would produce one.
        if (wantSpecular && nl > 0) {
          // The eye is the origin of view space, so the negated position points to it. The
          // highlight uses the half vector between light and eye.
          const Vec3 toEye = Normalize({-pv.x, -pv.y, -pv.z});
          const Vec3 h = Normalize({toLight.x + toEye.x, toLight.y + toEye.y, toLight.z + toEye.z});
          const float nh = Dot(n, h);
          if (nh > 0)
            AddRgb(&highlight, Scale(Mul(matSpecular, light.specular), k * std::pow(nh, material_.power)));
        }
      }
      // Opacity comes from the chosen material source alone, whatever the lights add.
      lit.a = matDiffuse.a;
      highlight.a = matSpecular.a;
      diffuse = lit;
      specular = highlight;
    }
  }
  // Several lights can add up past 1, for example 0.8 + 0.7 = 1.5, which becomes 1 before
  // interpolation. A NaN passes through the clamp and is caught by the finite test below.
  diffuse = {std::clamp(diffuse.r, 0.0f, 1.0f), std::clamp(diffuse.g, 0.0f, 1.0f),
             std::clamp(diffuse.b, 0.0f, 1.0f), std::clamp(diffuse.a, 0.0f, 1.0f)};
  specular = {std::clamp(specular.r, 0.0f, 1.0f), std::clamp(specular.g, 0.0f, 1.0f),
              std::clamp(specular.b, 0.0f, 1.0f), std::clamp(specular.a, 0.0f, 1.0f)};
  v.attr[kDiffuseAttr] = diffuse.r, v.attr[kDiffuseAttr + 1] = diffuse.g;
  v.attr[kDiffuseAttr + 2] = diffuse.b, v.attr[kDiffuseAttr + 3] = diffuse.a;
  v.attr[kSpecularAttr] = specular.r, v.attr[kSpecularAttr + 1] = specular.g;
  v.attr[kSpecularAttr + 2] = specular.b, v.attr[kSpecularAttr + 3] = specular.a;
  for (int set = 0; set < 2; ++set) {
    // A set the format lacks leaves its coordinates at 0.
    if (l.tex[set] < 0) continue;
    v.attr[kTexAttr + 2 * set] = ReadFloat(p + l.tex[set]);
    v.attr[kTexAttr + 2 * set + 1] = ReadFloat(p + l.tex[set] + 4);
  }
  // A single NaN or infinity would spread through clipping to new vertices, so such a vertex is
  // marked unusable here.
  v.valid = std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
  for (float a : v.attr) v.valid = v.valid && std::isfinite(a);
  *out = v;
  return v.valid;
}

namespace {

using ClipPlanes = unsigned;
// One bit of ClipPlanes per plane: minimum w, near, far and the four guard band sides.
constexpr int kPlaneCount = 7;

// Signed distance to clip plane i, inside when >= 0: w > 0, near, far, then the guard band.
template <typename V>
float PlaneDistance(int i, const V& v) {
  // Each distance is linear in the vertex, so a crossing can be found from the two end distances
  // alone. For positive w, x + kGuardBand * w >= 0 means x / w >= -kGuardBand, tested without
  // dividing.
  switch (i) {
    case 0:
      return v.w - kMinW;
    case 1:
      return v.z;
    case 2:
      return v.w - v.z;
    case 3:
      return v.x + kGuardBand * v.w;
    case 4:
      return kGuardBand * v.w - v.x;
    case 5:
      return v.y + kGuardBand * v.w;
    case 6:
      return kGuardBand * v.w - v.y;
  }
  return 0;
}

// Sets bit i when the vertex is outside plane i, so 0 means no clipping. z = -1 with w = 1 fails
// only the near plane and gives 2.
template <typename V>
ClipPlanes Outcode(const V& v, bool depthPlanes) {
  ClipPlanes code = 0;
  for (int i = 0; i < kPlaneCount; ++i) {
    // Pretransformed vertices are not clipped to the depth range.
    if ((i == 1 || i == 2) && !depthPlanes) continue;
    // The negated test puts a NaN distance outside.
    if (!(PlaneDistance(i, v) >= 0)) code |= 1u << i;
  }
  return code;
}

template <typename V>
V Lerp(const V& a, const V& b, float t) {
  // Copies a first so that valid, which is not interpolated, carries over to the new vertex.
  V r = a;
  r.x = a.x + (b.x - a.x) * t;
  r.y = a.y + (b.y - a.y) * t;
  r.z = a.z + (b.z - a.z) * t;
  r.w = a.w + (b.w - a.w) * t;
  // Attributes are not yet divided by w, so a straight interpolation is perspective-correct here.
  for (int k = 0; k < kAttributeCount; ++k) r.attr[k] = a.attr[k] + (b.attr[k] - a.attr[k]) * t;
  return r;
}

}  // namespace

// Divides by w, which clipping must first have kept away from zero. Attributes are divided too
// because attr / w varies linearly across the screen, and invW allows the true values to be
// recovered.
ScreenVertex Device::ToScreen(const ClipVertex& v) const {
  ScreenVertex s;
  s.invW = 1 / v.w;
  s.x = v.x * s.invW;
  s.y = v.y * s.invW;
  const float depth = v.z * s.invW;
  // With a depth range of 0.5 to 1, a depth of 0.2 becomes 0.6. Pretransformed depth is final and
  // stays as given.
  s.z = pretransformed_ ? depth : viewport_.minZ + depth * (viewport_.maxZ - viewport_.minZ);
  for (int k = 0; k < kAttributeCount; ++k) s.attr[k] = v.attr[k] * s.invW;
  return s;
}

void Device::DrawTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c) {
  const bool depthPlanes = !pretransformed_;
  const ClipPlanes ca = Outcode(a, depthPlanes), cb = Outcode(b, depthPlanes), cc = Outcode(c, depthPlanes);
  // A bit shared by all three corners means the whole triangle is beyond that plane. Corners
  // outside different planes may still enclose visible area and go on to clipping.
  if (ca & cb & cc) return;
  if (!(ca | cb | cc) && fill_ == Fill::Solid) {
    // Most triangles need no clipping: straight to the queue, no clip buffers.
    queue_->Triangle(ToScreen(a), ToScreen(b), ToScreen(c));
    return;
  }
  // Two buffers take turns: each plane reads one polygon and writes the clipped one to the other.
  ClipVertex buffers[2][kMaxClipVertices];
  int count = 3;
  buffers[0][0] = a, buffers[0][1] = b, buffers[0][2] = c;
  int current = 0;
  if (ca | cb | cc) {
    const ClipPlanes any = ca | cb | cc;
    for (int plane = 0; plane < kPlaneCount && count >= 3; ++plane) {
      // A plane with every corner inside can be skipped, as new vertices lie on edges between
      // existing ones and cannot cross it.
      if (!(any & (1u << plane))) continue;
      const ClipVertex* in = buffers[current];
      ClipVertex* out = buffers[current ^ 1];
      int n = 0;
      for (int i = 0; i < count; ++i) {
        const ClipVertex& p = in[i];
        const ClipVertex& q = in[(i + 1) % count];
        const float dp = PlaneDistance(plane, p), dq = PlaneDistance(plane, q);
        const bool pin = dp >= 0, qin = dq >= 0;
        // Keeps an inside vertex and adds the crossing where an edge changes sides. One corner
        // outside thus turns a triangle into a quad: two kept corners and two crossings.
        if (pin && n < kMaxClipVertices) out[n++] = p;
        if (pin != qin && n < kMaxClipVertices) {
          // Fraction of the way from p to q: distances 3 and -1 give 3 / 4 = 0.75. The ends lie on
          // different sides, so the divisor is not zero.
          const float t = dp / (dp - dq);
          if (std::isfinite(t)) out[n++] = Lerp(p, q, std::clamp(t, 0.0f, 1.0f));
        }
      }
      count = n;
      current ^= 1;
    }
    if (count < 3) return;
  }

  ScreenVertex screen[kMaxClipVertices];
  for (int i = 0; i < count; ++i) screen[i] = ToScreen(buffers[current][i]);
  if (fill_ == Fill::Solid) {
    // The clipped polygon is convex, so a fan from its first vertex covers it: five vertices make
    // three triangles.
    for (int i = 1; i + 1 < count; ++i) queue_->Triangle(screen[0], screen[i], screen[i + 1]);
    return;
  }
  // Draws directly to the surfaces. Draw has drained the queue already, since it queues only solid
  // fill.
  Rasterizer raster(
      target_, depth_, pixel_,
      {viewport_.x, viewport_.y, viewport_.x + viewport_.width, viewport_.y + viewport_.height});
  // Wireframe and point fill draw the clipped outline of a triangle the cull keeps.
  double area = 0;
  // Sums to twice the signed area. With y pointing down, (0,0), (1,0), (0,1) is clockwise on
  // screen and gives +1. Doubles keep the products precise for far-off coordinates.
  for (int i = 0; i < count; ++i) {
    const ScreenVertex& p = screen[i];
    const ScreenVertex& q = screen[(i + 1) % count];
    area += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
  }
  // The queue receives cull_ and deals with solid triangles, so outlines are culled here. A
  // triangle without area has no facing and is dropped.
  if ((cull_ == Cull::CounterClockwise && area < 0) || (cull_ == Cull::Clockwise && area > 0) || area == 0)
    return;
  for (int i = 0; i < count; ++i) {
    if (fill_ == Fill::Wireframe)
      raster.Line(screen[i], screen[(i + 1) % count], false);
    else
      raster.Point(screen[i]);
  }
}

// Narrows the visible stretch t0 to t1 plane by plane and interpolates once at the end, instead of
// building intermediate vertices.
void Device::DrawLine(const ClipVertex& a, const ClipVertex& b) {
  const bool depthPlanes = !pretransformed_;
  const ClipPlanes ca = Outcode(a, depthPlanes), cb = Outcode(b, depthPlanes);
  if (ca & cb) return;
  float t0 = 0, t1 = 1;
  for (int plane = 0; plane < kPlaneCount; ++plane) {
    // One end is inside and the other outside any plane that gets past this test, as the shared
    // ones returned above.
    if (!((ca | cb) & (1u << plane))) continue;
    const float da = PlaneDistance(plane, a), db = PlaneDistance(plane, b);
    const float t = da / (da - db);
    if (!std::isfinite(t)) return;
    // When a is outside, the line enters at t and the start moves up; otherwise it leaves there
    // and the end moves down. Distances -1 and 3 give t0 = 0.25.
    if (da < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
  }
  // The line would leave one plane's inside before entering another's, so no part of it is
  // visible.
  if (t0 > t1) return;
  Rasterizer raster(
      target_, depth_, pixel_,
      {viewport_.x, viewport_.y, viewport_.x + viewport_.width, viewport_.y + viewport_.height});
  // Unclipped ends are passed unchanged, without rounding from Lerp. The last pixel belongs to b,
  // so it is drawn only if b survived clipping.
  raster.Line(ToScreen(t0 > 0 ? Lerp(a, b, t0) : a), ToScreen(t1 < 1 ? Lerp(a, b, t1) : b),
              lastPixel_ && t1 == 1);
}

// A point has no extent to cut, so being outside a single plane drops it.
void Device::DrawPoint(const ClipVertex& p) {
  if (Outcode(p, !pretransformed_)) return;
  Rasterizer raster(
      target_, depth_, pixel_,
      {viewport_.x, viewport_.y, viewport_.x + viewport_.width, viewport_.y + viewport_.height});
  raster.Point(ToScreen(p));
}

// Returns false before drawing anything if the request is invalid. True means the draw was
// accepted, even when every primitive was culled, clipped away or skipped.
bool Device::Draw(Primitive type, int primitiveCount, const Source& source) {
  if (!inScene_ || primitiveCount < 1 || primitiveCount > kMaxPrimitives) return false;
  const std::int64_t needed = VertexCount(type, primitiveCount);
  if (needed < 1) return false;
  // Every vertex the draw reads is checked before anything is drawn.
  std::int64_t lo = std::numeric_limits<std::int64_t>::max(), hi = -1;
  if (source.indexed) {
    const std::size_t available = source.indexBuffer ? source.indexBuffer->count() : source.indices.size();
    // Checks the index range before VertexOf reads from it. needed is bounded by kMaxPrimitives,
    // so the sum cannot overflow.
    if (source.first < 0 || source.first + needed > static_cast<std::int64_t>(available)) return false;
    for (std::int64_t i = 0; i < needed; ++i) {
      const std::int64_t v = source.VertexOf(i);
      // Tested after the base is added, so a negative base is allowed as long as every resulting
      // vertex exists.
      if (v < 0 || v >= source.vertexCount) return false;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  } else {
    // Vertices are consecutive here, so checking the two ends covers them all.
    if (source.first < 0 || source.first + needed > source.vertexCount) return false;
    lo = source.first;
    hi = source.first + needed - 1;
  }
  PrepareFrame();
  // Must be set before any primitive is drawn, as clipping and ToScreen read it.
  pretransformed_ = source.layout.rhw;
  const bool queued = fill_ == Fill::Solid && type != Primitive::PointList && type != Primitive::LineList &&
                      type != Primitive::LineStrip;
  if (queued) {
    // Gives the queue the settings, surfaces and cull mode that the triangles after it are drawn
    // with.
    queue_->BeginDraw(
        pixel_, target_, depth_,
        {viewport_.x, viewport_.y, viewport_.x + viewport_.width, viewport_.y + viewport_.height}, cull_);
  } else {
    // Lines and points go straight to the surfaces, after what is queued on them.
    queue_->Finish();
  }

  // Each vertex is transformed once per draw however many primitives share it; a
  // draw whose indices spread wide shares a bounded cache by slot.
  constexpr std::int64_t kMaxCache = 1 << 16;
  // Slots are a power of two so that a mask can serve as the modulo: 100 distinct numbers take 128
  // slots. Above 65,536, numbers can collide: offsets 5 and 65,541 both use slot 5 and replace
  // each other.
  const std::int64_t range = hi - lo + 1;
  std::size_t slots = 1;
  while (static_cast<std::int64_t>(slots) < std::min(range, kMaxCache)) slots *= 2;
  std::vector<ClipVertex> cache(slots);
  // -1 marks an empty slot, since no checked vertex number is negative.
  std::vector<std::int64_t> cached(slots, -1);
  // Returns a copy because the next corner of the same primitive may land in the same slot and
  // overwrite it.
  auto vertex = [&](std::int64_t i) -> ClipVertex {
    const std::int64_t v = source.VertexOf(i);
    const auto slot = static_cast<std::size_t>(v - lo) & (slots - 1);
    if (cached[slot] != v) {
      // The result can be ignored: a bad vertex is cached with valid false, so it is not processed
      // again and its primitives are skipped.
      ProcessVertex(source, static_cast<std::uint32_t>(v), &cache[slot]);
      cached[slot] = v;
    }
    return cache[slot];
  };

  for (std::int64_t prim = 0; prim < primitiveCount; ++prim) {
    switch (type) {
      case Primitive::PointList: {
        const ClipVertex p = vertex(prim);
        if (p.valid) DrawPoint(p);
        break;
      }
      case Primitive::LineList:
      case Primitive::LineStrip: {
        // Lists use separate pairs, while each strip segment starts at the previous one's end.
        const std::int64_t first = type == Primitive::LineList ? 2 * prim : prim;
        const ClipVertex a = vertex(first);
        const ClipVertex b = vertex(first + 1);
        if (a.valid && b.valid) DrawLine(a, b);
        break;
      }
      case Primitive::TriangleList:
      case Primitive::TriangleStrip:
      case Primitive::TriangleFan: {
        std::int64_t i0, i1, i2;
        // Strip triangle 1 takes corners 2, 1, 3 instead of 1, 2, 3, and fan triangle 2 takes 0,
        // 3, 4.
        if (type == Primitive::TriangleList) {
          i0 = 3 * prim, i1 = i0 + 1, i2 = i0 + 2;
        } else if (type == Primitive::TriangleStrip) {
          // Every second triangle of a strip swaps two corners to keep the winding.
          i0 = prim + (prim & 1), i1 = prim + 1 - (prim & 1), i2 = prim + 2;
        } else {
          i0 = 0, i1 = prim + 1, i2 = prim + 2;
        }
        const ClipVertex a = vertex(i0);
        const ClipVertex b = vertex(i1);
        const ClipVertex c = vertex(i2);
        if (a.valid && b.valid && c.valid) DrawTriangle(a, b, c);
        break;
      }
    }
  }
  return true;
}

// Fails without a stream, with a refused format or with a stride too short for a whole vertex. The
// last test also keeps the stride positive, which the division below needs.
bool Device::DrawPrimitive(Primitive type, int startVertex, int primitiveCount) {
  Source s;
  if (!stream_ || !Describe(fvf_, &s.layout) || streamStride_ < s.layout.stride) return false;
  const std::span<const std::byte> data = stream_->data();
  // An offset equal to the size passes but leaves no vertices, so Draw refuses it.
  if (streamOffset_ > data.size()) return false;
  s.vertices = data.subspan(streamOffset_);
  s.stride = streamStride_;
  // Rounds down: 100 bytes at stride 24 hold 4 vertices, and the trailing 4 bytes are never read.
  s.vertexCount = static_cast<std::int64_t>(s.vertices.size() / static_cast<std::size_t>(streamStride_));
  s.first = startVertex;
  return Draw(type, primitiveCount, s);
}

// startIndex counts entries in the index buffer, while baseVertex is added to each index read from
// it.
bool Device::DrawIndexedPrimitive(Primitive type, int baseVertex, int startIndex, int primitiveCount) {
  Source s;
  if (!stream_ || !indices_ || !Describe(fvf_, &s.layout) || streamStride_ < s.layout.stride) return false;
  const std::span<const std::byte> data = stream_->data();
  if (streamOffset_ > data.size()) return false;
  s.vertices = data.subspan(streamOffset_);
  s.stride = streamStride_;
  s.vertexCount = static_cast<std::int64_t>(s.vertices.size() / static_cast<std::size_t>(streamStride_));
  s.indexed = true;
  s.indexBuffer = indices_;
  s.first = startIndex;
  s.base = baseVertex;
  return Draw(type, primitiveCount, s);
}

// Draws from the caller's memory instead of the stream. Vertices are transformed before the call
// returns, so the memory need not outlive it.
bool Device::DrawPrimitiveUp(Primitive type, int primitiveCount, std::span<const std::byte> vertices,
                             int stride) {
  Source s;
  if (!Describe(fvf_, &s.layout) || stride < s.layout.stride) return false;
  s.vertices = vertices;
  s.stride = stride;
  s.vertexCount = static_cast<std::int64_t>(vertices.size() / static_cast<std::size_t>(stride));
  return Draw(type, primitiveCount, s);
}

bool Device::DrawIndexedPrimitiveUp(Primitive type, int primitiveCount,
                                    std::span<const std::uint32_t> indices,
                                    std::span<const std::byte> vertices, int stride) {
  Source s;
  if (!Describe(fvf_, &s.layout) || stride < s.layout.stride) return false;
  s.vertices = vertices;
  s.stride = stride;
  s.vertexCount = static_cast<std::int64_t>(vertices.size() / static_cast<std::size_t>(stride));
  s.indexed = true;
  // indexBuffer stays null, which makes VertexOf read this span. first and base stay 0.
  s.indices = indices;
  return Draw(type, primitiveCount, s);
}

// Copies words between surfaces of equal size and does no scaling. Depth and colour cannot be
// mixed, and a surface cannot be copied onto itself.
bool Device::StretchRect(const Surface& source, Surface& destination) {
  if (&source == &destination) return false;
  if (source.IsDepth() != destination.IsDepth()) return false;
  if (source.width() != destination.width() || source.height() != destination.height()) return false;
  std::copy(source.pixels().begin(), source.pixels().end(), destination.pixels().begin());
  return true;
}

void Device::ReadBackBuffer(std::vector<std::uint8_t>* rgba) const {
  ReadSurface(*backBuffer_, rgba);
}

// Writes four bytes per pixel, resizing the vector to fit and replacing its contents.
void Device::ReadSurface(const Surface& b, std::vector<std::uint8_t>* rgba, bool opaque) const {
  const std::span<const std::uint32_t> pixels = b.pixels();
  rgba->resize(pixels.size() * 4);
  // The top byte of an X8R8G8B8 pixel carries no alpha, so it is written as 255.
  opaque = opaque || b.format() == Format::X8R8G8B8;
  // Bands of rows converted on the workers.
  constexpr int kBandRows = 32;
  // Rounded up so that leftover rows get a band: 100 rows make 4 bands, the last with 4 rows.
  const int bands = (b.height() + kBandRows - 1) / kBandRows;
  const auto bandPixels = static_cast<std::size_t>(kBandRows) * static_cast<std::size_t>(b.width());
  std::uint8_t* const data = rgba->data();
  // Bands write separate parts of the output, so they need no locking. The lambda refers to locals
  // here, so every band must be finished before this function returns.
  queue_->ForEach(bands, [&](int band) {
    const std::size_t first = static_cast<std::size_t>(band) * bandPixels;
    // Stops a short last band at the end of the pixels.
    const std::size_t last = std::min(pixels.size(), first + bandPixels);
    // Red and blue trade places; the bytes then read R, G, B, A in memory.
    const std::uint32_t alpha = opaque ? 0xFF000000u : 0;
    std::uint8_t* out = data + first * 4;
    std::size_t i = first;
#if defined(__SSE2__)
    // ga keeps alpha and green where they are, while red and blue are shifted across: 0x80112233
    // becomes 0x80332211, stored in little-endian memory as 11 22 33 80.
    const __m128i rb = _mm_set1_epi32(0xFF), ga = _mm_set1_epi32(static_cast<int>(0xFF00FF00u)),
                  a = _mm_set1_epi32(static_cast<int>(alpha));
    // Four pixels at a time, with unaligned loads and stores because neither pointer is known to
    // be 16-byte aligned.
    for (; i + 4 <= last; i += 4, out += 16) {
      const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels.data() + i));
      const __m128i q = _mm_or_si128(
          _mm_or_si128(_mm_and_si128(p, ga), a),
          _mm_or_si128(_mm_and_si128(_mm_srli_epi32(p, 16), rb), _mm_slli_epi32(_mm_and_si128(p, rb), 16)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), q);
    }
#endif
    // Converts the up to three pixels left over, or the whole band without SSE2, to the same
    // bytes.
    for (; i < last; ++i, out += 4) {
      const std::uint32_t p = pixels[i];
      out[0] = static_cast<std::uint8_t>(p >> 16);
      out[1] = static_cast<std::uint8_t>(p >> 8);
      out[2] = static_cast<std::uint8_t>(p);
      out[3] = static_cast<std::uint8_t>((p | alpha) >> 24);
    }
  });
}

bool Device::Present(platform::SoftwareSurface& surface) {
  return Present(*backBuffer_, surface);
}

// The window must have exactly the source's size, as nothing is scaled. A depth surface is refused
// because its words are not colours.
bool Device::Present(const Surface& source, platform::SoftwareSurface& surface) {
  if (source.IsDepth() || surface.width() != source.width() || surface.height() != source.height())
    return false;
  // The device's words are the window's own format: shown as they are, no conversion.
  const std::span<const std::uint32_t> pixels = source.pixels();
  return surface.Present({reinterpret_cast<const std::uint8_t*>(pixels.data()), pixels.size_bytes()}, 0,
                         platform::PixelLayout::Xrgb);
}

}  // namespace d3d9
