// Triangles kept per screen tile and rasterised tile by tile on worker threads. The
// queue goes to the workers in batches: once a batch holds enough work it is handed
// over while the caller goes on queuing into the next, and Finish waits for them all.
// Each tile replays its triangles in the order they were queued, a batch starts only
// when the one before is done, and no two tiles share a pixel, so the result is the
// same bytes whatever the number of threads. One thread (the device's) queues and
// finishes.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "render/d3d9/device/rasterizer.h"
#include "render/d3d9/device/surface.h"

namespace d3d9 {

class TileQueue final : public QueuedWork {
 public:
  // threads 0: each batch is rasterised on the calling thread when handed over.
  explicit TileQueue(int threads);
  ~TileQueue();
  TileQueue(const TileQueue&) = delete;
  TileQueue& operator=(const TileQueue&) = delete;

  int threads() const { return static_cast<int>(workers_.size()); }

  // The settings, surfaces and clip rectangle of the triangles queued until the next
  // BeginDraw. The settings are copied; the surfaces and textures must live until the
  // queue finishes (destroying one finishes it).
  void BeginDraw(const PixelSettings& settings, Surface* colour, Surface* depth, ClipRect clip, Cull cull);
  void Triangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c);
  // After what is queued: the clip rectangle of colour (if any) becomes argb and each
  // pixel of depth (if any) becomes (pixel & depthKeep) | depthValue.
  void Clear(Surface* colour, std::uint32_t argb, Surface* depth, std::uint32_t depthKeep,
             std::uint32_t depthValue, ClipRect clip);

  // job(0) .. job(count - 1) spread over the workers (in any order), back when all are done.
  void ForEach(int count, const std::function<void(int)>& job);

  // Rasterises everything queued and forgets it.
  void Finish() override;

  static constexpr int kTileSize = 64;

 private:
  struct Draw {
    PixelSettings settings;
    Surface* colour;
    Surface* depth;
    ClipRect clip;
    Cull cull;
    bool clear = false;
    std::uint32_t argb = 0, depthKeep = 0, depthValue = 0;
  };
  struct Queued {
    ScreenVertex v[3];
    std::uint32_t draw;
  };
  static constexpr int kGridWidth = (kMaxSurfaceSize + kTileSize - 1) / kTileSize;
  // Work for the workers: the tiles of queued draws, or a job over indices.
  struct Batch {
    std::vector<Draw> draws;
    std::vector<Queued> triangles;
    std::vector<std::vector<std::uint32_t>> bins;  // kGridWidth x kGridWidth, triangle indices
    std::vector<std::uint32_t> usedTiles;
    std::size_t binned = 0;  // work, as the batch size counts it
    const std::function<void(int)>* job = nullptr;
    std::size_t count = 0, next = 0, done = 0;  // items; claimed and finished under mutex_
  };

  bool StartDraw();
  void Mark(const Surface* s);
  bool Conflicts(const PixelSettings& settings, const Surface* colour, const Surface* depth) const;
  void Bin(std::uint32_t index, const ClipRect& box);
  void RunTile(const Batch& b, std::size_t tile);
  void RunItem(Batch& b, std::size_t i);
  void WorkerLoop();
  void Submit(Batch* b);
  void HandOver();
  void Retire(Batch* b);

  // The draw BeginDraw described, not yet stored (empty draws store nothing).
  Draw next_{};
  bool nextStored_ = true;

  std::vector<std::unique_ptr<Batch>> batches_;
  Batch* open_ = nullptr;  // being filled by the caller
  std::vector<const Surface*> marked_, targets_, sampled_;
  bool finishing_ = false;

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::deque<Batch*> inFlight_;  // front first; guarded by mutex_
  std::vector<Batch*> free_;     // guarded by mutex_
  bool stop_ = false;
};

}  // namespace d3d9
