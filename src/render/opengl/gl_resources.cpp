/*
 * Draws through fixed-function OpenGL: image pixels become texture objects, and sprites, text
 * batches, vertex buffers and full-screen pictures are drawn from client memory or buffer objects.
 * GL's global state is the shared channel between the classes, so most drawing code puts back what
 * it changed, and much of it relies on what was set earlier. The camera loads the view matrix
 * first; lights and vertex buffers then push their own world transform on top of it. Passes are
 * bracketed by a begin and an end call that switch blending, culling, depth test and lighting. All
 * of it, destructors included, needs a current GL context.
 */
#include "render/opengl/gl_resources.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/log.h"
#include "render/engine.h"
#include "render/opengl/engine_opengl.h"

namespace {

// 0.31830987 is 1/pi, so pi/4 (0.785398) becomes 45 degrees.
constexpr float kRadToDegGl = 180.0f * 0.31830987f;
// Close to the largest float. As a linear attenuation it makes a light of range 0 fade to
// practically nothing at any distance.
constexpr float kMaxFloatAttenuation = 3.4e38f;
constexpr float kSpotCutoff = 45.0f;
constexpr float kSpotExponent = 25.0f;
// The alpha test compares on a 0 to 1 scale, so texels with an alpha byte of 32 or more pass.
constexpr float kBlendedAlphaRef = 32.0f / 255.0f;

int GlFilter(int textureFilter) {
  return textureFilter == 0 ? GL_NEAREST : GL_LINEAR;
}

// Rounds the exponent, not the value, so the switch lies near 1.41 times the lower power: 90 has
// log2 6.49 and gives 64, while 91 has 6.51 and gives 128. Zero and negative sizes give 1.
int NearestPowerOfTwo(int v) {
  if (v <= 1) return 1;
  return 1 << static_cast<int>(std::lround(std::log2(static_cast<double>(v))));
}

// Rounds up and leaves exact powers alone: 640 gives 1024, 512 stays 512. Anything up to 1,
// negatives included, gives 1.
int NextPowerOfTwo(int v) {
  int p = 1;
  while (p < v) p <<= 1;
  return p;
}

}  // namespace

// Fills whichever texture is bound to GL_TEXTURE_2D, so the caller must generate and bind it
// first. Filter 0 means nearest, 1 means linear with optional mipmaps, and any other value means
// trilinear.
void UploadTexture(const std::uint8_t* pixels, int width, int height, bool rgba, int internalFormat,
                   int textureFilter, bool useMipmaps) {
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  GLenum format = rgba ? GL_RGBA : GL_RGB;
  switch (textureFilter) {
    case 0:
      // Rows are tightly packed. An RGB row of 3 pixels is 9 bytes, which an alignment of 4 would
      // make GL read as 12, slanting the picture.
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
      break;
    case 1:
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      if (useMipmaps) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        // A mipmap minifying filter needs the complete chain of levels, or GL treats the texture
        // as incomplete and does not apply it. GLU builds the whole chain and rescales sizes that
        // are not powers of two.
        gluBuild2DMipmaps(GL_TEXTURE_2D, internalFormat, width, height, format, GL_UNSIGNED_BYTE, pixels);
      } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
      }
      break;
    // This filter reads mipmaps by definition, so useMipmaps has no say here.
    default:
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
      gluBuild2DMipmaps(GL_TEXTURE_2D, internalFormat, width, height, format, GL_UNSIGNED_BYTE, pixels);
      break;
  }
  // Unpack alignment is global state, and other uploads depend on it.
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

// ---------------------------------------------------------------------------- textures

TextureOpenGL::~TextureOpenGL() {
  DeleteTextures();
}

// -1 marks an id that holds no GL texture. Resetting it makes repeated calls harmless, which the
// destructor and the load methods rely on.
void TextureOpenGL::DeleteTextures() {
  for (int* id : {&textureId_, &secondTextureId_}) {
    if (*id != -1) {
      GLuint name = static_cast<GLuint>(*id);
      glDeleteTextures(1, &name);
      *id = -1;
    }
  }
}

// The old texture goes before the new image is read, so a failed load leaves the object empty
// instead of showing its previous picture.
bool TextureOpenGL::Load(const std::string& path) {
  DeleteTextures();
  type_ = kTextureEmpty;
  ImageOpenGL image(engine_);
  if (!image.Load(path, false)) {
    WriteLog(L"TEXTURE_OPENGL", L"ERROR Unable to load image: %hs", path.c_str());
    return false;
  }
  Upload(image, path);
  return true;
}

bool TextureOpenGL::LoadRgba(const std::string& name, const std::uint8_t* rgba, int width, int height) {
  DeleteTextures();
  type_ = kTextureEmpty;
  if (!rgba || width <= 0 || height <= 0) return false;
  ImageOpenGL image(engine_);
  // Four bytes per pixel, widened before multiplying so that large sizes do not overflow int.
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  // The pixels are copied into a vector, so the caller's buffer need not outlive the call.
  if (!image.LoadRgba(name, std::vector<std::uint8_t>(rgba, rgba + bytes), width, height, false)) return false;
  Upload(image, name);
  return true;
}

// Overwrites textureId_ without freeing it, so callers run DeleteTextures first. The new texture
// stays bound on return.
void TextureOpenGL::Upload(ImageOpenGL& image, const std::string& path) {
  Engine* engine = engine_;
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  // Without an engine the settings fall back to linear filtering with mipmaps.
  UploadTexture(image.GetPixels(), image.GetWidth(), image.GetHeight(), true, GL_RGBA8,
                engine ? engine->GetTextureFilter() : 1, engine ? engine->GetUseMipmaps() : true);
  textureId_ = static_cast<int>(name);
  width_ = image.GetWidth();
  height_ = image.GetHeight();
  hasAlpha_ = PixelFormatHasAlpha(image.pixelFormat());
  name_ = TextureBaseName(path);
  type_ = kTextureColour;
}

// Builds two textures from one image: the picture at half brightness, and its negative at half
// brightness. A byte of 200 is stored as about 0.39 in the first and, as 55, about 0.11 in the
// second, so the two add up to 0.5 at every texel of the full-size level.
bool TextureOpenGL::LoadBumpMap(const std::string& path) {
  DeleteTextures();
  type_ = kTextureEmpty;
  ImageOpenGL image(engine_);
  if (!image.Load(path, false)) {
    WriteLog(L"TEXTURE_OPENGL", L"ERROR Unable to load image: %hs", path.c_str());
    return false;
  }
  Engine* engine = engine_;
  int filter = engine ? engine->GetTextureFilter() : 1;
  bool mipmaps = engine ? engine->GetUseMipmaps() : true;
  // A private copy, because the second pass inverts the bytes in place and the image should keep
  // its own.
  std::vector<std::uint8_t> pixels(image.GetPixels(),
                                   image.GetPixels() + static_cast<std::size_t>(image.GetWidth()) *
                                                           static_cast<std::size_t>(image.GetHeight()) * 4);
  // Pixel transfer scales act while GL reads the pixels during upload, so the halving needs no
  // loop over the data.
  glPixelTransferf(GL_RED_SCALE, 0.5f);
  glPixelTransferf(GL_GREEN_SCALE, 0.5f);
  glPixelTransferf(GL_BLUE_SCALE, 0.5f);
  const float border[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) {
      // This inverts the alpha bytes too, which does no harm as the GL_RGB8 storage drops them.
      for (std::uint8_t& b : pixels) b = static_cast<std::uint8_t>(255 - b);
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    // GL_CLAMP with linear filtering mixes the border colour into samples at the edge. The border
    // is set directly and does not pass through the transfer scales.
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    UploadTexture(pixels.data(), image.GetWidth(), image.GetHeight(), true, GL_RGB8, filter, mipmaps);
    (pass == 0 ? textureId_ : secondTextureId_) = static_cast<int>(name);
  }
  // The scales are global; left at 0.5 they would darken every later texture upload.
  glPixelTransferf(GL_RED_SCALE, 1.0f);
  glPixelTransferf(GL_GREEN_SCALE, 1.0f);
  glPixelTransferf(GL_BLUE_SCALE, 1.0f);
  width_ = image.GetWidth();
  height_ = image.GetHeight();
  hasAlpha_ = false;
  name_ = TextureBaseName(path);
  type_ = kTextureBumpMap;
  return true;
}

// ---------------------------------------------------------------------------- images

ImageOpenGL::~ImageOpenGL() {
  DeleteTexture();
}

// Frees the GL object alone; the pixels in memory stay, and CreateTexture can build from them
// again. The drawing methods take -1 as a sign to draw nothing.
void ImageOpenGL::DeleteTexture() {
  if (textureId_ != -1) {
    GLuint name = static_cast<GLuint>(textureId_);
    glDeleteTextures(1, &name);
    textureId_ = -1;
  }
}

// Has two ways to reach a usable texture size. A background is padded, so its pixels stay exact
// and line up with the depth values; any other image is rescaled to fill the texture. The old
// texture is freed first, so after a failure there is none.
bool ImageOpenGL::CreateTexture(bool background) {
  DeleteTexture();
  std::vector<std::uint8_t> rgba = ToRgba();
  if (rgba.empty()) return false;
  GLint maxSize = 1024;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  // Guards against a query that yields nothing usable, which would make every size look too large.
  if (maxSize <= 0) maxSize = 1024;
  int picWidth = width_, picHeight = height_;
  int texWidth, texHeight;
  if (background) {
    // The backgrounds are 640 x 480; bigger pictures get the next powers of two.
    texWidth = std::max(kBackgroundWidth, NextPowerOfTwo(picWidth));
    // The constants act as lower bounds. With 640 and 480, a 320 x 200 picture has next powers 512
    // and 256 and so gets 640 x 480, while an 800 x 600 one gets 1024 x 1024.
    texHeight = std::max(kBackgroundHeight, NextPowerOfTwo(picHeight));
    if (texWidth > maxSize || texHeight > maxSize) {
      WriteLog(L"IMAGE", L"ERROR Image %hs is too large for a texture", name_.c_str());
      return false;
    }
    std::vector<std::uint8_t> padded(
        static_cast<std::size_t>(texWidth) * static_cast<std::size_t>(texHeight) * 4, 0);
    // Source and target rows differ in length, so each is copied to its own offset. The zeroed
    // remainder to the right and below is padding.
    for (int y = 0; y < picHeight; ++y) {
      std::memcpy(padded.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(texWidth) * 4,
                  rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(picWidth) * 4,
                  static_cast<std::size_t>(picWidth) * 4);
    }
    AdoptPixels(std::move(padded), texWidth, texHeight);
    // The picture keeps its own size; the rows are texture-wide.
    width_ = picWidth;
    height_ = picHeight;
  } else {
    // With a limit of 2048, a side of 3000 becomes 2048, 800 becomes 1024 and 700 drops to 512.
    texWidth = picWidth > maxSize ? maxSize : NearestPowerOfTwo(picWidth);
    texHeight = picHeight > maxSize ? maxSize : NearestPowerOfTwo(picHeight);
    if (texWidth != picWidth || texHeight != picHeight) {
      std::vector<std::uint8_t> scaled(static_cast<std::size_t>(texWidth) *
                                       static_cast<std::size_t>(texHeight) * 4);
      gluScaleImage(GL_RGBA, picWidth, picHeight, GL_UNSIGNED_BYTE, rgba.data(), texWidth, texHeight,
                    GL_UNSIGNED_BYTE, scaled.data());
      rgba = std::move(scaled);
    }
    AdoptPixels(std::move(rgba), texWidth, texHeight);
  }
  textureWidth_ = texWidth;
  textureHeight_ = texHeight;
  Engine* engine = engine_;
  // One filter serves both directions. Since a single level is uploaded, a mipmap filter would
  // leave the texture incomplete.
  int filter = GlFilter(engine ? engine->GetTextureFilter() : 1);
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texWidth, texHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, GetPixels());
  textureId_ = static_cast<int>(name);
  // The share of the texture that holds picture: 800 used texels of 1024 give 0.78125. Drawing up
  // to this coordinate keeps the padding off the screen.
  usedU_ = static_cast<float>(usedWidth_) / static_cast<float>(texWidth);
  usedV_ = static_cast<float>(usedHeight_) / static_cast<float>(texHeight);
  return true;
}

// Covers the viewport whatever camera is loaded, by swapping both matrices for the duration of the
// draw. Texturing stays enabled and the picture stays bound afterwards; culling and depth testing
// are left to the caller.
void ImageOpenGL::DrawFullScreen() {
  if (textureId_ == -1) return;
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(-1, 1, -1, 1, 0, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(textureId_));
  glColor3ub(255, 255, 255);
  glBegin(GL_QUADS);
  // The first pixel row lies at v = 0 and belongs at the top, so the bottom edge takes the largest
  // v.
  glTexCoord2f(0, usedV_);
  glVertex2f(-1, -1);
  glTexCoord2f(usedU_, usedV_);
  glVertex2f(1, -1);
  glTexCoord2f(usedU_, 0);
  glVertex2f(1, 1);
  glTexCoord2f(0, 0);
  glVertex2f(-1, 1);
  glEnd();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

// Puts the background back over a model that has already been drawn, wherever the stored scene
// depth is not farther than the model's. The corners are in depth map units, measured from the top
// left, and may come in either order.
void ImageOpenGL::DrawDepthRect(const Point2& minIn, const Point2& maxIn, float depth) {
  if (!depthValues_ || textureId_ == -1 || !GetPixels() || usedWidth_ <= 0 || usedHeight_ <= 0) return;
  if (depthWidth_ <= 0 || depthHeight_ <= 0) return;
  // A node projected from a degenerate camera or position gives NaN corners; turning
  // those into texel numbers is undefined.
  for (float v : {minIn.x, minIn.y, maxIn.x, maxIn.y}) {
    if (std::isnan(v)) return;
  }
  Point2 mn{std::min(minIn.x, maxIn.x), std::min(minIn.y, maxIn.y)};
  Point2 mx{std::max(minIn.x, maxIn.x), std::max(minIn.y, maxIn.y)};
  const float W = static_cast<float>(depthWidth_), H = static_cast<float>(depthHeight_);
  if (mn.x > W || mn.y > H || mx.x < 0 || mx.y < 0) return;
  // Clamping also copes with infinite corners, which become the edge of the map.
  mn.x = std::max(mn.x, 0.0f);
  mn.y = std::max(mn.y, 0.0f);
  mx.x = std::min(mx.x, W);
  mx.y = std::min(mx.y, H);

  // The call comes between other draws, so each state changed below is recorded here and put back
  // at the end.
  GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST), lighting = glIsEnabled(GL_LIGHTING),
            culling = glIsEnabled(GL_CULL_FACE), alphaTest = glIsEnabled(GL_ALPHA_TEST),
            texturing = glIsEnabled(GL_TEXTURE_2D), blending = glIsEnabled(GL_BLEND);
  GLint alphaFunc = GL_ALWAYS;
  GLfloat alphaRef = 0;
  glGetIntegerv(GL_ALPHA_TEST_FUNC, &alphaFunc);
  glGetFloatv(GL_ALPHA_TEST_REF, &alphaRef);

  glEnable(GL_ALPHA_TEST);
  // Texel alpha is 0 or 1, so any depth above 0 lets the zeros through and rejects the ones. GL
  // clamps the reference to 1, so a greater depth works the same.
  glAlphaFunc(GL_LESS, depth);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // Bottom is H and top is 0, so y grows downwards like the rows of the picture and the corners
  // can be used as vertices unchanged.
  glOrtho(0, W, H, 0, 0, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();

  // Every texel the rectangle touches, partly covered ones included.
  const float uw = static_cast<float>(usedWidth_), uh = static_cast<float>(usedHeight_);
  // Rounds the start down and the end up. With a map 320 wide and 640 used texels, x from 10.3 to
  // 20.6 covers 20.6 to 41.2, which is texels 20 to 41, or 22 columns.
  const int x0 = static_cast<int>(mn.x / W * uw), y0 = static_cast<int>(mn.y / H * uh);
  const int x1 = std::min({static_cast<int>(std::ceil(mx.x / W * uw)), usedWidth_, textureWidth_});
  const int y1 = std::min({static_cast<int>(std::ceil(mx.y / H * uh)), usedHeight_, textureHeight_});
  const int columns = x1 - x0, rows = y1 - y0;
  // A rectangle of no width or height leaves nothing to copy. It skips the draw but must still
  // reach the restoring code below, so there is no early return.
  if (columns > 0 && rows > 0) {
    // The rectangle's texels, opaque where the stored depth is farther than the model's
    // (those fail the alpha test, so the model shows there).
    const int rowTexels = textureWidth_;
    const std::uint8_t* pixels = GetPixels();
    // The buffer is a member, so its memory is reused from one model to the next.
    rectTexels_.resize(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows) * 4);
    std::uint8_t* out = rectTexels_.data();
    for (int r = y0; r < y1; ++r) {
      // Maps a picture row back to its depth row: with 240 depth rows and 480 used texel rows, row
      // 101 reads depth row 50. The minimum keeps rounding from stepping past the last row.
      const int dy = std::min(static_cast<int>(static_cast<float>(r) * H / uh), depthHeight_ - 1);
      const float* stored =
          depthValues_.get() + static_cast<std::size_t>(dy) * static_cast<std::size_t>(depthWidth_);
      // Rows in memory are as wide as the texture, padding included, so the stride is not the used
      // width.
      const std::uint8_t* in = pixels + (static_cast<std::size_t>(r) * static_cast<std::size_t>(rowTexels) +
                                         static_cast<std::size_t>(x0)) *
                                            4;
      for (int c = x0; c < x1; ++c, in += 4, out += 4) {
        const int dx = std::min(static_cast<int>(static_cast<float>(c) * W / uw), depthWidth_ - 1);
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        // Equal depths count as the picture being in front, so it is drawn there.
        out[3] = stored[dx] > depth ? 255 : 0;
      }
    }
    // A texture object of its own each time: refilling one that the frame's earlier
    // draws still read makes the driver finish those draws first, once per model.
    const int width = NextPowerOfTwo(columns), height = NextPowerOfTwo(rows);
    GLuint rect = 0;
    glGenTextures(1, &rect);
    glBindTexture(GL_TEXTURE_2D, rect);
    // Linear filtering would blend alphas of 0 and 1 into values between them and blur the outline
    // where the model meets the picture.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    // Reserves a power of two size without data; the next call fills the top left part, and the
    // corners' texture coordinates stop at its edge.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, columns, rows, GL_RGBA, GL_UNSIGNED_BYTE, rectTexels_.data());
    const float rectWidth = static_cast<float>(width), rectHeight = static_cast<float>(height);
    // White with full alpha, so that under GL's default modulate mode the texels, and the alpha
    // being tested, come through unchanged.
    glColor3ub(255, 255, 255);
    glBegin(GL_QUADS);
    // The same texels as the full-screen draw shows at each corner.
    auto corner = [&](float x, float y) {
      // Continuing the example, 22 columns sit in a texture 32 wide, so x = 10.3 gives (20.6 - 20)
      // / 32 = 0.01875 and x = 20.6 gives 0.6625.
      glTexCoord2f((x / W * uw - static_cast<float>(x0)) / rectWidth,
                   (y / H * uh - static_cast<float>(y0)) / rectHeight);
      glVertex2f(x, y);
    };
    corner(mn.x, mn.y);
    corner(mx.x, mn.y);
    corner(mx.x, mx.y);
    corner(mn.x, mx.y);
    glEnd();
    // Freed once the draw is done with it.
    glDeleteTextures(1, &rect);
  }

  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  // The texture binding and the current colour are not among the restored states: deleting the
  // bound texture resets the binding to 0, and the colour stays white.
  auto restore = [](GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); };
  restore(GL_DEPTH_TEST, depthTest);
  restore(GL_LIGHTING, lighting);
  restore(GL_CULL_FACE, culling);
  restore(GL_ALPHA_TEST, alphaTest);
  restore(GL_TEXTURE_2D, texturing);
  restore(GL_BLEND, blending);
  glAlphaFunc(static_cast<GLenum>(alphaFunc), alphaRef);
}

// ---------------------------------------------------------------------------- sprites, fonts

bool SpriteOpenGL::Load(const std::string& name) {
  if (!Sprite::Load(name)) {
    WriteLog(L"SPRITE_OPENGL", L"CreateTexture() failed.");
    return false;
  }
  return true;
}

// position is the corner at texture coordinate (0, 0), and the scale multiplies the texture's
// size: a 64 x 32 texture at (10, 20) with scale 2 ends at (138, 84). Units depend on the
// projection in force, and blending is up to the caller.
void SpriteOpenGL::Draw(const Point2& position, const Colour& colour) {
  auto* texture = static_cast<TextureOpenGL*>(texture_);
  if (!texture) return;
  GLboolean wasOn = glIsEnabled(GL_TEXTURE_2D);
  if (!wasOn) glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture->GetTextureId()));
  glColor4f(colour.r, colour.g, colour.b, colour.a);
  float x1 = position.x + scaleX_ * static_cast<float>(texture->GetWidth());
  float y1 = position.y + scaleY_ * static_cast<float>(texture->GetHeight());
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(position.x, position.y);
  glTexCoord2f(1, 0);
  glVertex2f(x1, position.y);
  glTexCoord2f(1, 1);
  glVertex2f(x1, y1);
  glTexCoord2f(0, 1);
  glVertex2f(position.x, y1);
  glEnd();
  if (!wasOn) glDisable(GL_TEXTURE_2D);
}

void FontOpenGL::DrawBatch() {
  // Each vertex must be laid out as two texture floats, four colour bytes and three position
  // floats, 24 bytes in all.
  glInterleavedArrays(GL_T2F_C4UB_V3F, 0, batch());
  // One batch entry is a quad made of two triangles, so 10 entries are 60 vertices.
  glDrawArrays(GL_TRIANGLES, 0, batchCount() * 6);
  // glInterleavedArrays switched these arrays on. Left enabled, they would make a later draw read
  // through stale pointers.
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

// ---------------------------------------------------------------------------- vertex buffers

VertexBufferOpenGL::~VertexBufferOpenGL() {
  // The entry point is null where buffer objects are unavailable, and a name of 0 was never
  // created.
  if (glDeleteBuffersPtr) {
    for (unsigned name : {vertexBuffer_, indexBuffer_}) {
      if (name != 0) glDeleteBuffersPtr(1, &name);
    }
  }
}

// Converts the vertices to GL's layout when they have changed, then draws from buffer objects if
// they exist and otherwise from the arrays in memory. Code that alters vertices, indices or
// lighting input must set dirty_, or the old shape is drawn.
void VertexBufferOpenGL::Draw() {
  if (vertices_.empty()) return;
  if (dirty_) {
    std::vector<Vector3> normals;
    if (lit_) normals = ComputeLitNormals();
    drawVertices_.resize(vertices_.size());
    for (std::size_t i = 0; i < vertices_.size(); ++i) {
      const BufferVertex& v = vertices_[i];
      DrawVertex& d = drawVertices_[i];
      // The colour is packed with alpha in the top byte, then red, green and blue: 0x80FF4000
      // gives alpha 0.50, red 1, green 0.25 and blue 0.
      d.a = static_cast<float>((v.colour >> 24) & 0xff) / 255.0f;
      d.r = static_cast<float>((v.colour >> 16) & 0xff) / 255.0f;
      d.g = static_cast<float>((v.colour >> 8) & 0xff) / 255.0f;
      d.b = static_cast<float>(v.colour & 0xff) / 255.0f;
      // Computed normals replace the stored ones for lit buffers, so there must be one for each
      // vertex.
      Vector3 n = lit_ ? normals[i] : v.normal;
      d.nx = n.x;
      d.ny = n.y;
      d.nz = n.z;
      d.x = v.position.x;
      d.y = v.position.y;
      d.z = v.position.z;
    }
    // An index past the vertices would make GL read outside the array: such are dropped.
    drawIndices_.clear();
    for (std::uint32_t index : indices_) {
      if (index < vertices_.size()) drawIndices_.push_back(index);
    }
    // In buffer objects the driver neither copies the arrays nor scans the indices at
    // every draw.
    if (glGenBuffersPtr) {
      // The names are made once and kept; later rebuilds refill the same buffers.
      if (vertexBuffer_ == 0) glGenBuffersPtr(1, &vertexBuffer_);
      if (indexBuffer_ == 0) glGenBuffersPtr(1, &indexBuffer_);
      glBindBufferPtr(GL_ARRAY_BUFFER, vertexBuffer_);
      glBufferDataPtr(GL_ARRAY_BUFFER, static_cast<std::ptrdiff_t>(drawVertices_.size() * sizeof(DrawVertex)),
                      drawVertices_.data(), GL_STATIC_DRAW);
      // While a buffer is bound, GL reads array pointers as offsets into it. Code that passes real
      // memory, such as FontOpenGL::DrawBatch, needs binding 0.
      glBindBufferPtr(GL_ARRAY_BUFFER, 0);
      glBindBufferPtr(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
      glBufferDataPtr(GL_ELEMENT_ARRAY_BUFFER,
                      static_cast<std::ptrdiff_t>(drawIndices_.size() * sizeof(std::uint32_t)),
                      drawIndices_.data(), GL_STATIC_DRAW);
      glBindBufferPtr(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    dirty_ = false;
  }
  GLenum mode = GL_TRIANGLES;
  switch (primitiveType_) {
    case kLineList:
      mode = GL_LINES;
      break;
    case kLineStrip:
      mode = GL_LINE_STRIP;
      break;
    case kTriangleStrip:
      mode = GL_TRIANGLE_STRIP;
      break;
    case kTriangleFan:
      mode = GL_TRIANGLE_FAN;
      break;
    default:
      mode = GL_TRIANGLES;
      break;
  }
  Engine* engine = engine_;
  // The world transform is added to the camera's view matrix, so the modelview stack must be the
  // selected one, as CameraOpenGL::Apply leaves it.
  glPushMatrix();
  if (engine) engine->SetWorldTransform(frame_.get());
  LightSet* lights = engine ? engine->GetLights() : nullptr;
  if (lit_ && lights) lights->SetLightingEnabled(true);
  const bool buffered = vertexBuffer_ != 0 && indexBuffer_ != 0;
  if (buffered) {
    glBindBufferPtr(GL_ARRAY_BUFFER, vertexBuffer_);
    glBindBufferPtr(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  }
  // With a buffer bound the null pointer means offset 0. The format needs ten floats per vertex,
  // in the order colour, normal, position, so DrawVertex must keep that order.
  glInterleavedArrays(GL_C4F_N3F_V3F, 0, buffered ? nullptr : drawVertices_.data());
  // Tests the original indices, not the filtered ones: if all were dropped, nothing is drawn,
  // instead of falling back to the vertices in plain order.
  if (indices_.empty()) {
    glDrawArrays(mode, 0, static_cast<GLsizei>(drawVertices_.size()));
  } else if (!drawIndices_.empty()) {
    glDrawElements(mode, static_cast<GLsizei>(drawIndices_.size()), GL_UNSIGNED_INT,
                   buffered ? nullptr : drawIndices_.data());
  }
  if (buffered) {
    glBindBufferPtr(GL_ARRAY_BUFFER, 0);
    glBindBufferPtr(GL_ELEMENT_ARRAY_BUFFER, 0);
  }
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  if (lit_ && lights) lights->SetLightingEnabled(false);
  glPopMatrix();
}

// ---------------------------------------------------------------------------- lights

void LightOpenGL::Apply(int n) {
  GLint maxLights = 8;
  glGetIntegerv(GL_MAX_LIGHTS, &maxLights);
  // Lights beyond what GL offers are silently left out.
  if (n < 0 || n >= maxLights) return;
  GLenum id = static_cast<GLenum>(GL_LIGHT0 + n);
  glEnable(id);
  glPushMatrix();
  // GL transforms light positions and directions by the modelview matrix at the moment they are
  // set. The light's frame therefore supplies the placement, and the constants below are in its
  // own space; the camera must have been applied before.
  if (engine_) engine_->SetWorldTransform(frame_.get());
  const float colour[4] = {colour_.r, colour_.g, colour_.b, colour_.a};
  glLightfv(id, GL_DIFFUSE, colour);
  glLightfv(id, GL_SPECULAR, colour);
  if (type_ == kLightPoint || type_ == kLightSpot) {
    const float position[4] = {0, 0, 0, 1};
    glLightfv(id, GL_POSITION, position);
    float linear = attenuation1_;
    // An attenuation of -1 asks for one derived from the range: 50 gives 0.02, so with a constant
    // term of 1 and no quadratic term the light is at half strength at distance 50.
    if (linear == -1.0f) linear = range_ != 0 ? 1.0f / range_ : kMaxFloatAttenuation;
    glLightf(id, GL_CONSTANT_ATTENUATION, attenuation0_);
    glLightf(id, GL_LINEAR_ATTENUATION, linear);
    glLightf(id, GL_QUADRATIC_ATTENUATION, attenuation2_);
    if (type_ == kLightSpot) {
      const float direction[3] = {0, 0, -1};
      glLightfv(id, GL_SPOT_DIRECTION, direction);
      glLightf(id, GL_SPOT_CUTOFF, kSpotCutoff);
      glLightf(id, GL_SPOT_EXPONENT, kSpotExponent);
    } else {
      // 180 means no cone. It has to be set because the same GL slot may have held a spot light
      // before.
      glLightf(id, GL_SPOT_CUTOFF, 180.0f);
    }
  } else {
    // With w = 0 GL takes this as the direction towards an infinitely distant light, so the
    // frame's rotation matters, its position does not, and there is no distance attenuation.
    const float position[4] = {0, 0, -1, 0};
    glLightfv(id, GL_POSITION, position);
    glLightf(id, GL_SPOT_CUTOFF, 180.0f);
  }
  glPopMatrix();
}

LightSetOpenGL::LightSetOpenGL(Engine* engine) : LightSet(engine) {
  // Takes the starting value from GL, so the cached flag agrees with the real state.
  lightingEnabled_ = glIsEnabled(GL_LIGHTING) == GL_TRUE;
}

void LightSetOpenGL::EnableApiLighting(bool flag) {
  flag ? glEnable(GL_LIGHTING) : glDisable(GL_LIGHTING);
}

void LightSetOpenGL::DisableApiLight(int n) {
  GLint maxLights = 8;
  glGetIntegerv(GL_MAX_LIGHTS, &maxLights);
  if (n >= 0 && n < maxLights) glDisable(static_cast<GLenum>(GL_LIGHT0 + n));
}

std::unique_ptr<Light> LightSetOpenGL::NewLight() {
  return std::make_unique<LightOpenGL>(engine_);
}

void LightSetOpenGL::ApplyAmbient() {
  const float c[4] = {ambient_.r, ambient_.g, ambient_.b, 1.0f};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, c);
}

void LightSetOpenGL::ApplyBlackAmbient() {
  const float c[4] = {0, 0, 0, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, c);
}

// ---------------------------------------------------------------------------- render states

void RenderStatesOpenGL::Reset() {
  // Sets the baseline that the passes start from.
  glDisable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ZERO);
  glAlphaFunc(GL_GEQUAL, 0);
  glDisable(GL_ALPHA_TEST);
  glEnable(GL_CULL_FACE);
  // CameraOpenGL::Apply makes counter-clockwise faces the front, so clockwise triangles are the
  // ones that remain visible.
  glCullFace(GL_FRONT);
  glDisable(GL_FOG);
  glDisable(GL_LIGHTING);
  if (engine_) {
    // The light set keeps its own flag, which would go stale if GL alone were switched.
    if (LightSet* l = engine_->GetLights()) l->SetLightingEnabled(false);
  }
  glDisable(GL_DEPTH_TEST);
  glShadeModel(GL_SMOOTH);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDisable(GL_STENCIL_TEST);
  const float black[4] = {0, 0, 0, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_COLOR_MATERIAL);
  // Lets the current or per-vertex colour act as the diffuse material while lighting is on.
  glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
  // Without this, beginning the pass that was last active would be taken as a repeat and skipped.
  currentPass_ = kPassNone;
}

namespace {
// Goes through the light set where there is one, so its cached flag stays in step with GL, and
// sets GL directly otherwise.
void Lighting(Engine* engine, bool on) {
  if (engine) {
    if (LightSet* l = engine->GetLights()) {
      l->SetLightingEnabled(on);
      return;
    }
  }
  on ? glEnable(GL_LIGHTING) : glDisable(GL_LIGHTING);
}
void BlendOn() {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}
void BlendOff() {
  glDisable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ZERO);
}
}  // namespace

// Repeating the active pass costs nothing. Moving to another pass does not undo the previous one,
// so EndPass has to come in between.
void RenderStatesOpenGL::BeginPass(int pass) {
  if (pass == currentPass_) return;
  currentPass_ = pass;
  switch (pass) {
    case kPassOpaque:
      glEnable(GL_DEPTH_TEST);
      Lighting(engine_, true);
      break;
    case kPassBlended:
      glEnable(GL_DEPTH_TEST);
      Lighting(engine_, true);
      glEnable(GL_ALPHA_TEST);
      glAlphaFunc(GL_GEQUAL, kBlendedAlphaRef);
      break;
    case kPassSorted:
      glEnable(GL_DEPTH_TEST);
      Lighting(engine_, true);
      BlendOn();
      break;
    // Lighting is not switched on here; VertexBufferOpenGL::Draw does that for each lit buffer.
    case kPassVertexBuffers:
      glEnable(GL_DEPTH_TEST);
      BlendOn();
      glEnable(GL_COLOR_MATERIAL);
      break;
    case kPassScreen:
    case kPassSky:
      glDisable(GL_CULL_FACE);
      break;
    case kPassScreenBlended:
      glDisable(GL_CULL_FACE);
      glEnable(GL_ALPHA_TEST);
      break;
    case kPassScreenTransparent:
      glDisable(GL_CULL_FACE);
      BlendOn();
      break;
    case kPassShadows:
      glEnable(GL_STENCIL_TEST);
      BlendOn();
      // A pixel is darkened while its stencil value is 0 and is then incremented, so a second
      // overlapping shadow fails the test and does not darken it twice. This needs a stencil
      // buffer cleared to 0 beforehand.
      glStencilFunc(GL_EQUAL, 0, 0xffffffffu);
      glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
      break;
    case kPassImages:
      glDisable(GL_CULL_FACE);
      glEnable(GL_TEXTURE_2D);
      break;
    default:
      break;
  }
}

// Undoes what BeginPass set, going by the argument and not by currentPass_, so the caller must
// name the pass it began.
void RenderStatesOpenGL::EndPass(int pass) {
  currentPass_ = kPassNone;
  const float black[4] = {0, 0, 0, 1};
  switch (pass) {
    case kPassOpaque:
      // Keeps ambient light set during this pass from carrying over into later ones.
      glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
      glDisable(GL_DEPTH_TEST);
      Lighting(engine_, false);
      break;
    case kPassBlended:
      glDisable(GL_DEPTH_TEST);
      Lighting(engine_, false);
      glAlphaFunc(GL_GEQUAL, 0);
      glDisable(GL_ALPHA_TEST);
      break;
    case kPassSorted:
      glDisable(GL_DEPTH_TEST);
      Lighting(engine_, false);
      BlendOff();
      break;
    case kPassVertexBuffers:
      glDisable(GL_DEPTH_TEST);
      BlendOff();
      glDisable(GL_COLOR_MATERIAL);
      break;
    case kPassScreen:
    case kPassSky:
      glEnable(GL_CULL_FACE);
      glCullFace(GL_FRONT);
      break;
    case kPassScreenBlended:
      glEnable(GL_CULL_FACE);
      glDisable(GL_ALPHA_TEST);
      break;
    case kPassScreenTransparent:
      BlendOff();
      glEnable(GL_CULL_FACE);
      break;
    case kPassShadows:
      glDisable(GL_STENCIL_TEST);
      BlendOff();
      glStencilFunc(GL_ALWAYS, 0, 0xffffffffu);
      glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
      break;
    case kPassImages:
      glEnable(GL_CULL_FACE);
      glDisable(GL_TEXTURE_2D);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------- camera

namespace {

// Builds a view matrix whose axes are side, up and backwards, with a last column that moves the
// eye to the origin. An eye at (0, 0, 5) looking at the origin gets a z offset of -5, so the
// origin lands 5 units ahead, at z = -5.
void LookAt(const Vector3& eye, const Vector3& target, const Vector3& up, std::array<double, 16>* m) {
  double fx = target.x - eye.x, fy = target.y - eye.y, fz = target.z - eye.z;
  double fl = std::sqrt(fx * fx + fy * fy + fz * fz);
  // If eye and target coincide the vector stays zero, which avoids a division by zero; the same
  // goes for the side vector when up is parallel to the view.
  if (fl > 0) {
    fx /= fl;
    fy /= fl;
    fz /= fl;
  }
  double sx = fy * up.z - fz * up.y, sy = fz * up.x - fx * up.z, sz = fx * up.y - fy * up.x;
  double sl = std::sqrt(sx * sx + sy * sy + sz * sz);
  if (sl > 0) {
    sx /= sl;
    sy /= sl;
    sz /= sl;
  }
  // Recomputed from two perpendicular unit vectors, so it is square to the view even if the given
  // up vector was not.
  double ux = sy * fz - sz * fy, uy = sz * fx - sx * fz, uz = sx * fy - sy * fx;
  // Column-major.
  *m = {sx, ux, -fx, 0, sy, uy, -fy, 0, sz, uz, -fz, 0, 0, 0, 0, 1};
  (*m)[12] = -(sx * eye.x + sy * eye.y + sz * eye.z);
  (*m)[13] = -(ux * eye.x + uy * eye.y + uz * eye.z);
  (*m)[14] = fx * eye.x + fy * eye.y + fz * eye.z;
}

void Perspective(double fovyDeg, double aspect, double zNear, double zFar, std::array<double, 16>* m) {
  // Dividing by 360 halves the angle and converts it to radians in one step: 90 degrees gives
  // tan(45) = 1 and f = 1. With near 1 and far 3, depths -1 and -3 then map to -1 and 1.
  double f = 1.0 / std::tan(fovyDeg * 3.14159265358979323846 / 360.0);
  *m = {};
  (*m)[0] = f / aspect;
  (*m)[5] = f;
  (*m)[10] = (zFar + zNear) / (zNear - zFar);
  (*m)[11] = -1;
  (*m)[14] = 2 * zFar * zNear / (zNear - zFar);
}

}  // namespace

// Makes no GL calls, so the matrices can be had without applying the camera.
void CameraOpenGL::ComputeMatrices(std::array<double, 16>* view, std::array<double, 16>* projection) const {
  Matrix world = frame_->GetWorldMatrix();
  Vector3 eye = world.GetTranslation();
  Vector3 target = eye + world.GetRow(2).Normalized();
  Vector3 up = world.GetRow(1);
  // Negating z turns the engine's forward +z into GL's -z: a camera at (1, 2, 3) facing +z becomes
  // an eye at (1, 2, -3) looking at (1, 2, -4). Eye, target and up must all be flipped together.
  LookAt({eye.x, eye.y, -eye.z}, {target.x, target.y, -target.z}, {up.x, up.y, -up.z}, view);
  Perspective(fieldOfView_ * kRadToDegGl, aspect_, near_, far_, projection);
}

// Replaces both matrices outright, so it must run before lights are placed and objects drawn. It
// ends in modelview mode, which later push and pop calls count on.
void CameraOpenGL::Apply() {
  std::array<double, 16> view, projection;
  ComputeMatrices(&view, &projection);
  glFrontFace(GL_CCW);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixd(projection.data());
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixd(view.data());
  for (int i = 0; i < 16; ++i) {
    // Keeps float copies, in GL's column-major order, of what was just loaded.
    viewMatrix_[static_cast<std::size_t>(i)] = static_cast<float>(view[static_cast<std::size_t>(i)]);
    projectionMatrix_[static_cast<std::size_t>(i)] =
        static_cast<float>(projection[static_cast<std::size_t>(i)]);
  }
  applied_ = true;
}
