/*
 * Draws a mesh from client arrays that point straight into CPU vertex memory. Draw picks the
 * vertices for the pose, sets the frame's transform and then issues one indexed draw per material
 * range. DrawPositionsOnly sends the whole index list at once, with no transform or material of
 * its own, so the caller sets those first.
 */
#include "render/opengl/mesh_opengl.h"

#include <GL/gl.h>

#include "render/engine.h"
#include "render/material.h"

void MeshOpenGL::Draw(Frame* frame, const SkinPose* pose, const Colour* tint) {
  if (vertices().empty() || indices().empty()) return;
  Engine* engine = engine_;
  const MeshVertex* source = PosedVertices(pose);
  // A colour array left enabled by an earlier draw would feed GL colours from a stale pointer.
  glDisableClientState(GL_COLOR_ARRAY);
  glPushMatrix();
  if (engine) engine->SetWorldTransform(frame);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, sizeof(MeshVertex), source->position);
  glEnableClientState(GL_NORMAL_ARRAY);
  glNormalPointer(GL_FLOAT, sizeof(MeshVertex), source->normal);
  for (const MaterialRange& range : GetMaterialRanges()) {
    Material* material = range.material;
    if (engine) engine->ApplyMaterial(material);
    // Has to follow ApplyMaterial, which could otherwise replace the tinted colour. An alpha of
    // 0.8 under a tint of 0.5 gives 0.4.
    if (tint) {
      // The fade of a model: the material's diffuse colour scaled by the tint.
      const Colour d = material ? material->GetDiffuse() : Colour{1, 1, 1, 1};
      const GLfloat diffuse[4] = {d.r * tint->r, d.g * tint->g, d.b * tint->b, d.a * tint->a};
      glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
      glColor4fv(diffuse);
    }
    const bool textured = material && material->GetTexture();
    if (textured) {
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glTexCoordPointer(2, GL_FLOAT, sizeof(MeshVertex), source->tex0);
    }
    // firstIndex counts indices, not bytes: 6 starts 24 bytes into the array.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(range.indexCount), GL_UNSIGNED_INT,
                   indices().data() + range.firstIndex);
    if (textured) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glPopMatrix();
}

void MeshOpenGL::DrawPositionsOnly() {
  if (vertices().empty() || indices().empty()) return;
  const MeshVertex* source = skinnedVertices().empty() ? vertices().data() : skinnedVertices().data();
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, sizeof(MeshVertex), source->position);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices().size()), GL_UNSIGNED_INT, indices().data());
  glDisableClientState(GL_VERTEX_ARRAY);
}
