#include "render/d3d9/device/tile_queue.h"

#include <algorithm>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Work after which a batch goes to the workers while the caller queues on: a bin entry
// counts one, and one more for every so many pixels of the tile its triangle's box
// covers, so that a few large triangles (a background) go at once.
constexpr std::size_t kBatchWork = 2048;
constexpr int kPixelsPerWork = 512;
// One being filled, the rest with the workers.
constexpr int kBatches = 3;

}  // namespace

namespace d3d9 {

TileQueue::TileQueue(int threads) {
  for (int i = 0; i < kBatches; ++i) {
    batches_.push_back(std::make_unique<Batch>());
    free_.push_back(batches_.back().get());
  }
  open_ = free_.back();
  free_.pop_back();
  // Without workers the caller rasterises; one worker already lets the caller queue the
  // next batch while it rasterises this one.
  if (threads < 1) return;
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
  if (!marked_.empty() && Conflicts(next_.settings, next_.colour, next_.depth)) Finish();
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
  open_->draws.push_back(next_);
  nextStored_ = true;
  return true;
}

void TileQueue::Triangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
  if (!nextStored_ && !StartDraw()) return;
  const Draw& d = open_->draws.back();
  ClipRect box;
  if (!TriangleBounds(a, b, c, d.cull, d.clip, &box)) return;
  const auto index = static_cast<std::uint32_t>(open_->triangles.size());
  open_->triangles.push_back({{a, b, c}, static_cast<std::uint32_t>(open_->draws.size() - 1)});
  Bin(index, box);
  if (open_->binned >= kBatchWork) HandOver();
}

void TileQueue::Clear(Surface* colour, std::uint32_t argb, Surface* depth, std::uint32_t depthKeep,
                      std::uint32_t depthValue, ClipRect clip) {
  BeginDraw(PixelSettings{}, colour, depth, clip, Cull::None);
  next_.clear = true;
  next_.argb = argb;
  next_.depthKeep = depthKeep;
  next_.depthValue = depthValue;
  if (StartDraw()) {
    const auto index = static_cast<std::uint32_t>(open_->triangles.size());
    open_->triangles.push_back({{}, static_cast<std::uint32_t>(open_->draws.size() - 1)});
    Bin(index, open_->draws.back().clip);
  }
  // Whatever follows describes its own draw first.
  next_.clear = false;
  nextStored_ = false;
}

void TileQueue::Bin(std::uint32_t index, const ClipRect& box) {
  Batch& b = *open_;
  for (int ty = box.y0 / kTileSize; ty <= (box.y1 - 1) / kTileSize; ++ty)
    for (int tx = box.x0 / kTileSize; tx <= (box.x1 - 1) / kTileSize; ++tx) {
      const auto tile = static_cast<std::uint32_t>(ty * kGridWidth + tx);
      if (tile >= b.bins.size()) b.bins.resize(tile + 1);
      std::vector<std::uint32_t>& bin = b.bins[tile];
      if (bin.empty()) b.usedTiles.push_back(tile);
      bin.push_back(index);
      const int x0 = tx * kTileSize, y0 = ty * kTileSize;
      const int covered = (std::min(box.x1, x0 + kTileSize) - std::max(box.x0, x0)) *
                          (std::min(box.y1, y0 + kTileSize) - std::max(box.y0, y0));
      b.binned += 1 + static_cast<std::size_t>(covered / kPixelsPerWork);
    }
}

void TileQueue::RunTile(const Batch& b, std::size_t tile) {
  const int tx = static_cast<int>(tile % kGridWidth) * kTileSize,
            ty = static_cast<int>(tile / kGridWidth) * kTileSize;
  std::optional<Rasterizer> raster;
  std::uint32_t current = ~0u;
  for (std::uint32_t index : b.bins[tile]) {
    const Queued& q = b.triangles[index];
    const Draw& d = b.draws[q.draw];
    const ClipRect clip{std::max(d.clip.x0, tx), std::max(d.clip.y0, ty), std::min(d.clip.x1, tx + kTileSize),
                        std::min(d.clip.y1, ty + kTileSize)};
    if (d.clear) {
      for (int y = clip.y0; y < clip.y1; ++y) {
        if (d.colour)
          std::fill(d.colour->RowInFlight(y) + clip.x0, d.colour->RowInFlight(y) + clip.x1, d.argb);
        if (!d.depth) continue;
        std::uint32_t* row = d.depth->RowInFlight(y);
        if (d.depthKeep == 0) {
          std::fill(row + clip.x0, row + clip.x1, d.depthValue);
          continue;
        }
        int x = clip.x0;
#if defined(__SSE2__)
        const __m128i keep = _mm_set1_epi32(static_cast<int>(d.depthKeep)),
                      value = _mm_set1_epi32(static_cast<int>(d.depthValue));
        for (; x + 4 <= clip.x1; x += 4) {
          auto* p = reinterpret_cast<__m128i*>(row + x);
          _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(p), keep), value));
        }
#endif
        for (; x < clip.x1; ++x) row[x] = (row[x] & d.depthKeep) | d.depthValue;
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

void TileQueue::RunItem(Batch& b, std::size_t i) {
  if (b.job)
    (*b.job)(static_cast<int>(i));
  else
    RunTile(b, b.usedTiles[i]);
}

void TileQueue::Retire(Batch* b) {
  for (std::uint32_t tile : b->usedTiles) b->bins[tile].clear();
  b->usedTiles.clear();
  b->triangles.clear();
  b->draws.clear();
  b->binned = 0;
  b->job = nullptr;
  b->count = b->next = b->done = 0;
  free_.push_back(b);
  done_.notify_all();
}

void TileQueue::Submit(Batch* b) {
  if (!b->job) {
    // The busiest tiles first, so no worker is left with a long one at the end; equal
    // ones keep their order, neighbours after each other.
    std::stable_sort(b->usedTiles.begin(), b->usedTiles.end(),
                     [&](std::uint32_t x, std::uint32_t y) { return b->bins[x].size() > b->bins[y].size(); });
    b->count = b->usedTiles.size();
  }
  if (workers_.empty() || b->count == 0) {
    for (std::size_t i = 0; i < b->count; ++i) RunItem(*b, i);
    std::lock_guard lock(mutex_);
    Retire(b);
    return;
  }
  std::lock_guard lock(mutex_);
  inFlight_.push_back(b);
  wake_.notify_all();
}

void TileQueue::HandOver() {
  Submit(open_);
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return !free_.empty(); });
  open_ = free_.back();
  free_.pop_back();
  // The draw under way is stored again in the new batch with its next triangle.
  nextStored_ = false;
}

void TileQueue::WorkerLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // A batch starts only once every item of the one before has finished.
    wake_.wait(lock, [&] {
      return stop_ || (!inFlight_.empty() && inFlight_.front()->next < inFlight_.front()->count);
    });
    if (stop_) return;
    Batch* b = inFlight_.front();
    const std::size_t item = b->next++;
    lock.unlock();
    RunItem(*b, item);
    lock.lock();
    if (++b->done == b->count) {
      inFlight_.pop_front();
      Retire(b);
      wake_.notify_all();
    }
  }
}

void TileQueue::ForEach(int count, const std::function<void(int)>& job) {
  Finish();
  if (count <= 0) return;
  open_->job = &job;
  open_->count = static_cast<std::size_t>(count);
  HandOver();
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return inFlight_.empty(); });
}

void TileQueue::Finish() {
  if (finishing_) return;
  finishing_ = true;
  if (!open_->usedTiles.empty()) HandOver();
  {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return inFlight_.empty(); });
  }
  // Triangles of the draw under way that come after this start it again.
  nextStored_ = false;
  for (const Surface* s : marked_) s->SetQueuedWork(nullptr);
  marked_.clear();
  targets_.clear();
  sampled_.clear();
  finishing_ = false;
}

}  // namespace d3d9
