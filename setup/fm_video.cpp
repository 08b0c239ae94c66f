/*
 * Plays a video file in a modal dialog, with frames drawn on a panel and sound pushed to an audio
 * sink. Showing the dialog opens the decoder and reads one frame ahead; Tick then shows what is
 * due, feeds the sound and sets a single-shot timer for the next frame. The frame read ahead, its
 * time stamp and the flag that it exists are kept together between ticks. Closing passes through
 * done(), which releases sound, timer and decoder before the dialog hides.
 */
#include "fm_video.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// A frame stamped further ahead than this is a broken timestamp, not a pause.
constexpr double kMaxFrameWait = 1.0;
// In seconds, so 25 frames a second.
constexpr double kFallbackFrameStep = 0.04;

}  // namespace

void VideoPanel::SetFrame(QImage frame) {
  frame_ = std::move(frame);
  update();
}

void VideoPanel::Clear() {
  frame_ = QImage();
  update();
}

void VideoPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (frame_.isNull()) return;
  const QSize size = frame_.size().scaled(this->size(), Qt::KeepAspectRatio);
  const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, frame_);
}

TfmVideo::TfmVideo(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("fmVideo"));
  setWindowTitle(QStringLiteral("Intro video"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  panel_ = new VideoPanel(this);
  panel_->setObjectName(QStringLiteral("pnlVideo"));
  panel_->setMinimumSize(320, 240);
  layout->addWidget(panel_);
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &TfmVideo::Tick);
}

TfmVideo::~TfmVideo() = default;

void TfmVideo::Play() {
  setWindowState(windowState() | Qt::WindowMaximized);
  exec();
}

void TfmVideo::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example on restoring a minimised
  // window; reacting to them would restart the video.
  if (!event->spontaneous()) FormShow();
}

void TfmVideo::FormShow() {
  // Always from the start.
  decoder_.Close();
  panel_->Clear();
  framesShown_ = 0;
  ended_ = false;
  haveNext_ = decoder_.Open(fileName_) && decoder_.NextFrame(&next_, &nextAt_);
  if (!haveNext_) {
    decoder_.Close();
    ended_ = true;
    // Not from inside the show: the modal loop has not started yet.
    QTimer::singleShot(0, this, &TfmVideo::MediaPlayerNotify);
    return;
  }
  StartSound();
  clock_.start();
  nextAt_ = std::max(nextAt_, 0.0);
  Tick();
}

void TfmVideo::Tick() {
  // A timeout or call that arrives after the decoder was closed does nothing.
  if (!decoder_.IsOpen()) return;
  const double now = double(clock_.elapsed()) / 1000.0;
  // Frames are timed against the clock, not the timer, so a late tick runs through the overdue
  // ones and catches up.
  while (haveNext_ && nextAt_ <= now) {
    panel_->SetFrame(std::move(next_));
    ++framesShown_;
    const double shownAt = nextAt_;
    haveNext_ = decoder_.NextFrame(&next_, &nextAt_);
    // At now = 2.0 a next stamp of 5.0 lies beyond 3.0 and becomes 2.04; a stamp that runs
    // backwards is replaced likewise. The new time lies ahead of now, which ends the loop.
    if (haveNext_ && (nextAt_ < shownAt || nextAt_ > now + kMaxFrameWait)) nextAt_ = now + kFallbackFrameStep;
  }
  FeedSound();
  if (!haveNext_) {
    ended_ = true;
    MediaPlayerNotify();
    return;
  }
  timer_.start(std::max(1, int((nextAt_ - now) * 1000.0)));
}

void TfmVideo::MediaPlayerNotify() {
  // The queued call from FormShow may come after the user has closed the dialog, hence the
  // visibility test.
  if (ended_ && isVisible()) done(QDialog::Accepted);
}

void TfmVideo::done(int result) {
  FormClose();
  QDialog::done(result);
}

// Each early return leaves audioOut_ null, and the video then plays silently.
void TfmVideo::StartSound() {
  if (decoder_.AudioRate() <= 0) return;
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull()) return;
  QAudioFormat format;
  format.setSampleRate(decoder_.AudioRate());
  format.setChannelCount(VideoDecoder::kAudioChannels);
  format.setSampleFormat(QAudioFormat::Int16);
  if (!device.isFormatSupported(format)) return;
  sink_ = std::make_unique<QAudioSink>(device, format);
  audioOut_ = sink_->start();
  if (!audioOut_) sink_.reset();
}

void TfmVideo::FeedSound() {
  pendingAudio_ += decoder_.TakeAudio();
  if (!audioOut_) {
    // Without a sink the decoded sound is dropped, or it would pile up for the whole video.
    pendingAudio_.clear();
    return;
  }
  // The sink takes what fits now; the rest stays in pendingAudio_ for the next tick.
  const qint64 room = std::min<qint64>(sink_->bytesFree(), pendingAudio_.size());
  const qint64 written = room > 0 ? audioOut_->write(pendingAudio_.constData(), room) : 0;
  if (written > 0) pendingAudio_.remove(0, written);
}

void TfmVideo::StopSound() {
  if (sink_) sink_->stop();
  // The device belongs to the sink, so the pointer is cleared before the sink is destroyed.
  audioOut_ = nullptr;
  sink_.reset();
  pendingAudio_.clear();
}

void TfmVideo::FormClose() {
  StopSound();
  timer_.stop();
  decoder_.Close();
  haveNext_ = false;
  next_ = QImage();
}
