// The settings dialog: edits the main window's settings in place and writes
// "Game.cfg" on "Ok". "Cancel" writes nothing; the main window then reloads the file.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QSlider;
class TfmMain;

class TfmSettings : public QDialog {
  Q_OBJECT
 public:
  explicit TfmSettings(TfmMain& main);

  void FormShow();
  void OkClick();
  void CancelClick();
  void ResetClick();  // "Reset to deafults"
  void cmbProjectChange();
  void SyncControls();
  void SyncLanguage();

  // The track bar: position 0 holds 0.25 and each step adds 0.25, up to 2.0 at 7.
  static int TextSpeedToPosition(double textSpeed);
  static double PositionToTextSpeed(int position);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TfmMain& main_;
  QCheckBox* chkFullScreen_ = nullptr;
  QComboBox* cmbDriver_ = nullptr;
  QComboBox* cmbDepth_ = nullptr;
  QComboBox* cmbMultisampling_ = nullptr;
  QComboBox* cmbModelsQuality_ = nullptr;
  QComboBox* cmbTexturesQuality_ = nullptr;
  QComboBox* cmbProject_ = nullptr;
  QComboBox* cmbLanguage_ = nullptr;
  QSlider* tbTextSpeed_ = nullptr;
  bool syncing_ = false;
};
