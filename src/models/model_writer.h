// Writes model and animation documents in the form ModelReader and AnimationReader
// read; used by the importer and by tests. Names are written quoted and must begin with
// a letter (FBS reads anything else as a number).
#pragma once

#include <string>
#include <vector>

#include "models/animation_reader.h"
#include "models/model_reader.h"

struct ModelDocument {
  int version = 1;
  std::vector<ModelReader::SubMesh> subMeshes;  // faceCount / vertexCount as listed
  std::vector<ModelReader::MaterialRecord> materials;
  bool hasCrop = false;                        // write ".Crop" for every material
  std::vector<ModelReader::BoneRecord> bones;  // empty: no ".Skeleton"
};

struct AnimationDocument {
  int version = 1;
  std::string name;
  int length = 0;  // frames
  int frameRate = 30;
  std::vector<AnimationReader::BasePose> bones;
  // Translations as the runtime sees them; the writer exchanges y and z as the
  // reader expects.
  std::vector<AnimationReader::Track> tracks;
};

std::string WriteModelDocument(const ModelDocument& model);
std::string WriteAnimationDocument(const AnimationDocument& animation);
// A real as FBS reads it back: never in a form with '+' or a leading '.'.
std::string FbsReal(double value);
