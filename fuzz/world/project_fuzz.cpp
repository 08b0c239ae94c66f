// The project file from arbitrary bytes.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "world/project.h"

// Loads a project, then encodes an accepted one and loads it again, comparing only the title and
// whether it has pause texts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Project project;
  project.title = "before";
  if (!project.LoadFromMemory(std::span<const std::uint8_t>(data, size))) {
    if (project.title != "before") std::abort();  // refused files change nothing
    return 0;
  }
  // Both menu colours must come out fully opaque, whatever the file holds.
  if (project.menuColour.a != 1.0f || project.menuHighlightColour.a != 1.0f) std::abort();
  Project again;
  if (!again.LoadFromMemory(project.Encode()) || again.title != project.title ||
      again.hasPauseTexts() != project.hasPauseTexts()) {
    std::abort();
  }
  return 0;
}
