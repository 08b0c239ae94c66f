// Triangles kept per screen tile until something needs their pixels, then rasterised
// tile by tile on worker threads. Each tile replays its triangles in the order they
// were queued and no two tiles share a pixel, so the result is the same bytes whatever
// the number of threads. One thread (the device's) queues and finishes; the workers
// only ever run inside Finish.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "render/d3d9/device/rasterizer.h"
#include "render/d3d9/device/surface.h"

namespace d3d9 {

class TileQueue final : public QueuedWork {
 public:
  // threads 0 or 1: tiles are rasterised on the thread that finishes the queue.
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
  bool empty() const { return triangles_.empty(); }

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

  bool StartDraw();
  void Mark(const Surface* s);
  bool Conflicts(const PixelSettings& settings, const Surface* colour, const Surface* depth) const;
  void RunTile(std::size_t tile);
  void WorkerLoop();
  void RunJobs();
  void Run(std::size_t count, std::function<void(std::size_t)> job);
  void Bin(std::uint32_t index, const ClipRect& box);

  // The draw BeginDraw described, not yet stored (empty draws store nothing).
  Draw next_{};
  bool nextStored_ = true;

  std::vector<Draw> draws_;
  std::vector<Queued> triangles_;
  static constexpr int kGridWidth = (kMaxSurfaceSize + kTileSize - 1) / kTileSize;
  std::vector<std::vector<std::uint32_t>> bins_;  // kGridWidth x kGridWidth, triangle indices
  std::vector<std::uint32_t> usedTiles_;
  std::vector<const Surface*> marked_, targets_, sampled_;
  bool finishing_ = false;

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::uint64_t generation_ = 0;
  int running_ = 0;
  bool stop_ = false;
  std::atomic<std::size_t> nextJob_{0};
  std::size_t jobCount_ = 0;
  std::function<void(std::size_t)> job_;
};

}  // namespace d3d9
