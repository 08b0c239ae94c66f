/*
 * Feeds files or memory to FFmpeg and turns decoded audio frames into 16-bit stereo. A ByteSource
 * is wrapped in an I/O context whose callbacks read and seek it; Demuxer::Open picks a demuxer
 * from the bytes, opens the container on that context and keeps all three together, since each
 * relies on the one before. A LibraryErrors object catches the first error FFmpeg logs on its
 * thread, so that a failure can be reported in the library's words. StereoConverter works on
 * single frames and appends to the caller's samples.
 */
#include "audio/media_input.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/vfs.h"

namespace media {

namespace {

constexpr int kIoBufferBytes = 32 * 1024;

// Owns the file from construction on and closes it the way it was opened: through the Vfs if there
// is one, otherwise with fclose.
class FileSource : public ByteSource {
 public:
  FileSource(std::FILE* file, std::int64_t size, Vfs* vfs) : file_(file), size_(size), vfs_(vfs) {}
  ~FileSource() override {
    if (vfs_) {
      vfs_->Close(file_);
    } else {
      std::fclose(file_);
    }
  }
  std::size_t Read(std::uint8_t* buffer, std::size_t size) override {
    const std::size_t got = std::fread(buffer, 1, size, file_);
    position_ += static_cast<std::int64_t>(got);
    return got;
  }
  bool SeekTo(std::int64_t position) override {
    // A position equal to the size is allowed, as that is the end of the file. A refused seek
    // leaves position_ unchanged.
    if (position < 0 || position > size_ || std::fseek(file_, static_cast<long>(position), SEEK_SET) != 0)
      return false;
    position_ = position;
    return true;
  }
  std::int64_t Position() const override { return position_; }
  std::int64_t Size() const override { return size_; }

 private:
  std::FILE* file_;
  std::int64_t size_;
  Vfs* vfs_;
  std::int64_t position_ = 0;
};

class MemorySource : public ByteSource {
 public:
  // Borrows the bytes, so their owner must keep them alive as long as the source.
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::size_t Read(std::uint8_t* buffer, std::size_t size) override {
    // position_ never passes the size, so the subtraction cannot wrap. With 10 bytes and position_
    // at 8, a request for 4 gives 2 and the next one gives 0.
    const std::size_t n = std::min(size, bytes_.size() - position_);
    if (n > 0) std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
  }
  bool SeekTo(std::int64_t position) override {
    if (position < 0 || static_cast<std::uint64_t>(position) > bytes_.size()) return false;
    position_ = static_cast<std::size_t>(position);
    return true;
  }
  std::int64_t Position() const override { return static_cast<std::int64_t>(position_); }
  std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

int ReadPacket(void* opaque, std::uint8_t* buffer, int size) {
  auto* source = static_cast<ByteSource*>(opaque);
  if (size <= 0) return 0;
  const std::size_t got = source->Read(buffer, static_cast<std::size_t>(size));
  // FFmpeg expects the end of the data as AVERROR_EOF, not as a count of 0.
  return got == 0 ? AVERROR_EOF : static_cast<int>(got);
}

std::int64_t SeekSource(void* opaque, std::int64_t offset, int whence) {
  auto* source = static_cast<ByteSource*>(opaque);
  // FFmpeg asks for the size through the seek callback too; this must not move the source.
  if (whence & AVSEEK_SIZE) return source->Size();
  whence &= ~AVSEEK_FORCE;
  std::int64_t base = 0;
  if (whence == SEEK_CUR) {
    base = source->Position();
  } else if (whence == SEEK_END) {
    base = source->Size();
  } else if (whence != SEEK_SET) {
    return AVERROR(EINVAL);
  }
  // Only a positive offset can overflow, since base is not negative. A target below 0 is left to
  // SeekTo, which refuses it. With a size of 100, SEEK_END and -20 lead to 80.
  if (offset > 0 && base > INT64_MAX - offset) return AVERROR(EINVAL);
  const std::int64_t target = base + offset;
  return source->SeekTo(target) ? target : AVERROR(EINVAL);
}

// A result of 1 makes FFmpeg abandon a blocking operation; without a flag it is never interrupted.
int Interrupted(void* opaque) {
  const auto* cancel = static_cast<const std::atomic<bool>*>(opaque);
  return cancel && cancel->load(std::memory_order_relaxed) ? 1 : 0;
}

// Some formats, such as playlists, name further files to open. Refusing keeps the demuxer to the
// one source it was given.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
  return AVERROR(EPERM);
}

// FFmpeg has one log callback for the whole process, so a pointer per thread keeps the errors of
// parallel loads apart. Null while no LibraryErrors is alive on the thread.
thread_local std::string* tLibraryError = nullptr;

void KeepLibraryError(void* context, int level, const char* format, va_list args) {
  // Keeps the first error only. More severe levels have lower numbers in FFmpeg, hence the <=.
  if (tLibraryError && tLibraryError->empty() && level <= AV_LOG_ERROR) {
    // Formatting uses up an argument list, and the default callback below still needs args.
    va_list copy;
    va_copy(copy, args);
    char text[256];
    std::vsnprintf(text, sizeof text, format, copy);
    va_end(copy);
    std::string said(text);
    // Trimmed so that the text can be put inside a longer message.
    while (!said.empty() && (said.back() == '\n' || said.back() == ' ' || said.back() == '.'))
      said.pop_back();
    *tLibraryError = said;
  }
  av_log_default_callback(context, level, format, args);
}

}  // namespace

// Keep at most one alive per thread: the destructor sets the pointer to null and does not restore
// an earlier one.
LibraryErrors::LibraryErrors() {
  static std::once_flag installed;
  std::call_once(installed, [] { av_log_set_callback(&KeepLibraryError); });
  tLibraryError = &said_;
}

LibraryErrors::~LibraryErrors() {
  tLibraryError = nullptr;
}

std::string LibraryErrors::Reason(int code) const {
  return said_.empty() ? ErrorText(code) : said_;
}

std::string ErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

std::unique_ptr<ByteSource> OpenFileSource(const std::string& name, Vfs* vfs) {
  // The Vfs chosen here is also given to FileSource, so that opening and closing match.
  if (!vfs) vfs = GetVfs();
  std::FILE* file = vfs ? vfs->Open(name, "rb") : std::fopen(name.c_str(), "rb");
  if (!file) return nullptr;
  std::int64_t size = -1;
  // The size is found by seeking to the end, so a file that cannot seek is refused.
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
    if (vfs) {
      vfs->Close(file);
    } else {
      std::fclose(file);
    }
    return nullptr;
  }
  return std::make_unique<FileSource>(file, size, vfs);
}

std::unique_ptr<ByteSource> OpenMemorySource(std::span<const std::uint8_t> bytes) {
  return std::make_unique<MemorySource>(bytes);
}

std::unique_ptr<Demuxer> Demuxer::Open(std::unique_ptr<ByteSource> source, const std::atomic<bool>* cancel,
                                       std::string* reason) {
  std::string ignored;
  // Lets the code below write a reason without testing the pointer.
  if (!reason) reason = &ignored;
  if (!source) {
    *reason = "the file cannot be opened";
    return nullptr;
  }
  if (source->Size() == 0) {
    *reason = "the file is empty";
    return nullptr;
  }
  // A demuxer believes the sizes a header declares and allocates them before reading: a
  // 6 KB WAVE file whose tag list claimed 2 GB took 1.6 GB.
  av_max_alloc(kMaxLibraryBlockBytes);
  std::unique_ptr<Demuxer> demuxer(new Demuxer());
  demuxer->source_ = std::move(source);
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferBytes));
  if (buffer)
    demuxer->io_ = avio_alloc_context(buffer, kIoBufferBytes, 0, demuxer->source_.get(), &ReadPacket, nullptr,
                                      &SeekSource);
  if (!demuxer->io_) {
    // No I/O context took the buffer over, so the destructor would not free it. av_free accepts
    // null.
    av_free(buffer);
    *reason = "out of memory";
    return nullptr;
  }
  AVFormatContext* format = avformat_alloc_context();
  if (!format) {
    *reason = "out of memory";
    return nullptr;
  }
  format->pb = demuxer->io_;
  // Tells FFmpeg that the I/O context is the caller's; closing the format leaves it to the
  // destructor.
  format->flags |= AVFMT_FLAG_CUSTOM_IO;
  format->interrupt_callback.callback = &Interrupted;
  format->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(cancel);
  format->io_open = &RefuseNestedOpen;
  LibraryErrors errors;
  // No file name: the demuxer is chosen by the bytes, never by a name pattern.
  const AVInputFormat* chosen = nullptr;
  if (av_probe_input_buffer2(demuxer->io_, &chosen, "", nullptr, 0, 0) < 0 || !chosen) {
    *reason = "no demuxer reads it";
    // Until it is stored in format_ the context has no owner, so this exit must free it.
    avformat_free_context(format);
    return nullptr;
  }
  if (const int opened = avformat_open_input(&format, "", chosen, nullptr); opened < 0) {
    *reason =
        std::string(chosen->long_name ? chosen->long_name : chosen->name) + ": " + errors.Reason(opened);
    return nullptr;  // format was freed
  }
  demuxer->format_ = format;
  return demuxer;
}

Demuxer::~Demuxer() {
  // The format goes first because it still points at the I/O context. source_ is a member and so
  // outlives both.
  avformat_close_input(&format_);
  if (io_) {
    // FFmpeg may have replaced the buffer since Open, so the current one is freed through io_.
    // Freeing the context does not free its buffer.
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
}

StereoConverter::~StereoConverter() {
  swr_free(&resampler_);
}

// Appends the frame to samples; on false the vector holds what it held before.
bool StereoConverter::Convert(const AVFrame* frame, std::vector<std::int16_t>* samples) {
  const int channels = frame->ch_layout.nb_channels;
  // Frame values come from the media, so they are bounded before they decide how much is
  // allocated.
  if (channels <= 0 || frame->sample_rate <= 0 || frame->sample_rate > kMaxAudioRate ||
      frame->nb_samples <= 0 || frame->nb_samples > kMaxSamplesPerPacket || frame->format < 0)
    return false;
  // Kept from frame to frame, because a rate change holds samples back for the next call.
  // Rebuilding drops those.
  if (!resampler_ || format_ != frame->format || inRate_ != frame->sample_rate || channels_ != channels) {
    swr_free(&resampler_);
    AVChannelLayout in{};
    // Some streams give a channel count without an order; the usual layout for that count is
    // assumed, such as stereo for 2.
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
      av_channel_layout_default(&in, channels);
    } else if (av_channel_layout_copy(&in, &frame->ch_layout) < 0) {
      return false;
    }
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    const int made =
        swr_alloc_set_opts2(&resampler_, &stereo, AV_SAMPLE_FMT_S16, rate_, &in,
                            static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    if (made < 0 || swr_init(resampler_) < 0) {
      swr_free(&resampler_);
      return false;
    }
    // Stored only after success. After a failure resampler_ is null, so the next frame tries
    // again.
    format_ = frame->format;
    inRate_ = frame->sample_rate;
    channels_ = channels;
  }
  // An upper bound that includes samples held back earlier: with rate_ at 48000, 1024 samples at
  // 24000 need room for at least 2048.
  const int room = swr_get_out_samples(resampler_, frame->nb_samples);
  if (room <= 0 || room > kMaxSamplesPerPacket) return false;
  const std::size_t old = samples->size();
  samples->resize(old + static_cast<std::size_t>(room) * kStereo);
  auto* out = reinterpret_cast<std::uint8_t*>(samples->data() + old);
  const int got = swr_convert(resampler_, &out, room, const_cast<const std::uint8_t**>(frame->extended_data),
                              frame->nb_samples);
  // Cuts the unused room off again: with room for 2080 and 2048 written, the last 32 sample pairs
  // go. An error counts as 0, which restores the old size.
  samples->resize(old + static_cast<std::size_t>(std::max(got, 0)) * kStereo);
  return got >= 0;
}

}  // namespace media
