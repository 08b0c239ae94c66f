// A picture of what the game knows about a camera's view: the baked background with the
// walkable cells, the path points, the image areas and the entity placements drawn over
// it and labelled, so that a game maker sees the floor without starting the game.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "world/scene_data.h"

struct PreviewPicture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // the background, drawn over in place
};

// Draws the scene's parts as camera (an index into scene.cameras) sees them: cells
// filled green (red when they cannot be walked), their edges, points as yellow squares
// with their names, image areas of this camera as cyan frames with their names, and each
// placement as a magenta cross with its entity's name.
void DrawScenePreview(const SceneData& scene, std::size_t camera, PreviewPicture* picture);
