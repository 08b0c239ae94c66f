/*
 * Picks the game's folder, then runs the launcher window on the files found there. Each activation
 * goes through FormActivate, which rebuilds the lists and settings_ from disk; the labels, the
 * buttons and the settings dialog then work on that one shared state. Paths, scenes, titles and
 * text databases are parallel lists joined by the project index. The state must have been read
 * before "Play game" compares it with readText_ to decide whether "Game.cfg" needs writing. All
 * file names are relative to the current directory, so EnterGameFolder has to run before the
 * window reads anything.
 */
#include "fm_main.h"

#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "artwork.h"
#include "fm_settings.h"
#include "fm_video.h"
#include "message_boxes.h"

#ifndef QM_SETUP_WEB_PAGE
#define QM_SETUP_WEB_PAGE ""
#endif

QString ProjectWebPage() {
  // Trimming makes an address of nothing but blanks count as none, which hides the link.
  return QStringLiteral(QM_SETUP_WEB_PAGE).trimmed();
}

#ifndef QM_GAME_FOLDER_FROM_PROGRAMS
// Taken relative to the folder of Setup's executable: from /usr/bin it leads to
// /usr/share/games/quenmoor. ConfigFolder uses the same path to recognise the shared installation.
#define QM_GAME_FOLDER_FROM_PROGRAMS "../share/games/quenmoor"
#endif

QString EnterGameFolder(const QString& programFolder) {
  // An explicit choice wins even when that folder holds no "Game.cfg". If it cannot be entered,
  // the process stays where it was, and the path returned says so.
  if (const QString chosen = qEnvironmentVariable("QM_GAME_FOLDER"); !chosen.isEmpty()) {
    QDir::setCurrent(chosen);
    return QDir::currentPath();
  }
  const QString config = QString::fromLatin1(TfmMain::kGameConfig);
  // The name is relative, so this looks in the current folder. A "Game.cfg" there ends the search,
  // whatever lies beside the executable.
  if (QFileInfo::exists(config) || programFolder.isEmpty()) return QDir::currentPath();
  for (const QString& folder :
       {programFolder, QDir(programFolder).filePath(QStringLiteral(QM_GAME_FOLDER_FROM_PROGRAMS))}) {
    // The program's own folder is tried before the installed game folder, and the first with a
    // "Game.cfg" wins. When neither has one the current folder stays.
    if (QFileInfo::exists(QDir(folder).filePath(config))) {
      QDir::setCurrent(folder);
      break;
    }
  }
  return QDir::currentPath();
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // The release must still be over the label, so the player can call off a click by dragging away
  // before letting go.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

namespace {

// The game's 8-bit texts are Latin-1; file names stay bytes and go to disk as such.
QString FromGame(const std::string& text) {
  // Latin-1 gives each byte exactly one character, so this conversion cannot fail, and passing the
  // length keeps text after a zero byte.
  return QString::fromLatin1(text.data(), qsizetype(text.size()));
}
QString Quoted(const std::string& text) {
  return QLatin1Char('"') + FromGame(text) + QLatin1Char('"');
}

// Messages about the game's files say where Setup looked: started from elsewhere, the
// player would otherwise search the game folder for a fault that is not there.
QString InThisFolder() {
  return QStringLiteral(" in the folder \"%1\"").arg(QDir::toNativeSeparators(QDir::currentPath()));
}
QString InFolder(const QString& folder) {
  // Empty stands for the game folder, the same meaning it has in the result of ConfigFolder.
  if (folder.isEmpty()) return InThisFolder();
  return QStringLiteral(" in the folder \"%1\"").arg(QDir::toNativeSeparators(QDir::cleanPath(folder)));
}
QString UnreadableFile(const char* name) {
  // Both values go in with one arg call, so a "%1" or "%2" that happens to be part of a folder
  // name is not replaced in turn.
  return QStringLiteral("Unable to read the file \"%1\"%2.").arg(QLatin1String(name), InThisFolder());
}

QPushButton* MakeButton(const QString& caption, const char* name, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QLatin1String(name));
  button->setFocusPolicy(Qt::ClickFocus);  // no tab stop
  button->setMinimumHeight(30);
  return button;
}

QLabel* MakeInfoLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  return label;
}

}  // namespace

// Builds the controls and both child forms but reads no game file; that waits for the first
// showEvent or activation. Until then settings_ holds only defaults.
TfmMain::TfmMain(QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("fmMain"));
  setWindowTitle(QStringLiteral("Quenmoor Setup"));
  setWindowIcon(DrawAppIcon());

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(6);

  auto* picturePanel = new QFrame(this);
  picturePanel->setObjectName(QStringLiteral("pnlPicture"));
  picturePanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  picturePanel->setLineWidth(1);
  auto* pictureLayout = new QVBoxLayout(picturePanel);
  pictureLayout->setContentsMargins(1, 1, 1, 1);
  auto* picture = new QLabel(picturePanel);
  picture->setObjectName(QStringLiteral("imgPicture"));
  picture->setScaledContents(true);
  picture->setPixmap(DrawBanner(QSize(400, 150)));
  picture->setFixedHeight(150);
  pictureLayout->addWidget(picture);
  layout->addWidget(picturePanel);

  auto makeBevelled = [this](const char* name, const QString& caption) {
    auto* label = new QLabel(caption, this);
    label->setObjectName(QLatin1String(name));
    label->setFrameStyle(QFrame::Panel | QFrame::Raised);
    label->setMargin(3);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
  };
  lblProject_ = makeBevelled("lblProject", QStringLiteral("Project:"));
  lblLang_ = makeBevelled("lblLang", QStringLiteral("Language:"));
  layout->addWidget(lblProject_);
  layout->addWidget(lblLang_);

  auto* infoPanel = new QFrame(this);
  infoPanel->setObjectName(QStringLiteral("pnlInfo"));
  infoPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* infoLayout = new QVBoxLayout(infoPanel);
  infoLayout->setSpacing(4);
  webLead_ = MakeInfoLabel(
      QStringLiteral("Get more information and learn how to become part of the project in"), infoPanel);
  infoLayout->addWidget(webLead_);
  webLink_ = new LinkLabel(infoPanel);
  webLink_->setObjectName(QStringLiteral("lblWebPage"));
  webLink_->setAlignment(Qt::AlignHCenter);
  webLink_->setCursor(Qt::PointingHandCursor);
  {
    QFont font = webLink_->font();
    font.setBold(true);
    font.setUnderline(true);
    webLink_->setFont(font);
    QPalette palette = webLink_->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 128));  // navy
    webLink_->setPalette(palette);
  }
  infoLayout->addWidget(webLink_);
  infoLayout->addWidget(MakeInfoLabel(
      QStringLiteral(
          "Please read carefully the document readme.pdf in the root directory of the application. "
          "It contains instructions for successfully run the game in your computer and a guide on "
          "how to play Quenmoor."),
      infoPanel));
  layout->addWidget(infoPanel);

  QPushButton* play = MakeButton(QStringLiteral("Play game"), "btnPlay", this);
  QPushButton* settings = MakeButton(QStringLiteral("Settings"), "btnSettings", this);
  QPushButton* video = MakeButton(QStringLiteral("Intro video"), "btnIntroVideo", this);
  QPushButton* exitButton = MakeButton(QStringLiteral("Exit"), "btnExit", this);
  for (QPushButton* button : {play, settings, video, exitButton}) layout->addWidget(button);
  connect(play, &QPushButton::clicked, this, &TfmMain::PlayGameClick);
  connect(settings, &QPushButton::clicked, this, &TfmMain::SettingsClick);
  connect(video, &QPushButton::clicked, this, &TfmMain::IntroVideoClick);
  connect(exitButton, &QPushButton::clicked, this, &TfmMain::ExitClick);
  connect(webLink_, &LinkLabel::clicked, this, &TfmMain::WebLinkClick);
  // Has to come before the size is fixed below: labels hidden for want of an address take no room
  // in the size hint.
  SetWebPage(ProjectWebPage());

  setFixedWidth(420);
  // The window is at least 420 wide and as tall as its contents ask: a hint of 380 by 500 becomes
  // 420 by 500.
  setFixedSize(sizeHint().expandedTo(QSize(420, 0)));
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }

  programFolder_ = QCoreApplication::applicationDirPath();
  InitLanguages();
  // The dialog passes this window to QDialog as its parent, so Qt deletes it along with the window
  // and the reference it keeps stays valid.
  fmSettings_ = new TfmSettings(*this);
  fmVideo_ = new TfmVideo(this);
}

TfmMain::~TfmMain() = default;

void TfmMain::SetWebPage(const QString& address) {
  webPage_ = address;
  webLink_->setText(address);
  // Without an address the sentence leading to it would end in mid-air.
  webLink_->setVisible(!address.isEmpty());
  webLead_->setVisible(!address.isEmpty());
}

bool TfmMain::event(QEvent* event) {
  // Also runs when a message box or dialog closes and the window becomes active again, so reading
  // must be repeatable without side effects such as a second error box.
  if (event->type() == QEvent::WindowActivate) FormActivate();
  return QWidget::event(event);
}

// Not every window manager activates a window it maps (none at all under a bare X
// server): without this the buttons would act on defaults and "Play game" would
// overwrite the player's "Game.cfg" with them.
void TfmMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous show events come from the window system, for example when a minimised window is
  // restored; only a show requested by the program reads the files here.
  if (!event->spontaneous()) FormActivate();
}

// The order of the steps matters. The project list comes first, because "Game.cfg" names its
// project by path and FindProjectIndex needs the list to turn that into an index. Titles are read
// before the labels are set, and readText_ is taken once the settings have been corrected.
void TfmMain::FormActivate() {
  projectPaths_.clear();
  projectScenes_.clear();
  projectTitles_.clear();
  projectFlis_.clear();
  configProject_.clear();
  configScene_.clear();
  InitLanguages();

  // Start from the defaults each time, so what is shown never depends on an earlier
  // activation or a cancelled dialog.
  settings_ = SetupSettings();
  QStringList problems;

  const std::optional<std::string> list = ReadWholeFile(kProjectsList);
  if (list) {
    // Path and scene are added in pairs, so one index fits both lists. An unreadable list leaves
    // both empty and ProjectCount at 0.
    for (auto& [path, scene] : ParseProjectsList(*list)) {
      projectPaths_.push_back(std::move(path));
      projectScenes_.push_back(std::move(scene));
    }
  } else {
    problems << UnreadableFile(kProjectsList);
  }

  // The player's own copy, once Setup has saved one; the game folder's until then.
  const QString ownFolder = ConfigFolder();
  QString readFolder;
  std::optional<std::string> text;
  if (!ownFolder.isEmpty()) {
    text = ReadWholeFile(QDir(ownFolder).filePath(QLatin1String(kGameConfig)).toStdString());
    if (text) readFolder = ownFolder;
  }
  // Taking the game folder's copy leaves readFolder empty, so the messages below name the folder
  // the text really came from.
  if (!text) text = ReadWholeFile(kGameConfig);
  const bool configRead = text.has_value();
  if (text) {
    const GameConfigText config = ParseGameConfig(*text, &settings_);
    if (!config.badLines.empty()) {
      QStringList lines;
      for (int line : config.badLines) lines << QString::number(line);
      problems << QStringLiteral("The file \"%1\"%2 is damaged (line %3); default values are used instead.")
                      .arg(QLatin1String(kGameConfig), InFolder(readFolder),
                           lines.join(QStringLiteral(", ")));
    }
    // Kept as written in the file, even if the list does not know the project, so that
    // ProjectToWrite and SceneToWrite can hand them back unchanged.
    configProject_ = config.projectPath;
    configScene_ = config.runScene;
    settings_.projectChoice = FindProjectIndex(config.projectPath);
    // Without a list, that it cannot be read is the whole story.
    if (settings_.projectChoice < 0 && !config.projectPath.empty() && list)
      problems << QStringLiteral("The project %1 named in \"%2\"%3 is not listed in \"%4\"%5.")
                      .arg(Quoted(config.projectPath), QLatin1String(kGameConfig), InFolder(readFolder),
                           QLatin1String(kProjectsList), InThisFolder());
    // With six languages 0 to 5 pass; a 6 is reported and becomes 0, so later code can rely on a
    // valid index.
    if (settings_.language < 0 || settings_.language >= LanguageCount()) {
      problems << QStringLiteral("The language %1 in \"%2\"%3 is unknown; \"Development\" is used instead.")
                      .arg(settings_.language)
                      .arg(QLatin1String(kGameConfig), InFolder(readFolder));
      settings_.language = 0;
    }
  } else {
    problems << UnreadableFile(kGameConfig);
  }

  ReadProjectsData();
  for (const std::string& path : unreadableProjects_)
    problems << QStringLiteral("Unable to read the project file %1%2.").arg(Quoted(path), InThisFolder());
  // Formatted after the corrections above, so a replaced language number or a damaged line does
  // not count as a change by the player, and "Play game" alone does not overwrite the file.
  readText_ = configRead ? FormatGameConfig(settings_, ProjectToWrite(), SceneToWrite()) : std::string();
  UpdateLabels();
  ReportProblems(problems);
}

bool TfmMain::SettingsChangedSinceRead() const {
  // Comparing the text as it would be written covers every setting that reaches the file. An empty
  // readText_ means no "Game.cfg" was read; that counts as changed, so "Play game" creates one.
  return readText_.empty() || FormatGameConfig(settings_, ProjectToWrite(), SceneToWrite()) != readText_;
}

void TfmMain::ReadProjectsData() {
  // Sized to the path list up front: a project that cannot be read keeps an empty title and
  // database while the indexes of those after it still match.
  projectTitles_.assign(projectPaths_.size(), {});
  projectFlis_.assign(projectPaths_.size(), {});
  unreadableProjects_.clear();
  for (std::size_t i = 0; i < projectPaths_.size(); ++i) {
    std::optional<ProjectHead> head;
    // A path that cannot be resolved and a file that cannot be read end the same way, with no head
    // and an entry in unreadableProjects_.
    if (const auto path = ResolveGamePath(projectPaths_[i])) head = ReadProjectHead(*path);
    if (!head) {
      unreadableProjects_.push_back(projectPaths_[i]);
      continue;
    }
    projectTitles_[i] = std::move(head->title);
    projectFlis_[i] = std::move(head->stringDatabase);
  }
}

void TfmMain::ReportProblems(const QStringList& problems) {
  // Closing the error box activates the window and reads everything again; without this comparison
  // the same box would come back endlessly. An empty list is remembered too, so a problem that was
  // solved and returns is reported anew.
  if (problems.isEmpty() || problems == reported_) {
    reported_ = problems;
    return;
  }
  reported_ = problems;
  // After the activation has finished, so the box does not run inside the event.
  QTimer::singleShot(0, this, [this, text = problems.join(QLatin1Char('\n'))] { ShowErrorBox(this, text); });
}

void TfmMain::UpdateLabels() {
  // With no title to show, the file the game will be told to load.
  const bool listed = settings_.projectChoice >= 0 && settings_.projectChoice < ProjectCount();
  lblProject_->setText(QStringLiteral("Project: ") +
                       FromGame(listed ? GetProjectTitle(settings_.projectChoice) : ProjectToWrite()));
  lblLang_->setText(QStringLiteral("Language: ") + GetLanguageName(settings_.language));
}

std::string TfmMain::ProjectToWrite() const {
  const int project = settings_.projectChoice;
  // A choice of -1, for a project that is not listed, hands back the path from "Game.cfg", so
  // saving other settings does not lose it.
  return project >= 0 && project < ProjectCount() ? GetProjectName(project) : configProject_;
}

std::string TfmMain::SceneToWrite() const {
  const int project = settings_.projectChoice;
  if (project < 0 || project >= ProjectCount()) return configScene_;
  // A list that names no scene for the project "Game.cfg" plays leaves its scene as it
  // was: without one, "New game" has nowhere to start.
  const std::string listed = GetProjectScene(project);
  if (listed.empty() && FindProjectIndex(configProject_) == project) return configScene_;
  // A different project without a scene yields an empty one, since the scene in "Game.cfg" belongs
  // to the project it names.
  return listed;
}

QString TfmMain::ConfigFolder() const {
  // A folder set as empty still counts as set and means the game folder; only an unset value leads
  // to the checks below.
  if (configFolder_) return *configFolder_;
  // The game folder installed with Setup is every user's, whoever may write it.
  const QString installed =
      QFileInfo(QDir(programFolder_).filePath(QStringLiteral(QM_GAME_FOLDER_FROM_PROGRAMS)))
          .canonicalFilePath();
  // Canonical paths have links and ".." resolved, so two spellings of one folder compare equal.
  // The path is empty when the installed folder does not exist, which must not count as a match.
  const bool shared = !installed.isEmpty() && installed == QDir::current().canonicalPath();
  if (!shared && FolderTakesFiles(".")) return {};
  return QString::fromStdString(PlayerConfigFolder());
}

// Writes to the folder ConfigFolder names, creating it when it is the player's own. Neither
// settings_ nor readText_ changes here; the next FormActivate picks up what was written.
bool TfmMain::GenerateGameConfigFile(QString* error) {
  const std::string text = FormatGameConfig(settings_, ProjectToWrite(), SceneToWrite());
  const QString folder = ConfigFolder();
  const std::string target = folder.isEmpty() ? std::string(".") : QDir::cleanPath(folder).toStdString();
  // A file that cannot be read gives no value, which differs from any text, so writing goes ahead.
  if (ReadWholeFile(target + "/" + kGameConfig) == text) return true;
  std::string reason;
  if (!folder.isEmpty() && !MakeFolders(target, &reason)) {
    if (error) *error = QString::fromLocal8Bit(reason);
    return false;
  }
  if (ReplaceFileWhole(target, kGameConfig, text, &reason)) return true;
  if (error) *error = QString::fromLocal8Bit(reason);
  return false;
}

QString GameConfigWriteError(const QString& reason, const QString& folder) {
  return QStringLiteral("Unable to write the file \"%1\"%2: %3.")
      .arg(QLatin1String(TfmMain::kGameConfig), InFolder(folder), reason);
}

QString TfmMain::FindRuntime() const {
  // The runtime delivered with this Setup first: a folder that merely holds a program
  // of that name has no say in what runs.
  for (const QString& folder : {programFolder_, QDir::currentPath()}) {
    // QDir takes an empty path as the current folder, which would put that folder first in the
    // search.
    if (folder.isEmpty()) continue;
    // All names are tried in one folder before the next folder, in the order of kRuntimeNames, so
    // "Quenmoor" wins over "Quenmoor_Debug" beside it.
    for (const char* name : kRuntimeNames) {
      const QFileInfo program(QDir(folder).absoluteFilePath(QLatin1String(name)));
      // A directory can carry the executable bit as well, hence the check for a file.
      if (program.isFile() && program.isExecutable()) return program.absoluteFilePath();
    }
  }
  return {};
}

void TfmMain::PlayGameClick() {
  // Looked for first: without a game to start, a Game.cfg written here would only be
  // left behind in a folder that is no game's.
  const QString program = FindRuntime();
  if (program.isEmpty()) {
    ShowErrorBox(this, QStringLiteral("Unable to find game executables.\nSetup looked for \"Quenmoor\" and "
                                      "\"Quenmoor_Debug\" beside itself and%1.")
                           .arg(InThisFolder()));
    return;
  }
  // The settings as read need no write: a line Setup could not read, but the game
  // can, stays as the player left it.
  QString reason;
  if (SettingsChangedSinceRead() && !GenerateGameConfigFile(&reason)) {
    ShowErrorBox(this, GameConfigWriteError(reason, ConfigFolder()));
    return;
  }
  // Detached, the game goes on running after Setup closes. It starts in the game folder, even when
  // the program itself was found beside Setup.
  if (QProcess::startDetached(program, {}, QDir::currentPath())) {
    close();
  } else {
    ShowErrorBox(this, QStringLiteral("Unable to start %1.").arg(QDir::toNativeSeparators(program)));
  }
}

void TfmMain::SettingsClick() {
  // Blocks until the dialog is closed. The dialog works on settings_ directly, so "Reset" or a
  // failed "Ok" may have altered it by then.
  fmSettings_->exec();
  // Also what the following activation does; done here so a cancelled dialog never
  // leaves its changes behind, whatever the window manager does with activation.
  FormActivate();
}

void TfmMain::IntroVideoClick() {
  fmVideo_->Play();
}

void TfmMain::ExitClick() {
  close();
}

void TfmMain::WebLinkClick() {
  if (!webPage_.isEmpty()) QDesktopServices::openUrl(QUrl(webPage_));
}

std::string TfmMain::GetProjectName(int index) const {
  // Returned as a copy, so the caller's text outlives the next FormActivate, which clears the
  // lists. The test for a negative index is needed because -1 stands for no project.
  return index >= 0 && index < ProjectCount() ? projectPaths_[index] : std::string();
}
std::string TfmMain::GetProjectTitle(int index) const {
  // Titles and databases get their entries in ReadProjectsData, so they must not be asked for
  // between filling projectPaths_ and that call.
  return index >= 0 && index < ProjectCount() ? projectTitles_[index] : std::string();
}
std::string TfmMain::GetProjectScene(int index) const {
  return index >= 0 && index < ProjectCount() ? projectScenes_[index] : std::string();
}
std::string TfmMain::GetProjectFli(int index) const {
  return index >= 0 && index < ProjectCount() ? projectFlis_[index] : std::string();
}

int TfmMain::FindProjectIndex(std::string_view path) const {
  // When the list names a project twice, the first entry is the one found.
  for (int i = 0; i < ProjectCount(); ++i)
    if (EqualsIgnoreCase(WithoutCurrentDirPrefix(projectPaths_[i]), WithoutCurrentDirPrefix(path))) return i;
  return -1;
}

void TfmMain::InitLanguages() {
  // The position in this table is the language number kept in "Game.cfg", so reordering would
  // change the meaning of saved files: 2 is Spanish. The suffix goes before the ".fli" of a
  // project's text database; "Development" uses the plain name.
  languages_ = {
      {QStringLiteral("Development"), QString()},         {QStringLiteral("English"), QStringLiteral("_EK")},
      {QStringLiteral("Spanish"), QStringLiteral("_SP")}, {QStringLiteral("French"), QStringLiteral("_FR")},
      {QStringLiteral("German"), QStringLiteral("_GE")},  {QStringLiteral("Italian"), QStringLiteral("_IT")},
  };
}

int TfmMain::FindLanguageIndex(const QString& name) const {
  for (int i = 0; i < LanguageCount(); ++i)
    if (languages_[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
  return 0;
}

QString TfmMain::GetLanguageName(int index) const {
  return index >= 0 && index < LanguageCount() ? languages_[index].name : QString();
}

QString TfmMain::GetLanguageSuffix(int index) const {
  return index >= 0 && index < LanguageCount() ? languages_[index].suffix : QString();
}
