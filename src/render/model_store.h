// The engine owns the model dictionary but does not know its layout: the models
// library implements this interface and the game registers the factory before
// InitEngine. Without a factory, model loads return null.
#pragma once

#include <memory>
#include <string>

class Animation;
class Clump;
class Engine;

class ModelStore {
 public:
  virtual ~ModelStore() = default;
  virtual Clump* LoadModel(const std::string& name) = 0;
  virtual Animation* LoadAnimation(const std::string& name) = 0;
  virtual void ReleaseAnimation(Animation* animation) = 0;
  virtual void ReleaseClump(Clump* clump) = 0;
  virtual void UpdateModels() = 0;
  virtual void UpdateModels(float value) = 0;
  virtual void Clear() = 0;
};

using ModelStoreFactory = std::unique_ptr<ModelStore> (*)(Engine& engine);
void SetModelStoreFactory(ModelStoreFactory factory);
ModelStoreFactory GetModelStoreFactory();
