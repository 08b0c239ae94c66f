/*
 * Edits the launcher's settings in a modal dialog. Each showing copies the main window's settings
 * into the controls; "Ok" copies them back and has the main window write "Game.cfg". Most combo
 * boxes store their index directly, so the order of their items is part of the file's meaning. The
 * language list is different: it depends on the chosen project and on which text databases exist,
 * so it is rebuilt whenever the project changes. "Cancel" undoes nothing itself and relies on the
 * main window reading its files again after the dialog closes.
 */
#include "fm_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "fm_main.h"
#include "game_files.h"
#include "message_boxes.h"

namespace {

// Eight positions, 0 to 7, stand for the values 0.25 to 2.0 in steps of kTextSpeedStep.
constexpr int kTrackBarMax = 7;
constexpr double kTextSpeedStep = 0.25;

QComboBox* MakeCombo(const char* name, const QStringList& items, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(QLatin1String(name));
  combo->setEditable(false);
  combo->addItems(items);
  return combo;
}

// An index the list does not have (a hand-edited file) shows the default instead of
// an empty box that "Ok" would write back.
void SelectIndex(QComboBox* combo, int index, int fallback) {
  // With five multisampling entries, a stored 9 falls back to index 2, which is "4X".
  combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : fallback);
}

}  // namespace

TfmSettings::TfmSettings(TfmMain& main)
    : QDialog(&main, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), main_(main) {
  setObjectName(QStringLiteral("fmSettings"));
  setWindowTitle(QStringLiteral("Settings"));
  setModal(true);

  auto* layout = new QVBoxLayout(this);

  auto* video = new QGroupBox(QStringLiteral(" Video settings "), this);
  video->setObjectName(QStringLiteral("grpVideo"));
  auto* videoForm = new QFormLayout(video);
  const QStringList quality = {QStringLiteral("Low"), QStringLiteral("Medium"), QStringLiteral("High")};
  // The index is what gets saved, so "OpenGL" is 1. New entries belong at the end, or existing
  // files would select something else.
  cmbDriver_ = MakeCombo("cmbDriver", {QStringLiteral("DirectX"), QStringLiteral("OpenGL")}, video);
  cmbDepth_ = MakeCombo("cmbDepth", {QStringLiteral("16 bits"), QStringLiteral("32 bits")}, video);
  cmbMultisampling_ = MakeCombo("cmbMultisampling",
                                {QStringLiteral("None"), QStringLiteral("2X"), QStringLiteral("4X"),
                                 QStringLiteral("8X"), QStringLiteral("16X")},
                                video);
  cmbModelsQuality_ = MakeCombo("cmbModelsQuality", quality, video);
  cmbTexturesQuality_ = MakeCombo("cmbTexturesQuality", quality, video);
  videoForm->addRow(QStringLiteral("Graphics driver"), cmbDriver_);
  videoForm->addRow(QStringLiteral("Color depth"), cmbDepth_);
  videoForm->addRow(QStringLiteral("Multisampling"), cmbMultisampling_);
  videoForm->addRow(QStringLiteral("Models quality"), cmbModelsQuality_);
  videoForm->addRow(QStringLiteral("Textures quality"), cmbTexturesQuality_);
  chkFullScreen_ = new QCheckBox(QStringLiteral("Run in full screen mode"), video);
  chkFullScreen_->setObjectName(QStringLiteral("chkFullScreen"));
  videoForm->addRow(chkFullScreen_);
  layout->addWidget(video);

  auto* game = new QGroupBox(QStringLiteral("Game settings"), this);
  game->setObjectName(QStringLiteral("grpGame"));
  auto* gameForm = new QFormLayout(game);
  cmbProject_ = MakeCombo("cmbProject", {}, game);
  cmbLanguage_ = MakeCombo("cmbLanguage", {}, game);
  cmbProject_->setMinimumWidth(180);
  gameForm->addRow(QStringLiteral("Project"), cmbProject_);
  gameForm->addRow(QStringLiteral("Language"), cmbLanguage_);
  tbTextSpeed_ = new QSlider(Qt::Horizontal, game);
  tbTextSpeed_->setObjectName(QStringLiteral("tbTextSpeed"));
  tbTextSpeed_->setRange(0, kTrackBarMax);
  tbTextSpeed_->setPageStep(1);
  tbTextSpeed_->setTickInterval(1);
  tbTextSpeed_->setTickPosition(QSlider::TicksAbove);
  auto* speedRow = new QHBoxLayout;
  // The smallest value, 0.25, lies at the left end, so a larger number means slower text.
  speedRow->addWidget(new QLabel(QStringLiteral("Fast"), game));
  speedRow->addWidget(tbTextSpeed_, 1);
  speedRow->addWidget(new QLabel(QStringLiteral("Slow"), game));
  gameForm->addRow(QStringLiteral("Text speed"), speedRow);
  layout->addWidget(game);

  auto* buttons = new QHBoxLayout;
  auto makeButton = [this, buttons](const QString& caption, const char* name) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(QLatin1String(name));
    // Buttons in a QDialog are otherwise auto-default, and Enter could press one while the player
    // is still working in another control.
    button->setAutoDefault(false);
    buttons->addWidget(button);
    return button;
  };
  QPushButton* ok = makeButton(QStringLiteral("Ok"), "btnOk");
  QPushButton* reset = makeButton(QStringLiteral("Reset to deafults"), "btnReset");
  QPushButton* cancel = makeButton(QStringLiteral("Cancel"), "btnCancel");
  layout->addLayout(buttons);

  connect(ok, &QPushButton::clicked, this, &TfmSettings::OkClick);
  connect(cancel, &QPushButton::clicked, this, &TfmSettings::CancelClick);
  connect(reset, &QPushButton::clicked, this, &TfmSettings::ResetClick);
  // Clearing and refilling the project box changes its index too. The flag keeps those changes
  // from rebuilding the languages for a half-filled list; SyncControls does it once at the end.
  connect(cmbProject_, &QComboBox::currentIndexChanged, this, [this] {
    if (!syncing_) cmbProjectChange();
  });
}

void TfmSettings::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Restoring a minimised dialog also sends a show event; synchronising then would throw away
  // choices not yet confirmed.
  if (!event->spontaneous()) FormShow();
}

void TfmSettings::FormShow() {
  SyncControls();
}

int TfmSettings::TextSpeedToPosition(double textSpeed) {
  // Takes the first position whose value is not below the given one, so values in between round
  // up: 0.6 goes to position 2, which is 0.75. Anything above 1.75 ends at the last position.
  for (int position = 0; position < kTrackBarMax; ++position)
    if (textSpeed <= PositionToTextSpeed(position)) return position;
  return kTrackBarMax;
}

double TfmSettings::PositionToTextSpeed(int position) {
  return kTextSpeedStep * (std::clamp(position, 0, kTrackBarMax) + 1);
}

void TfmSettings::SyncControls() {
  const SetupSettings& s = main_.settings();
  syncing_ = true;
  chkFullScreen_->setChecked(s.fullscreen == 1);
  SelectIndex(cmbDriver_, s.driver, 0);
  SelectIndex(cmbMultisampling_, s.multisample, 2);
  SelectIndex(cmbDepth_, s.depth, 1);
  SelectIndex(cmbModelsQuality_, s.modelQuality, 1);
  SelectIndex(cmbTexturesQuality_, s.texQuality, 1);
  tbTextSpeed_->setValue(TextSpeedToPosition(s.textSpeedValue));
  cmbProject_->clear();
  for (int i = 0; i < main_.ProjectCount(); ++i) {
    const std::string title = main_.GetProjectTitle(i);
    // A project that could not be read adds a row with an empty title. Skipping it would shift the
    // rows after it away from the main window's project indexes.
    cmbProject_->addItem(QString::fromLatin1(title.data(), qsizetype(title.size())));
  }
  // Adding the first item to an empty box selects it, so an unlisted project must be set to -1
  // explicitly. "Ok" then stores -1, and the path already in "Game.cfg" is kept.
  cmbProject_->setCurrentIndex(
      s.projectChoice >= 0 && s.projectChoice < cmbProject_->count() ? s.projectChoice : -1);
  syncing_ = false;
  SyncLanguage();
}

void TfmSettings::SyncLanguage() {
  cmbLanguage_->clear();
  // Empty when no project is selected or its file could not be read; no database is then looked
  // for.
  std::string base = main_.GetProjectFli(cmbProject_->currentIndex());
  QStringList candidates;
  // The length is unsigned, so taking four from a shorter name would wrap round to a huge size.
  if (base.size() >= 4) {
    base.resize(base.size() - 4);  // the ".fli"
    for (int id = 1; id < main_.LanguageCount(); ++id) {
      // A base of "Texts" with Spanish gives "Texts_SP.fli". A language is offered only if its
      // file exists; 0 needs no test, as "Development" is added below in any case.
      const std::string file = base + main_.GetLanguageSuffix(id).toStdString() + ".fli";
      if (GameFileExists(file)) candidates << main_.GetLanguageName(id);
    }
  }
  // With no project to look at, which databases exist is unknown: the language
  // "Game.cfg" holds stays on offer rather than being lost on "Ok".
  const int language = main_.settings().language;
  if (cmbProject_->currentIndex() < 0 && language > 0 && language < main_.LanguageCount())
    candidates << main_.GetLanguageName(language);
  cmbLanguage_->addItem(main_.GetLanguageName(0));
  // Stays selected when the stored language is not on offer for this project. The loop below looks
  // for the stored language, not one picked earlier in this dialog.
  cmbLanguage_->setCurrentIndex(0);
  cmbLanguage_->addItems(candidates);
  const QString current = main_.GetLanguageName(main_.settings().language);
  for (int i = 0; i < cmbLanguage_->count(); ++i)
    if (cmbLanguage_->itemText(i).compare(current, Qt::CaseInsensitive) == 0)
      cmbLanguage_->setCurrentIndex(i);
}

void TfmSettings::cmbProjectChange() {
  SyncLanguage();
}

void TfmSettings::OkClick() {
  SetupSettings& s = main_.settings();
  s.fullscreen = chkFullScreen_->isChecked() ? 1 : 0;
  s.driver = cmbDriver_->currentIndex();
  s.multisample = cmbMultisampling_->currentIndex();
  s.depth = cmbDepth_->currentIndex();
  s.modelQuality = cmbModelsQuality_->currentIndex();
  s.texQuality = cmbTexturesQuality_->currentIndex();
  // Saves the value of the slider position, so a 0.6 from a hand-edited file becomes 0.75 on "Ok"
  // even if the slider was not touched.
  s.textSpeedValue = PositionToTextSpeed(tbTextSpeed_->value());
  s.projectChoice = cmbProject_->currentIndex();
  // Looked up by name because the list leaves out languages without a database: with only
  // "Development" and "Spanish" shown, Spanish is row 1 here but number 2 in the file.
  s.language = main_.FindLanguageIndex(cmbLanguage_->currentText());
  QString reason;
  // The main window's settings are already changed at this point. If writing fails and the player
  // then cancels, SettingsClick reads the files again and drops the changes.
  if (!main_.GenerateGameConfigFile(&reason)) {
    // The dialog stays, so the choices are not lost with the file.
    ShowErrorBox(this, GameConfigWriteError(reason, main_.ConfigFolder()));
    return;
  }
  accept();
}

void TfmSettings::CancelClick() {
  reject();
}

void TfmSettings::ResetClick() {
  if (!AskWarningYesNo(this, QStringLiteral("Reset settings to their default values?"))) return;
  // Changes the settings in memory only. "Ok" writes them; "Cancel" brings the file's values back
  // through the main window's next reading.
  main_.settings().ResetToDefaults();
  SyncControls();
}
