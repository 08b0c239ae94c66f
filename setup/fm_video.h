// The intro video dialog: shown maximised, plays "./Videos/Vennacre0001.mpg" from the
// start and closes by itself at the end. A missing or undecodable file closes it at
// once; closing it stops the video. The sound goes to the default output device when
// there is one.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "video_decoder.h"

// The panel the frames are drawn on, scaled to fit with their aspect kept.
class QAudioSink;
class QIODevice;

class VideoPanel : public QWidget {
 public:
  using QWidget::QWidget;
  void SetFrame(QImage frame);
  void Clear();
  const QImage& frame() const { return frame_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage frame_;
};

class TfmVideo : public QDialog {
  Q_OBJECT
 public:
  explicit TfmVideo(QWidget* parent = nullptr);
  ~TfmVideo() override;

  // Shows the dialog maximised and modal; returns when it closes.
  void Play();

  void FormShow();
  void FormClose();
  void MediaPlayerNotify();

  bool IsPlaying() const { return decoder_.IsOpen(); }
  // False without a sound device or when the file has no sound.
  bool HasSound() const { return audioOut_ != nullptr; }
  int FramesShown() const { return framesShown_; }
  VideoPanel* panel() const { return panel_; }

  // Tests point the dialog elsewhere; the game folder always uses the default.
  void SetFileName(const QString& fileName) { fileName_ = fileName; }
  static constexpr const char* kVideoFile = "./Videos/Vennacre0001.mpg";

 public slots:
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Tick();
  void StartSound();
  void FeedSound();
  void StopSound();

  QString fileName_ = QString::fromLatin1(kVideoFile);
  VideoPanel* panel_ = nullptr;
  VideoDecoder decoder_;
  QTimer timer_;
  QElapsedTimer clock_;
  QImage next_;
  double nextAt_ = 0.0;
  bool haveNext_ = false;
  bool ended_ = false;
  int framesShown_ = 0;
  std::unique_ptr<QAudioSink> sink_;
  QIODevice* audioOut_ = nullptr;
  QByteArray pendingAudio_;
};
