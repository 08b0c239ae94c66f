// The main window: shows the chosen project and language, and offers "Play game",
// "Settings", "Intro video" and "Exit". Every activation re-reads "Projects.cfg",
// "Game.cfg" and the project files from the current directory; nothing is written
// until the user plays or confirms the settings.
#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "game_files.h"

class QPushButton;
class TfmSettings;
class TfmVideo;

// A label that reacts to a click, as the web link on the main window does.
class LinkLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;
 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

struct TLanguage {
  QString name;
  QString suffix;
};

class TfmMain : public QWidget {
  Q_OBJECT
 public:
  explicit TfmMain(QWidget* parent = nullptr);
  ~TfmMain() override;

  // Rebuilds the project lists and the language table and reads the settings. A file
  // that is missing or unreadable is reported once in an error box naming it; the
  // labels then show what could be read.
  void FormActivate();

  void PlayGameClick();
  void SettingsClick();
  void IntroVideoClick();
  void ExitClick();
  void WebLinkClick();

  // Writes the twelve lines of "Game.cfg" in the current directory, unless the file
  // already holds exactly them (a read-only file then does not stand in the way).
  // False when the file cannot be written, with the system's reason in error; the old
  // file is then left as it was.
  bool GenerateGameConfigFile(QString* error = nullptr);
  void ReadProjectsData();

  static std::optional<int> GetArgumentAsInteger(std::string_view line) {
    return ::GetArgumentAsInteger(line);
  }
  static std::optional<double> GetArgumentAsDouble(std::string_view line) {
    return ::GetArgumentAsDouble(line);
  }
  static std::optional<std::string> GetArgumentAsString(std::string_view line) {
    return ::GetArgumentAsString(line);
  }

  // Lookups by project index; empty for an index outside the list.
  std::string GetProjectName(int index) const;  // the project file's path
  std::string GetProjectTitle(int index) const;
  std::string GetProjectScene(int index) const;
  std::string GetProjectFli(int index) const;
  int ProjectCount() const { return static_cast<int>(projectPaths_.size()); }
  // -1 when no path matches (ignoring case and a leading "./").
  int FindProjectIndex(std::string_view path) const;

  void InitLanguages();
  // 0 ("Development") when no name matches.
  int FindLanguageIndex(const QString& name) const;
  QString GetLanguageName(int index) const;
  QString GetLanguageSuffix(int index) const;
  int LanguageCount() const { return static_cast<int>(languages_.size()); }

  SetupSettings& settings() { return settings_; }
  TfmSettings* settingsForm() const { return fmSettings_; }
  TfmVideo* videoForm() const { return fmVideo_; }

  // Sets the two labels from the current settings.
  void UpdateLabels();

  // Shows the link to the given address, or hides it and its lead-in for none.
  void SetWebPage(const QString& address);

  // Where "Play game" looks for the runtime before the current folder: Setup's own
  // folder unless told otherwise.
  void SetProgramFolder(const QString& folder) { programFolder_ = folder; }
  // The runtime "Play game" starts; empty when there is none.
  QString FindRuntime() const;

  static constexpr const char* kGameConfig = "Game.cfg";
  // The installed runtime is a Linux command, "quenmoor".
  static constexpr const char* kRuntimeNames[] = {"Quenmoor", "Quenmoor_Debug", "quenmoor"};

  // The folder whose "Game.cfg" Setup reads and writes: empty for the game folder (the
  // current one), which keeps it when the player may write there; else the player's
  // own (PlayerConfigFolder), read before the game folder's until it exists.
  QString ConfigFolder() const;
  void SetConfigFolder(const QString& folder) { configFolder_ = folder; }
  static constexpr const char* kProjectsList = "Projects.cfg";

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void ReportProblems(const QStringList& problems);
  // What "Game.cfg" gets for the project: the chosen list entry or, when the list
  // gives no choice, what the file held before, since Setup cannot tell it is wrong.
  std::string ProjectToWrite() const;
  // Likewise the scene: the list's, unless it names none for the project "Game.cfg"
  // already plays, whose scene then stays.
  std::string SceneToWrite() const;
  // True when "Game.cfg" could not be read or the settings differ from what it held.
  bool SettingsChangedSinceRead() const;

  SetupSettings settings_;
  std::vector<std::string> projectPaths_;
  std::vector<std::string> projectScenes_;
  std::vector<std::string> projectTitles_;
  std::vector<std::string> projectFlis_;
  std::vector<std::string> unreadableProjects_;
  std::string configProject_;  // ".PROJECT" and ".RUNSCENE" as "Game.cfg" held them
  std::string configScene_;
  std::string readText_;  // the settings as read, in the form they are written; empty when none
  std::vector<TLanguage> languages_;
  QStringList reported_;  // the problems last shown, so activations do not repeat them

  QLabel* lblProject_ = nullptr;
  QLabel* lblLang_ = nullptr;
  QString programFolder_;
  std::optional<QString> configFolder_;
  QString webPage_;
  QLabel* webLead_ = nullptr;
  LinkLabel* webLink_ = nullptr;
  TfmSettings* fmSettings_ = nullptr;
  TfmVideo* fmVideo_ = nullptr;
};

// The address the link label opens, fixed when the program is built; empty when the
// build names none.
QString ProjectWebPage();

// Where Setup finds the game's files: the folder QM_GAME_FOLDER names; else the current
// folder, unless it holds no "Game.cfg" and the folder of Setup's own executable does
// (a start from a terminal elsewhere, or from a file manager) or the game folder it was
// installed with does. Returns the folder chosen.
QString EnterGameFolder(const QString& programFolder);

// The message for a "Game.cfg" that could not be written in folder (empty: the game
// folder), with the system's reason.
QString GameConfigWriteError(const QString& reason, const QString& folder = {});
