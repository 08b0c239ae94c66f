// The reference-counted base of images, sprites, fonts, textures, meshes and vertex
// buffers. Created with a count of 1; finding a loaded resource adds 1; the engine's
// counted release subtracts 1 and destroys the resource when the count reaches 0.
#pragma once

class SharedResource {
 public:
  SharedResource() = default;
  virtual ~SharedResource() = default;
  SharedResource(const SharedResource&) = delete;
  SharedResource& operator=(const SharedResource&) = delete;

  int GetRefCount() const { return refCount_; }
  void AddRef() { ++refCount_; }
  // Returns the count left; the owner destroys the resource at 0.
  int DropRef() { return --refCount_; }

 private:
  int refCount_ = 1;
};
