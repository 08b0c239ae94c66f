// What a scene file holds that the game cannot use well: cells that cannot be walked,
// points that are not where a number puts them. Each is one readable line.
#pragma once

#include <string>
#include <vector>

#include "world/scene_data.h"

// Linear in the points and corners of the scene.
std::vector<std::string> SceneWarnings(const SceneData& scene);
