#include "render/d3d9/device/tile_queue.h"

#include <algorithm>
#include <optional>

namespace d3d9 {

TileQueue::TileQueue(int threads) : bins_(static_cast<std::size_t>(kGridWidth) * kGridWidth) {
  // One worker would only hand the work over and wait: the caller does it itself.
  if (threads < 2) return;
  for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { WorkerLoop(); });
}

TileQueue::~TileQueue() {
  Finish();
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void TileQueue::BeginDraw(const PixelSettings& settings, Surface* colour, Surface* depth, ClipRect clip,
                          Cull cull) {
  // The same cut to the surfaces the rasteriser makes, so binning skips what it would.
  for (const Surface* s : {static_cast<const Surface*>(colour), static_cast<const Surface*>(depth)}) {
    if (!s) continue;
    clip.x1 = std::min(clip.x1, s->width());
    clip.y1 = std::min(clip.y1, s->height());
  }
  clip.x0 = std::max(clip.x0, 0);
  clip.y0 = std::max(clip.y0, 0);
  next_ = {settings, colour, depth, clip, cull};
  nextStored_ = false;
}

bool TileQueue::Conflicts(const PixelSettings& settings, const Surface* colour, const Surface* depth) const {
  // A draw that samples what a queued draw renders (or renders what one samples) would
  // read across tiles in an order the tiles do not keep.
  auto in = [](const std::vector<const Surface*>& list, const Surface* s) {
    return s && std::find(list.begin(), list.end(), s) != list.end();
  };
  if (in(sampled_, colour) || in(sampled_, depth)) return true;
  for (const StageSettings& st : settings.stages) {
    if (!st.texture) continue;
    for (int i = 0; i < st.texture->levelCount(); ++i)
      if (in(targets_, &st.texture->Level(i))) return true;
  }
  return false;
}

void TileQueue::Mark(const Surface* s) {
  if (!s || s->queuedWork() == this) return;
  // Work another device queued on it comes first.
  if (QueuedWork* other = s->queuedWork()) other->Finish();
  s->SetQueuedWork(this);
  marked_.push_back(s);
}

bool TileQueue::StartDraw() {
  if (nextStored_) return true;
  if (next_.clip.x0 >= next_.clip.x1 || next_.clip.y0 >= next_.clip.y1) return false;
  if (!triangles_.empty() && Conflicts(next_.settings, next_.colour, next_.depth)) Finish();
  Mark(next_.colour);
  Mark(next_.depth);
  for (const Surface* s :
       {static_cast<const Surface*>(next_.colour), static_cast<const Surface*>(next_.depth)})
    if (s && std::find(targets_.begin(), targets_.end(), s) == targets_.end()) targets_.push_back(s);
  for (const StageSettings& st : next_.settings.stages) {
    if (!st.texture) continue;
    for (int i = 0; i < st.texture->levelCount(); ++i) {
      const Surface* level = &st.texture->Level(i);
      Mark(level);
      if (std::find(sampled_.begin(), sampled_.end(), level) == sampled_.end()) sampled_.push_back(level);
    }
  }
  draws_.push_back(next_);
  nextStored_ = true;
  return true;
}

void TileQueue::Triangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
  if (!nextStored_ && !StartDraw()) return;
  const Draw& d = draws_.back();
  ClipRect box;
  if (!TriangleBounds(a, b, c, d.cull, d.clip, &box)) return;
  const auto index = static_cast<std::uint32_t>(triangles_.size());
  triangles_.push_back({{a, b, c}, static_cast<std::uint32_t>(draws_.size() - 1)});
  Bin(index, box);
}

void TileQueue::Clear(Surface* colour, std::uint32_t argb, Surface* depth, std::uint32_t depthKeep,
                      std::uint32_t depthValue, ClipRect clip) {
  BeginDraw(PixelSettings{}, colour, depth, clip, Cull::None);
  next_.clear = true;
  next_.argb = argb;
  next_.depthKeep = depthKeep;
  next_.depthValue = depthValue;
  if (StartDraw()) {
    const auto index = static_cast<std::uint32_t>(triangles_.size());
    triangles_.push_back({{}, static_cast<std::uint32_t>(draws_.size() - 1)});
    Bin(index, draws_.back().clip);
  }
  // Whatever follows describes its own draw first.
  next_.clear = false;
  nextStored_ = false;
}

void TileQueue::Bin(std::uint32_t index, const ClipRect& box) {
  for (int ty = box.y0 / kTileSize; ty <= (box.y1 - 1) / kTileSize; ++ty)
    for (int tx = box.x0 / kTileSize; tx <= (box.x1 - 1) / kTileSize; ++tx) {
      const auto tile = static_cast<std::uint32_t>(ty * kGridWidth + tx);
      std::vector<std::uint32_t>& bin = bins_[tile];
      if (bin.empty()) usedTiles_.push_back(tile);
      bin.push_back(index);
    }
}

void TileQueue::RunTile(std::size_t tile) {
  const int tx = static_cast<int>(tile % kGridWidth) * kTileSize,
            ty = static_cast<int>(tile / kGridWidth) * kTileSize;
  std::optional<Rasterizer> raster;
  std::uint32_t current = ~0u;
  for (std::uint32_t index : bins_[tile]) {
    const Queued& q = triangles_[index];
    const Draw& d = draws_[q.draw];
    const ClipRect clip{std::max(d.clip.x0, tx), std::max(d.clip.y0, ty), std::min(d.clip.x1, tx + kTileSize),
                        std::min(d.clip.y1, ty + kTileSize)};
    if (d.clear) {
      for (int y = clip.y0; y < clip.y1; ++y) {
        if (d.colour)
          std::fill(d.colour->RowInFlight(y) + clip.x0, d.colour->RowInFlight(y) + clip.x1, d.argb);
        if (!d.depth) continue;
        std::uint32_t* row = d.depth->RowInFlight(y);
        for (int x = clip.x0; x < clip.x1; ++x) row[x] = (row[x] & d.depthKeep) | d.depthValue;
      }
      current = ~0u;
      continue;
    }
    if (q.draw != current) {
      current = q.draw;
      raster.emplace(d.colour, d.depth, d.settings, clip);
    }
    raster->Triangle(q.v[0], q.v[1], q.v[2], d.cull);
  }
}

void TileQueue::RunJobs() {
  for (std::size_t i = nextJob_.fetch_add(1, std::memory_order_relaxed); i < jobCount_;
       i = nextJob_.fetch_add(1, std::memory_order_relaxed))
    job_(i);
}

void TileQueue::Run(std::size_t count, std::function<void(std::size_t)> job) {
  job_ = std::move(job);
  jobCount_ = count;
  nextJob_.store(0, std::memory_order_relaxed);
  if (workers_.empty() || count == 1) {
    RunJobs();
  } else {
    std::unique_lock lock(mutex_);
    running_ = static_cast<int>(workers_.size());
    ++generation_;
    wake_.notify_all();
    done_.wait(lock, [&] { return running_ == 0; });
  }
  job_ = nullptr;
  jobCount_ = 0;
}

void TileQueue::ForEach(int count, const std::function<void(int)>& job) {
  Finish();
  if (count > 0) Run(static_cast<std::size_t>(count), [&job](std::size_t i) { job(static_cast<int>(i)); });
}

void TileQueue::WorkerLoop() {
  std::uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
    }
    RunJobs();
    std::lock_guard lock(mutex_);
    if (--running_ == 0) done_.notify_one();
  }
}

void TileQueue::Finish() {
  if (finishing_) return;
  finishing_ = true;
  if (!usedTiles_.empty()) {
    // The busiest tiles first, so no worker is left with a long one at the end.
    std::sort(usedTiles_.begin(), usedTiles_.end(),
              [&](std::uint32_t a, std::uint32_t b) { return bins_[a].size() > bins_[b].size(); });
    Run(usedTiles_.size(), [this](std::size_t i) { RunTile(usedTiles_[i]); });
  }
  for (std::uint32_t tile : usedTiles_) bins_[tile].clear();
  usedTiles_.clear();
  triangles_.clear();
  draws_.clear();
  // Triangles of the draw under way that come after this start it again.
  nextStored_ = false;
  for (const Surface* s : marked_) s->SetQueuedWork(nullptr);
  marked_.clear();
  targets_.clear();
  sampled_.clear();
  finishing_ = false;
}

}  // namespace d3d9
