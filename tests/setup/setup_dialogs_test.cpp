/*
 * Drives Setup's main window and its settings dialog through their named controls, then checks the
 * labels, the message boxes, the bytes of "Game.cfg" and the game process that "Play game" starts.
 * A test first fills the game folder, which is the current folder, then calls Main(), which builds
 * the window and reads those files on activation. It sets controls, clicks buttons and compares
 * the file, often by loading it with the runtime's own Preferences. Files must be in place before
 * Main() first runs; later changes are seen only after another FormActivate() or after
 * main_.reset(). Message boxes are collected in boxes_, and a small fake game copied under the
 * runtime's name leaves "launch-record.txt" as proof that it ran.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <clocale>
#include <cstdio>
#include <filesystem>

#include "app/preferences.h"
#include "fm_main.h"
#include "fm_settings.h"
#include "setup_support.h"
#include "support/write_failures.h"

namespace {

// Compared byte for byte with what Setup writes, so line order, indents, CRLF and the two decimals
// of .TEXTSPEED all matter. The values differ from those "Reset" shows (driver 0, multisampling 2,
// full screen on, slider at 3), so a test can tell kept settings from defaults. Tests that change
// one value replace it inside this text.
const std::string kStandardConfig =
    "[\r\n  .FULLSCREEN 0\r\n  .DRIVER 1\r\n  .MULTISAMPLE 3\r\n  .SCREENDEPTH 0\r\n"
    "  .PROJECT \"Projects/Demo.prj\"\r\n  .RUNSCENE \"intro.scn\"\r\n  .LANGUAGE 2\r\n"
    "  .MODELQUALITY 2\r\n  .TEXTUREQUALITY 0\r\n  .TEXTSPEED 0.50\r\n]\r\n";

// Fixture that builds the main window on first use and reaches its controls by object name.
// Because the window is created late, a test can still write files or change programFolder_ before
// its first Main() call.
class SetupDialogsTest : public GameFolderTest {
 protected:
  // The main window as the player sees it, activated once.
  TfmMain& Main() {
    // Only a missing window is built and activated; later calls return the same one without
    // reading the files again. The program folder is set before the activation, so the window
    // already knows it when it reads the folder. A test that needs other calls before activation
    // fills main_ itself, and Main() then hands that window back.
    if (!main_) {
      main_ = std::make_unique<TfmMain>();
      main_->SetProgramFolder(programFolder_);
      main_->FormActivate();
      QCoreApplication::processEvents();  // error boxes are shown after the activation
    }
    return *main_;
  }
  TfmSettings& Settings() { return *Main().settingsForm(); }

  // Finds the control at any depth below the form, by object name and widget type. A renamed
  // control or one of another class gives null, and the failure then prints the name that was
  // looked for.
  template <class T>
  T* Control(QWidget& form, const char* name) {
    T* control = form.findChild<T*>(QLatin1String(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  QComboBox* Combo(const char* name) { return Control<QComboBox>(Settings(), name); }
  QStringList Items(const char* name) {
    QStringList items;
    QComboBox* combo = Combo(name);
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
  }
  // click() runs the connected handler before it returns, so the results can be checked on the
  // next line. If the handler opens a modal dialog, this call returns only once that dialog is
  // closed.
  void Click(QWidget& form, const char* button) { Control<QPushButton>(form, button)->click(); }
  QString LabelText(const char* name) { return Control<QLabel>(Main(), name)->text(); }

  // Shows the settings dialog the way its FormShow runs, without a modal loop.
  void OpenSettings() {
    // Showing a visible widget again sends no show event, so the controls would keep their old
    // contents. Tests that open the dialog repeatedly therefore close it with Ok or hide it first.
    Settings().show();
    QCoreApplication::processEvents();
  }

  // Resetting this makes the next Main() build a window that reads the folder afresh. References
  // and control pointers taken from the old window must not be used after that.
  std::unique_ptr<TfmMain> main_;
  // Where Setup's own executable is taken to be: the game folder, as installed.
  QString programFolder_ = QDir::currentPath();
};

// Changes settings in the dialog and follows them three ways: as exact bytes, through the
// runtime's reader and through a second Setup window. Combo indexes go into the file as they are,
// while the runtime turns some into real amounts: multisampling index 4 is written as 4 and read
// as 16 samples, and depth index 1 is read as 32 bits.
TEST_F(SetupDialogsTest, GameConfigWrittenThroughTheDialogReadsBackInTheRuntime) {
  WriteStandardGame();
  WriteFile("Game.cfg", kStandardConfig);
  Main();
  OpenSettings();
  Control<QCheckBox>(Settings(), "chkFullScreen")->setChecked(true);
  Combo("cmbDriver")->setCurrentIndex(0);
  Combo("cmbDepth")->setCurrentIndex(1);
  Combo("cmbMultisampling")->setCurrentIndex(4);
  Combo("cmbModelsQuality")->setCurrentIndex(0);
  Combo("cmbTexturesQuality")->setCurrentIndex(2);
  // Going to the second project and back must end with the first project's path and scene in the
  // file. Each change also relists the languages, so the language is chosen only afterwards.
  Combo("cmbProject")->setCurrentIndex(1);
  Combo("cmbProject")->setCurrentIndex(0);
  Combo("cmbLanguage")->setCurrentText(QStringLiteral("English"));
  // Position 6 stands for 0.25 * (6 + 1) = 1.75, the value expected in the file below.
  Control<QSlider>(Settings(), "tbTextSpeed")->setValue(6);
  Click(Settings(), "btnOk");
  EXPECT_FALSE(Settings().isVisible()) << "Ok closes the dialog";

  const std::string expected =
      "[\r\n  .FULLSCREEN 1\r\n  .DRIVER 0\r\n  .MULTISAMPLE 4\r\n  .SCREENDEPTH 1\r\n"
      "  .PROJECT \"Projects/Demo.prj\"\r\n  .RUNSCENE \"intro.scn\"\r\n  .LANGUAGE 1\r\n"
      "  .MODELQUALITY 0\r\n  .TEXTUREQUALITY 2\r\n  .TEXTSPEED 1.75\r\n]\r\n";
  EXPECT_EQ(ReadFile("Game.cfg"), expected);

  // The runtime's own reader, as it starts.
  Preferences runtime;
  // An assertion, since the getters below say nothing about the file if loading failed.
  ASSERT_TRUE(runtime.Load("Game.cfg"));
  EXPECT_TRUE(runtime.IsFullscreen());
  EXPECT_EQ(runtime.GetDriver(), 0);
  EXPECT_EQ(runtime.GetMultisampleCount(), 16);
  EXPECT_EQ(runtime.GetColorBits(), 32);
  EXPECT_EQ(runtime.GetProjectPath(), "Projects/Demo.prj");
  EXPECT_EQ(runtime.GetRunScene(), "intro.scn");
  EXPECT_EQ(runtime.GetLanguage(), 1);
  EXPECT_EQ(runtime.GetModelQuality(), 0);
  EXPECT_EQ(runtime.GetTextureQuality(), 2);
  EXPECT_FLOAT_EQ(runtime.GetTextSpeed(), 1.75f);

  // And Setup itself, on its next activation, reads the same settings back.
  const SetupSettings written = Main().settings();
  TfmMain again;
  again.FormActivate();
  EXPECT_TRUE(SameSettings(again.settings(), written));
  EXPECT_EQ(again.settings().projectChoice, 0);
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(boxes_.empty()) << boxes_.front().text.toStdString();
}

TEST_F(SetupDialogsTest, ProjectListedWithADotPrefixStillReachesTheRuntime) {
  // The game's reader takes a quoted value beginning with a dot for a key.
  WriteFile("Projects.cfg", "./Projects/Demo.prj\n.\\intro.scn\n");
  WriteProject("Projects/Demo.prj", "The Demo", "Data/Demo.fli");
  WriteFile("Data/Demo.fli", "FLI");
  Main();
  OpenSettings();
  // There is no "Game.cfg" yet to name a project, so the test picks the only one listed.
  Combo("cmbProject")->setCurrentIndex(0);
  Click(Settings(), "btnOk");
  Preferences runtime;
  ASSERT_TRUE(runtime.Load("Game.cfg"));
  EXPECT_EQ(runtime.GetProjectPath(), "Projects/Demo.prj");
  EXPECT_EQ(runtime.GetRunScene(), "intro.scn");
  // Reads the new file back: the path now lacks the "./" that the list still has, and the two must
  // still match.
  Main().FormActivate();
  EXPECT_EQ(Main().settings().projectChoice, 0) << "the written path finds its project again";
  EXPECT_EQ(LabelText("lblProject"), "Project: The Demo");
}

TEST_F(SetupDialogsTest, TrackBarMapsBothWays) {
  struct Case {
    double textSpeed;
    int position;
  };
  // Speeds between two steps go up to the next one, and the ends are clamped. For example, 1.1 /
  // 0.25 = 4.4 rounds up to 5, which is position 4; 0.1 gives position 0; 3.0 would give 11 and is
  // held at 7.
  const Case toPosition[] = {{0.1, 0},  {0.25, 0}, {0.3, 1}, {0.5, 1}, {1.0, 3}, {1.1, 4},
                             {1.25, 4}, {1.75, 6}, {1.8, 7}, {2.0, 7}, {3.0, 7}};
  for (const Case& c : toPosition)
    EXPECT_EQ(TfmSettings::TextSpeedToPosition(c.textSpeed), c.position) << c.textSpeed;

  WriteStandardGame();
  WriteFile("Game.cfg", kStandardConfig);
  Main();
  // Takes each slider position through the file and back. Ok writes it, FormActivate() reads the
  // file again, and the reopened dialog must show the same position, so the check does not rest on
  // values still held in the form.
  for (int position = 0; position <= 7; ++position) {
    OpenSettings();
    Control<QSlider>(Settings(), "tbTextSpeed")->setValue(position);
    Click(Settings(), "btnOk");
    // Steps of a quarter, from 0.25 at position 0 to 2.00 at position 7, are exact in binary and
    // in two decimals, so nothing is lost in the text.
    EXPECT_DOUBLE_EQ(Main().settings().textSpeedValue, 0.25 * (position + 1)) << position;
    Main().FormActivate();
    OpenSettings();
    EXPECT_EQ(Control<QSlider>(Settings(), "tbTextSpeed")->value(), position) << "read back";
    Settings().hide();
  }
}

// The decimal separator of the user's locale must not reach the file: "Game.cfg" is
// read by a runtime that parses a point.
class SetupLocaleTest : public SetupDialogsTest, public testing::WithParamInterface<const char*> {
 protected:
  // Both locales belong to the whole process, so they are put back for the tests that follow. This
  // also runs after a skip or a failed assertion in the test body.
  void TearDown() override {
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());
    SetupDialogsTest::TearDown();
  }
};

TEST_P(SetupLocaleTest, TrackBarPositionFourWritesOnePointTwoFive) {
  EnsureApp();  // Qt takes the locale from the environment; the test then sets its own
  // setlocale returns null when the system does not have the locale. The test is then skipped, as
  // a point in the file would prove nothing without a comma locale in effect.
  if (!std::setlocale(LC_ALL, GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
  // Qt's default locale is separate from the C library's, so both are set. The part before the dot
  // names it: "de_DE.UTF-8" gives "de_DE", and "C" stays "C".
  QLocale::setDefault(QLocale(QString::fromLatin1(GetParam()).section(QLatin1Char('.'), 0, 0)));
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.2f", 1.25);
  // string_view compares the characters; comparing the bare pointers would not.
  if (std::string_view(GetParam()) != "C") {
    ASSERT_STREQ(probe, "1,25") << "the comma locale is not in effect";
  }

  WriteStandardGame();
  WriteFile("Game.cfg", kStandardConfig);
  Main();
  OpenSettings();
  Control<QSlider>(Settings(), "tbTextSpeed")->setValue(4);
  Click(Settings(), "btnOk");
  const std::string text = ReadFile("Game.cfg");
  // The pattern runs on to the closing bracket, so the value must be exactly "1.25", with no
  // further digits, on the last line before it.
  EXPECT_NE(text.find("\r\n  .TEXTSPEED 1.25\r\n]\r\n"), std::string::npos)
      << text << "(printf here gives " << probe << ")";

  // Read while the comma locale is still set, so Setup's reading is covered as well as its
  // writing.
  TfmMain again;
  again.FormActivate();
  EXPECT_EQ(again.settings().textSpeedValue, 1.25);

  // The runtime never sets a locale of its own.
  std::setlocale(LC_ALL, "C");
  Preferences runtime;
  ASSERT_TRUE(runtime.Load("Game.cfg"));
  EXPECT_FLOAT_EQ(runtime.GetTextSpeed(), 1.25f);
}

// The generator is needed because test names may hold only letters, digits and underscores, which
// "de_DE.UTF-8" does not. Names must also be unique, so a third locale needs a name of its own
// here.
INSTANTIATE_TEST_SUITE_P(Locales, SetupLocaleTest, testing::Values("C", "de_DE.UTF-8"),
                         [](const auto& info) { return std::string(info.index == 0 ? "C" : "German"); });

TEST_F(SetupDialogsTest, LanguagesAreThoseWhoseStringDatabaseExists) {
  struct Case {
    const char* what;
    std::vector<std::string> files;  // beside the base Data/Game.fli
    int language;                    // in Game.cfg
    QStringList listed;
    QString selected;
  };
  // "Development" is always expected first, as it stands for the base database. The third case
  // writes its files in another order and in mixed case, yet the list keeps English, French,
  // Italian. In the second case "Game.cfg" asks for language 2, whose file is missing, so the
  // selection falls back to "Development".
  const Case cases[] = {
      {"base and Spanish", {"Data/Game_SP.fli"}, 2, {"Development", "Spanish"}, "Spanish"},
      {"Spanish chosen but missing", {"Data/Game_EK.fli"}, 2, {"Development", "English"}, "Development"},
      {"table order, any letter case",
       {"Data/GAME_it.FLI", "Data/Game_FR.fli", "Data/Game_EK.fli"},
       5,
       {"Development", "English", "French", "Italian"},
       "Italian"},
      {"base only", {}, 0, {"Development"}, "Development"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmptyFolder();
    WriteFile("Projects.cfg", "Game.prj\nfirst.scn\n");
    WriteProject("Game.prj", "Game", "Data/Game.fli");
    WriteFile("Data/Game.fli", "FLI");
    for (const std::string& file : c.files) WriteFile(file, "FLI");
    // Bare line feeds and a single space of indent here, unlike kStandardConfig, so reading must
    // not depend on either.
    WriteFile("Game.cfg",
              "[\n .FULLSCREEN 0\n .DRIVER 1\n .MULTISAMPLE 0\n .SCREENDEPTH 1\n"
              " .PROJECT \"Game.prj\"\n .RUNSCENE \"first.scn\"\n .LANGUAGE " +
                  std::to_string(c.language) +
                  "\n .MODELQUALITY 1\n .TEXTUREQUALITY 1\n"
                  " .TEXTSPEED 1.00\n]\n");
    // The window is kept from case to case; this activation makes it read the folder just
    // rewritten.
    Main().FormActivate();
    OpenSettings();
    EXPECT_EQ(Items("cmbLanguage"), c.listed);
    EXPECT_EQ(Combo("cmbLanguage")->currentText(), c.selected);
    // Hidden so that the next case's OpenSettings() really shows the dialog again and fills its
    // lists.
    Settings().hide();
  }
}

TEST_F(SetupDialogsTest, ChangingTheProjectRelistsItsLanguages) {
  WriteStandardGame();
  WriteFile("Game.cfg", kStandardConfig);
  Main();
  OpenSettings();
  EXPECT_EQ(Items("cmbProject"), (QStringList{"The Demo", "Second Tale"}));
  EXPECT_EQ(Items("cmbLanguage"), (QStringList{"Development", "English", "Spanish"}));
  EXPECT_EQ(Combo("cmbLanguage")->currentText(), "Spanish");
  // The second project has no translated string databases, so its list shrinks to "Development"
  // and the Spanish selection cannot stay. Ok must then save language 0 together with the second
  // project's own path and scene.
  Combo("cmbProject")->setCurrentIndex(1);
  EXPECT_EQ(Items("cmbLanguage"), (QStringList{"Development"}));
  Click(Settings(), "btnOk");
  EXPECT_EQ(Main().settings().projectChoice, 1);
  EXPECT_EQ(Main().settings().language, 0);
  EXPECT_NE(ReadFile("Game.cfg").find("  .PROJECT \"Projects/Second.prj\"\r\n  .RUNSCENE \"start.scn\"\r\n"),
            std::string::npos);
  Main().FormActivate();
  EXPECT_EQ(LabelText("lblProject"), "Project: Second Tale");
  EXPECT_EQ(LabelText("lblLang"), "Language: Development");
}

TEST_F(SetupDialogsTest, ResetThenCancelLeavesGameCfgUntouched) {
  WriteStandardGame();
  WriteFile("Game.cfg", kStandardConfig);
  Main().show();
  bool drove = false;
  // The real path: "Settings" runs the dialog modally; the timer plays the user.
  QTimer::singleShot(0, [&] {
    TfmSettings& form = Settings();
    EXPECT_TRUE(form.isVisible());
    Click(form, "btnReset");
    EXPECT_EQ(Combo("cmbMultisampling")->currentIndex(), 2) << "the dialog shows the defaults";
    EXPECT_EQ(Combo("cmbDriver")->currentIndex(), 0);
    EXPECT_TRUE(Control<QCheckBox>(form, "chkFullScreen")->isChecked());
    EXPECT_EQ(Control<QSlider>(form, "tbTextSpeed")->value(), 3);
    EXPECT_EQ(Combo("cmbLanguage")->currentText(), "Development");
    EXPECT_EQ(Combo("cmbProject")->currentText(), "The Demo") << "the project stays";
    Click(form, "btnCancel");
    drove = true;
  });
  Click(Main(), "btnSettings");
  // Without this flag, the test could pass with none of the checks in the timer having run.
  EXPECT_TRUE(drove);
  // One box in all: the question "Reset" asked. Neither the activation nor Cancel may add another.
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].kind, BoxKind::Question);
  EXPECT_EQ(boxes_[0].text, "Reset settings to their default values?");
  EXPECT_EQ(ReadFile("Game.cfg"), kStandardConfig);
  // The file's values are back, not the defaults the dialog showed.
  EXPECT_EQ(Main().settings().multisample, 3);
  EXPECT_EQ(Main().settings().textSpeedValue, 0.5);
  EXPECT_EQ(LabelText("lblLang"), "Language: Spanish");
  Main().close();
}

TEST_F(SetupDialogsTest, ResetAnsweredNoChangesNothing) {
  WriteStandardGame();
  WriteFile("Game.cfg", kStandardConfig);
  // Message boxes are answered by the fixture; this makes the reset question get a "No".
  answerYes_ = false;
  Main();
  OpenSettings();
  Click(Settings(), "btnReset");
  EXPECT_EQ(Combo("cmbMultisampling")->currentIndex(), 3);
  EXPECT_EQ(Control<QSlider>(Settings(), "tbTextSpeed")->value(), 1);
  Click(Settings(), "btnOk");
  // Every value has to survive the trip through its control. The speed 0.50, for instance, becomes
  // position 1 and comes back as 0.25 * 2, written again with two decimals.
  EXPECT_EQ(ReadFile("Game.cfg"), kStandardConfig) << "Ok with the file's own values writes the same bytes";
}

// "Play game" with each set of executables present.
TEST_F(SetupDialogsTest, PlayGameStartsTheRuntimeFoundInTheFolder) {
  struct Case {
    const char* what;
    std::vector<QString> present;
    QString started;  // empty: nothing may start
  };
  // With both builds present the plain name wins over the debug one. An empty name marks the case
  // where an error box must appear instead of a game.
  const Case cases[] = {
      {"only the debug build", {"Quenmoor_Debug"}, "Quenmoor_Debug"},
      {"both", {"Quenmoor", "Quenmoor_Debug"}, "Quenmoor"},
      {"neither", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Also removes the last case's "launch-record.txt", which would otherwise end the wait below
    // before this case's game had run.
    EmptyFolder();
    boxes_.clear();
    main_.reset();
    WriteStandardGame();
    WriteFile("Game.cfg", kStandardConfig);
    // QFile::copy does not overwrite, so it relies on the folder having been emptied.
    for (const QString& name : c.present) ASSERT_TRUE(QFile::copy(QStringLiteral(QM_FAKE_GAME), name));
    Main().show();
    Click(Main(), "btnPlay");
    EXPECT_EQ(ReadFile("Game.cfg"), kStandardConfig);
    if (c.started.isEmpty()) {
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(boxes_[0].kind, BoxKind::Error);
      EXPECT_TRUE(boxes_[0].text.startsWith("Unable to find game executables.\n"))
          << boxes_[0].text.toStdString();
      EXPECT_TRUE(boxes_[0].text.contains(QDir::toNativeSeparators(QDir::currentPath())))
          << "names the folder";
      EXPECT_TRUE(Main().isVisible()) << "Setup stays open";
      // Nothing signals that a program did not start, so a wrongly started one gets a moment to
      // leave its record before the check.
      QTest::qWait(200);
      EXPECT_FALSE(QFile::exists("launch-record.txt"));
      continue;
    }
    EXPECT_TRUE(boxes_.empty());
    EXPECT_FALSE(Main().isVisible()) << "Setup closes once the game runs";
    // The game is a separate process and may still be starting when Setup has closed. The wait
    // ends as soon as the record appears, and after about 30 seconds (600 * 50 ms) at the latest.
    for (int i = 0; i < 600 && !QFile::exists("launch-record.txt"); ++i) QTest::qWait(50);
    const std::vector<std::string> record = [&] {
      std::vector<std::string> lines;
      std::istringstream in(ReadFile("launch-record.txt"));
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      return lines;
    }();
    // The record has one line for the name, one for the argument count, one for each argument and
    // one for the folder, so a start without arguments gives three. It is an assertion because the
    // lines are indexed below.
    ASSERT_EQ(record.size(), 3u) << "program, argument count, directory";
    EXPECT_EQ(record[0], c.started.toStdString());
    EXPECT_EQ(record[1], "0") << "started with no arguments";
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link, while the game reports the resolved path.
    EXPECT_EQ(QDir(QString::fromStdString(record[2])).canonicalPath(), QDir(folder_.path()).canonicalPath());
  }
}

TEST_F(SetupDialogsTest, PlayGameBeforeTheWindowIsActivatedKeepsTheFileSettings) {
  // A window manager may map the window without activating it; the player clicks at once.
  WriteStandardGame();
  WriteFile("Game.cfg", kStandardConfig);
  ASSERT_TRUE(QFile::copy(QStringLiteral(QM_FAKE_GAME), QStringLiteral("Quenmoor_Debug")));
  // Built here and not by Main(), which would activate the window at once.
  main_ = std::make_unique<TfmMain>();
  main_->show();
  // No activation was asked for, so showing the window must be enough to load the settings.
  EXPECT_EQ(LabelText("lblProject"), "Project: The Demo");
  Click(*main_, "btnPlay");
  EXPECT_EQ(ReadFile("Game.cfg"), kStandardConfig) << "the player's settings, not the defaults";
  for (int i = 0; i < 600 && !QFile::exists("launch-record.txt"); ++i) QTest::qWait(50);
  EXPECT_TRUE(QFile::exists("launch-record.txt"));
}

// Broken or inconsistent files: the labels show what could be read, one error box
// names the file, and nothing is written.
TEST_F(SetupDialogsTest, ActivationProblemsAreReportedOnceAndWriteNothing) {
  struct Case {
    const char* what;
    std::string projects;  // Projects.cfg; "-" for none
    std::string config;    // Game.cfg; "-" for none
    std::string projectFile;
    QString project;    // label
    QString language;   // label
    QString mentioned;  // in the box; empty for no box
  };
  const std::string demoConfig = kStandardConfig;
  std::string unknownProject = kStandardConfig;
  // The old and new paths are both 17 characters long, so only the name changes and the rest of
  // the file keeps its layout.
  unknownProject.replace(unknownProject.find("Projects/Demo.prj"), 17, "Projects/Gone.prj");
  std::string badLanguage = kStandardConfig;
  badLanguage.replace(badLanguage.find(".LANGUAGE 2"), 11, ".LANGUAGE 9");
  const std::string pairs = "Projects/Demo.prj\r\nintro.scn\r\n";
  const std::string goodProject = LengthPrefixed("The Demo") + LengthPrefixed("Data/Demo.fli");
  // No string database is written for any case, so the language label must come from the number in
  // "Game.cfg" alone. That is why a damaged project file empties the project label but leaves
  // "Spanish". Without the project list, the label falls back to the path that "Game.cfg" holds.
  const Case cases[] = {
      {"all well", pairs, demoConfig, goodProject, "Project: The Demo", "Language: Spanish", {}},
      {"odd line count",
       pairs + "Projects/Half.prj\r\n",
       demoConfig,
       goodProject,
       "Project: The Demo",
       "Language: Spanish",
       {}},
      {"no Projects.cfg", "-", demoConfig, goodProject, "Project: Projects/Demo.prj", "Language: Spanish",
       "\"Projects.cfg\""},
      {"no Game.cfg", pairs, "-", goodProject, "Project: ", "Language: Development", "\"Game.cfg\""},
      {"unknown project", pairs, unknownProject, goodProject, "Project: Projects/Gone.prj",
       "Language: Spanish", "\"Projects/Gone.prj\""},
      {"language out of range", pairs, badLanguage, goodProject, "Project: The Demo", "Language: Development",
       "language 9"},
      {"damaged Game.cfg", pairs, "[\r\n  .FULLSCREEN 0\r\n", goodProject,
       "Project: ", "Language: Development", "\"Game.cfg\""},
      {"truncated project file", pairs, demoConfig, goodProject.substr(0, 10),
       "Project: ", "Language: Spanish", "\"Projects/Demo.prj\""},
      {"absurd count in project file", pairs, demoConfig, std::string("\xff\xff\xff\xff", 4) + "xyz",
       "Project: ", "Language: Spanish", "\"Projects/Demo.prj\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmptyFolder();
    boxes_.clear();
    // Main() reads the files only when it builds a window, so each case needs a new one.
    main_.reset();
    if (c.projects != "-") WriteFile("Projects.cfg", c.projects);
    if (c.config != "-") WriteFile("Game.cfg", c.config);
    WriteFile("Projects/Demo.prj", c.projectFile);
    Main();
    EXPECT_EQ(LabelText("lblProject"), c.project);
    EXPECT_EQ(LabelText("lblLang"), c.language);
    if (c.mentioned.isEmpty()) {
      EXPECT_TRUE(boxes_.empty()) << boxes_.front().text.toStdString();
    } else {
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(boxes_[0].kind, BoxKind::Error);
      EXPECT_TRUE(boxes_[0].text.contains(c.mentioned)) << boxes_[0].text.toStdString();
      EXPECT_TRUE(boxes_[0].text.contains(QDir::toNativeSeparators(QDir::currentPath())))
          << "names the folder it looked in: " << boxes_[0].text.toStdString();
    }
    // "-" stands for a missing file on both sides, so this catches a changed "Game.cfg" as well as
    // one created where there was none.
    EXPECT_EQ(QFile::exists("Game.cfg") ? ReadFile("Game.cfg") : "-", c.config) << "nothing written";
    // The same problems again on the next activation are not shown again.
    Main().FormActivate();
    // Boxes are shown from the event loop, after the activation; without this a repeated box would
    // go unnoticed.
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes_.size(), c.mentioned.isEmpty() ? 0u : 1u);
  }
}

// What the project list cannot offer, Setup does not overwrite: the project and scene
// "Game.cfg" held stay while the other settings change.
TEST_F(SetupDialogsTest, ProjectTheListCannotOfferIsKept) {
  struct Case {
    const char* what;
    std::string projects;  // "-" for none
  };
  // "dir" puts a folder where the list should be, so it cannot be read as a file by any user. The
  // last case has a good list that lacks the project named in "Game.cfg".
  const Case cases[] = {
      {"no Projects.cfg", "-"},
      {"Projects.cfg unreadable", "dir"},
      {"empty Projects.cfg", ""},
      {"project not listed", "Projects/Second.prj\r\nstart.scn\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmptyFolder();
    main_.reset();
    WriteProject("Projects/Demo.prj", "The Demo", "Data/Demo.fli");
    WriteProject("Projects/Second.prj", "Second Tale", "Data/Second.fli");
    if (c.projects == "dir")
      QDir().mkdir(QStringLiteral("Projects.cfg"));
    else if (c.projects != "-")
      WriteFile("Projects.cfg", c.projects);
    WriteFile("Game.cfg", kStandardConfig);
    ASSERT_TRUE(QFile::copy(QStringLiteral(QM_FAKE_GAME), QStringLiteral("Quenmoor")));

    Main();
    // -1 means that no list entry is chosen; the project then comes from "Game.cfg" itself.
    EXPECT_EQ(Main().settings().projectChoice, -1);
    EXPECT_EQ(LabelText("lblProject"), "Project: Projects/Demo.prj") << "the file the game will load";
    OpenSettings();
    EXPECT_EQ(Combo("cmbProject")->currentIndex(), -1);
    // Neither project has a string database here. Spanish is listed only because "Game.cfg"
    // already uses it; dropping it would change the language on Ok.
    EXPECT_EQ(Items("cmbLanguage"), (QStringList{"Development", "Spanish"})) << "the file's language stays";
    EXPECT_EQ(Combo("cmbLanguage")->currentText(), "Spanish");
    Combo("cmbDriver")->setCurrentIndex(0);
    Click(Settings(), "btnOk");
    std::string expected = kStandardConfig;
    // Only the driver may differ; the project, the scene and the language must come through
    // unchanged.
    expected.replace(expected.find(".DRIVER 1"), 9, ".DRIVER 0");
    EXPECT_EQ(ReadFile("Game.cfg"), expected);

    Main().FormActivate();
    Click(Main(), "btnPlay");
    EXPECT_EQ(ReadFile("Game.cfg"), expected) << "Play game keeps them too";
    for (int i = 0; i < 600 && !QFile::exists("launch-record.txt"); ++i) QTest::qWait(50);
    EXPECT_TRUE(QFile::exists("launch-record.txt")) << "and starts the game with them";
  }
}

// A game folder the player cannot write (an installed game): Setup reads the player's
// own copy once there is one, the game folder's until then, and saves only the copy.
TEST_F(SetupDialogsTest, PlayersOwnCopyOfGameCfgForASharedGameFolder) {
  WriteStandardGame();
  WriteFile("Game.cfg", kStandardConfig);
  ASSERT_TRUE(QFile::copy(QStringLiteral(QM_FAKE_GAME), QStringLiteral("Quenmoor")));
  // The folder does not exist yet, so the first save has to create it with its parents. The
  // trailing slash lets the file name simply be appended below.
  const QString own = QDir(folder_.path()).filePath(QStringLiteral("home/.config/quenmoor/"));
  // Built by hand because the config folder must be set before the activation reads "Game.cfg".
  // Main() returns this same window from here on.
  main_ = std::make_unique<TfmMain>();
  main_->SetProgramFolder(programFolder_);
  main_->SetConfigFolder(own);
  main_->FormActivate();
  EXPECT_EQ(LabelText("lblLang"), "Language: Spanish") << "the game folder's settings, before any copy";
  OpenSettings();
  Combo("cmbLanguage")->setCurrentText(QStringLiteral("English"));
  Click(Settings(), "btnOk");
  ASSERT_TRUE(boxes_.empty()) << boxes_.front().text.toStdString();
  std::string expected = kStandardConfig;
  expected.replace(expected.find(".LANGUAGE 2"), 11, ".LANGUAGE 1");
  EXPECT_EQ(ReadFile((own + "Game.cfg").toStdString()), expected) << "the folders are made for it";
  EXPECT_EQ(ReadFile("Game.cfg"), kStandardConfig) << "the game folder's stays as shipped";

  Main().FormActivate();
  EXPECT_EQ(LabelText("lblLang"), "Language: English") << "the copy is read first";
  Click(Main(), "btnPlay");
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(ReadFile("Game.cfg"), kStandardConfig);

  // The copy's folder cannot be made: the box names it, nothing else changes.
  main_.reset();
  boxes_.clear();
  // A plain file in the middle of the path makes creating the folder fail for every user, root
  // included, with "Not a directory".
  WriteFile("blocked", "a file where a folder should be");
  main_ = std::make_unique<TfmMain>();
  main_->SetConfigFolder(QDir(folder_.path()).filePath(QStringLiteral("blocked/quenmoor/")));
  main_->FormActivate();
  OpenSettings();
  Combo("cmbDriver")->setCurrentIndex(0);
  Click(Settings(), "btnOk");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text,
            QStringLiteral("Unable to write the file \"Game.cfg\" in the folder \"%1\": Not a directory.")
                .arg(QDir(folder_.path()).filePath(QStringLiteral("blocked/quenmoor"))));
  EXPECT_EQ(ReadFile("Game.cfg"), kStandardConfig);
}

// A list entry without a scene keeps the scene "Game.cfg" gave its project; another
// project gets what the list says.
TEST_F(SetupDialogsTest, ListWithoutASceneKeepsTheSceneOfGameCfg) {
  struct Case {
    const char* what;
    int project;  // chosen in the dialog
    const char* scene;
  };
  // The first list entry has an empty scene line. If it is the project "Game.cfg" already plays,
  // "intro.scn" is kept; the second entry brings its own "start.scn".
  const Case cases[] = {
      {"the project Game.cfg plays", 0, "intro.scn"},
      {"another project, whose scene the list names", 1, "start.scn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmptyFolder();
    main_.reset();
    WriteStandardGame();
    WriteFile("Projects.cfg", "Projects/Demo.prj\r\n\r\nProjects/Second.prj\r\nstart.scn\r\n");
    WriteFile("Game.cfg", kStandardConfig);
    Main();
    OpenSettings();
    Combo("cmbProject")->setCurrentIndex(c.project);
    // Gives the first case a real change, since Ok with unchanged settings writes nothing.
    Combo("cmbDriver")->setCurrentIndex(0);
    Click(Settings(), "btnOk");
    Preferences runtime;
    ASSERT_TRUE(runtime.Load("Game.cfg"));
    EXPECT_EQ(runtime.GetRunScene(), c.scene);
  }
}

// Unchanged settings need no write, so a Game.cfg the player cannot write does not
// stop the game; a write that fails says why, and nothing is lost or started.
TEST_F(SetupDialogsTest, GameCfgIsWrittenOnlyWhenItChanges) {
  namespace fs = std::filesystem;
  WriteStandardGame();
  WriteFile("Game.cfg", kStandardConfig);
  ASSERT_TRUE(QFile::copy(QStringLiteral(QM_FAKE_GAME), QStringLiteral("Quenmoor")));
  // A second name for the same file: any write, in place or by replacing the file,
  // shows in one of the two.
  fs::create_hard_link("Game.cfg", "Game.cfg.link");
  Main();
  OpenSettings();
  Click(Settings(), "btnOk");
  EXPECT_FALSE(Settings().isVisible());
  Main().FormActivate();
  Click(Main(), "btnPlay");
  // Replacing the file would put a new one under "Game.cfg" and leave the old one to the link
  // alone, so the count would drop to 1.
  EXPECT_EQ(fs::hard_link_count("Game.cfg"), 2u) << "Game.cfg was replaced";
  EXPECT_EQ(ReadFile("Game.cfg.link"), kStandardConfig) << "Game.cfg was rewritten";
  for (int i = 0; i < 600 && !QFile::exists("launch-record.txt"); ++i) QTest::qWait(50);
  EXPECT_TRUE(QFile::exists("launch-record.txt"));
  EXPECT_TRUE(boxes_.empty()) << boxes_.front().text.toStdString();
}

TEST_F(SetupDialogsTest, PlayGameLeavesAGameCfgItCannotReadByLineAsItIs) {
  // Written by hand: the game reads its keys, Setup's line positions find nothing.
  const std::string handWritten = "[\n  .PROJECT \"Projects/Second.prj\"\n  .DRIVER 1\n]\n";
  WriteStandardGame();
  WriteFile("Game.cfg", handWritten);
  ASSERT_TRUE(QFile::copy(QStringLiteral(QM_FAKE_GAME), QStringLiteral("Quenmoor")));
  Main().show();
  Click(Main(), "btnPlay");
  EXPECT_EQ(ReadFile("Game.cfg"), handWritten);
  EXPECT_FALSE(Main().isVisible()) << "the game starts";
  Preferences runtime;
  ASSERT_TRUE(runtime.Load("Game.cfg"));
  EXPECT_EQ(runtime.GetProjectPath(), "Projects/Second.prj");
}

TEST_F(SetupDialogsTest, ReadOnlyGameCfgStillPlays) {
  namespace fs = std::filesystem;
  WriteStandardGame();
  WriteFile("Game.cfg", kStandardConfig);
  ASSERT_TRUE(QFile::copy(QStringLiteral(QM_FAKE_GAME), QStringLiteral("Quenmoor")));
  // The folder keeps its execute bit so that files in it can still be opened. Without the write
  // bit nothing can be created or renamed there, which rules out saving through a temporary file
  // too.
  const auto readOnly = fs::perms::owner_read | fs::perms::owner_exec;
  fs::permissions("Game.cfg", fs::perms::owner_read);
  fs::permissions(".", readOnly);
  // Root is not held back by permission bits, so the test asks whether they take effect before it
  // relies on them.
  const bool enforced = !QFileInfo(QStringLiteral("Game.cfg")).isWritable();
  if (enforced) {
    // Only the closed window shows that the game started: in a read-only folder the fake game
    // cannot write its record. The checks here do not return early, so the permissions below are
    // restored even when one fails.
    Main().show();
    Click(Main(), "btnPlay");
    EXPECT_TRUE(boxes_.empty()) << boxes_.front().text.toStdString();
    EXPECT_FALSE(Main().isVisible()) << "the game starts";
  }
  // Restored before the skip, which leaves the function, so that the folder can be emptied
  // afterwards.
  fs::permissions(".", fs::perms::owner_all);
  fs::permissions("Game.cfg", fs::perms::owner_read | fs::perms::owner_write);
  if (!enforced) GTEST_SKIP() << "running as root, which writes read-only files anyway";
}

// A write that fails says why, keeps the dialog and what the file held, and starts no game.
TEST_F(SetupDialogsTest, FailedWriteSaysWhyAndKeepsTheDialog) {
  struct Case {
    const char* what;
    bool folderInTheWay;  // else the disk is full
    const char* reason;
  };
  // The full disk is played by a limit on file size, hence the system's reason "File too large".
  const Case cases[] = {
      // No user, not even root, can write where a folder stands.
      {"a folder where the file should be", true, "Is a directory"},
      {"a full disk", false, "File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmptyFolder();
    main_.reset();
    WriteStandardGame();
    if (c.folderInTheWay)
      ASSERT_TRUE(QDir().mkdir(QStringLiteral("Game.cfg")));
    else
      WriteFile("Game.cfg", kStandardConfig);
    ASSERT_TRUE(QFile::copy(QStringLiteral(QM_FAKE_GAME), QStringLiteral("Quenmoor")));
    Main().show();
    QCoreApplication::processEvents();  // the box about a missing Game.cfg
    boxes_.clear();
    OpenSettings();
    // Picks whichever driver is not selected, because unchanged settings would not be written and
    // nothing could fail.
    Combo("cmbDriver")->setCurrentIndex(Combo("cmbDriver")->currentIndex() == 1 ? 0 : 1);
    const int chosen = Combo("cmbDriver")->currentIndex();
    {
      // Large enough for what the test itself writes meanwhile, too small for Game.cfg.
      qmtest::FileSizeLimit full(c.folderInTheWay ? RLIM_INFINITY : 64);
      // The click stays inside the block because the limit object lives only until its end; the
      // checks below run without it.
      Click(Settings(), "btnOk");
    }
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].kind, BoxKind::Error);
    const QString message = QStringLiteral("Unable to write the file \"Game.cfg\" in the folder \"%1\": %2.")
                                .arg(QDir::toNativeSeparators(QDir::currentPath()), QLatin1String(c.reason));
    EXPECT_EQ(boxes_[0].text, message);
    EXPECT_TRUE(Settings().isVisible()) << "Ok keeps the dialog and its choices";
    EXPECT_EQ(Combo("cmbDriver")->currentIndex(), chosen);
    Settings().hide();
    if (!c.folderInTheWay) {
      EXPECT_EQ(ReadFile("Game.cfg"), kStandardConfig) << "the old file is whole";
    }
    // Hidden entries are listed too, so a temporary named after "Game.cfg" is found even if it is
    // hidden.
    EXPECT_TRUE(QDir().entryList({QStringLiteral("Game.cfg.*")}, QDir::AllEntries | QDir::Hidden).isEmpty())
        << "no temporary left";

    // Only the folder still stops a write at this point. In the other case the limit is gone, so
    // "Play game" could save and start the game.
    if (!c.folderInTheWay) continue;
    boxes_.clear();
    Click(Main(), "btnPlay");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, message);
    EXPECT_TRUE(Main().isVisible()) << "no game starts on settings it could not save";
    QTest::qWait(200);
    EXPECT_FALSE(QFile::exists("launch-record.txt"));
    Main().close();
  }
}

// The runtime delivered beside Setup is the one started, wherever Setup was started from.
TEST_F(SetupDialogsTest, PlayGameStartsTheRuntimeBesideSetupFirst) {
  struct Case {
    const char* what;
    bool besideSetup;
    bool inCurrent;
    const char* started;  // "beside", "current" or nothing
  };
  const Case cases[] = {
      {"a program of that name in the current folder too", true, true, "beside"},
      {"only beside Setup", true, false, "beside"},
      {"none beside Setup", false, true, "current"},
  };
  // Taken once, before the loop, so that both locations stay absolute paths.
  const QString game = QDir::currentPath();
  const QString program = QDir(game).filePath(QStringLiteral("program"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmptyFolder();
    main_.reset();
    WriteStandardGame();
    WriteFile("Game.cfg", kStandardConfig);
    QDir().mkpath(program);
    // Set after the old window is gone and before Main() builds the next, which takes the folder
    // over when it is created.
    programFolder_ = program;
    const QString beside = QDir(program).filePath(QStringLiteral("Quenmoor"));
    const QString current = QDir(game).filePath(QStringLiteral("Quenmoor"));
    if (c.besideSetup) {
      ASSERT_TRUE(QFile::copy(QStringLiteral(QM_FAKE_GAME), beside));
    }
    if (c.inCurrent) {
      ASSERT_TRUE(QFile::copy(QStringLiteral(QM_FAKE_GAME), current));
    }
    // Both copies have the same name, so the record cannot tell them apart; the path found is
    // therefore checked before the start.
    EXPECT_EQ(Main().FindRuntime(), std::string_view(c.started) == "beside" ? beside : current);
    Main().show();
    Click(Main(), "btnPlay");
    EXPECT_TRUE(boxes_.empty()) << boxes_.front().text.toStdString();
    for (int i = 0; i < 600 && !QFile::exists("launch-record.txt"); ++i) QTest::qWait(50);
    // Nine characters are "Quenmoor" and its line end, so a longer name such as "Quenmoor_Debug"
    // would not match. The path is relative, so the record must lie in the game folder even when
    // the program came from another one.
    EXPECT_EQ(ReadFile("launch-record.txt").substr(0, 9), "Quenmoor\n")
        << "started in the game folder, which holds its record";
  }
}

TEST_F(SetupDialogsTest, PlayGameWithoutAGameLeavesNoGameCfgBehind) {
  WriteStandardGame();
  Main().show();
  QCoreApplication::processEvents();  // the box about the missing Game.cfg
  boxes_.clear();
  Click(Main(), "btnPlay");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(boxes_[0].text.startsWith("Unable to find game executables.")) << boxes_[0].text.toStdString();
  // Setup holds default settings here, and they must not be saved when there is no game to start
  // with them.
  EXPECT_FALSE(QFile::exists("Game.cfg"));
  Main().close();
}

// Receives the addresses that would otherwise go to the browser. Qt calls the handler by its slot
// name, so the class needs Q_OBJECT and, being defined in a source file, the moc include at the
// end.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void open(const QUrl& url) { urls << url; }
};

TEST_F(SetupDialogsTest, LinkLabelOpensTheWebPageAndHidesWithoutOne) {
  WriteStandardGame();
  WriteFile("Game.cfg", kStandardConfig);
  Main().show();
  QLabel* link = Control<QLabel>(Main(), "lblWebPage");
  // isVisible() is true only when the parents are shown too, so the window has to be shown before
  // this check.
  EXPECT_EQ(link->isVisible(), !ProjectWebPage().isEmpty()) << "as the build configured it";

  const QString page = QStringLiteral("https://www.example.com/quenmoor/");
  Main().SetWebPage(page);
  EXPECT_TRUE(link->isVisible());
  EXPECT_EQ(link->text(), page);
  UrlCatcher catcher;
  // While this is set, https addresses go to the catcher and no browser opens. It is unset right
  // after the click, as the catcher lives only as long as this test.
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
  QTest::mouseClick(link, Qt::LeftButton);
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  ASSERT_EQ(catcher.urls.size(), 1);
  EXPECT_EQ(catcher.urls[0], QUrl(page));

  // No address: neither the link nor the sentence that leads to it.
  const QString lead = QStringLiteral("Get more information and learn how to become part of the project in");
  Main().SetWebPage({});
  EXPECT_FALSE(link->isVisible());
  // The sentence is found by its text, so it must match the label exactly.
  for (QLabel* label : Main().findChildren<QLabel*>()) {
    if (label->text() == lead) {
      EXPECT_FALSE(label->isVisible());
    }
  }
  Main().close();
}

TEST_F(SetupDialogsTest, FormsCarryTheirTextsAndScreenshotsAreSaved) {
  WriteStandardGame();
  WriteFile("Game.cfg", kStandardConfig);
  Main().show();
  QCoreApplication::processEvents();
  EXPECT_EQ(Main().windowTitle(), "Quenmoor Setup");
  const std::pair<const char*, const char*> buttons[] = {{"btnPlay", "Play game"},
                                                         {"btnSettings", "Settings"},
                                                         {"btnIntroVideo", "Intro video"},
                                                         {"btnExit", "Exit"}};
  for (const auto& [name, caption] : buttons) {
    EXPECT_EQ(Control<QPushButton>(Main(), name)->text(), caption);
    // Only the Tab bit is tested; the button may still take focus by a click.
    EXPECT_FALSE(Control<QPushButton>(Main(), name)->focusPolicy() & Qt::TabFocus)
        << name << " takes no tab stop";
  }
  EXPECT_EQ(LabelText("lblProject"), "Project: The Demo");
  EXPECT_EQ(LabelText("lblLang"), "Language: Spanish");

  OpenSettings();
  EXPECT_EQ(Settings().windowTitle(), "Settings");
  // The order of these lists is part of the file format, since the index is what gets saved:
  // "OpenGL" is .DRIVER 1 and "16X" is .MULTISAMPLE 4. Inserting an entry in the middle would
  // change the meaning of existing files.
  EXPECT_EQ(Items("cmbDriver"), (QStringList{"DirectX", "OpenGL"}));
  EXPECT_EQ(Items("cmbDepth"), (QStringList{"16 bits", "32 bits"}));
  EXPECT_EQ(Items("cmbMultisampling"), (QStringList{"None", "2X", "4X", "8X", "16X"}));
  EXPECT_EQ(Items("cmbModelsQuality"), (QStringList{"Low", "Medium", "High"}));
  EXPECT_EQ(Items("cmbTexturesQuality"), (QStringList{"Low", "Medium", "High"}));
  EXPECT_EQ(Control<QPushButton>(Settings(), "btnReset")->text(), "Reset to deafults");
  QSlider* speed = Control<QSlider>(Settings(), "tbTextSpeed");
  EXPECT_EQ(speed->minimum(), 0);
  // Eight positions, 0 to 7, cover the speeds 0.25 to 2.00.
  EXPECT_EQ(speed->maximum(), 7);
  EXPECT_EQ(speed->tickPosition(), QSlider::TicksAbove);

  // save() does not create folders, so the target has to exist first.
  QDir().mkpath(QStringLiteral(QM_SCREENSHOT_DIR));
  EXPECT_TRUE(Main().grab().save(QStringLiteral(QM_SCREENSHOT_DIR "/main_window.png")));
  EXPECT_TRUE(Settings().grab().save(QStringLiteral(QM_SCREENSHOT_DIR "/settings_dialog.png")));
  EXPECT_TRUE(Main().windowIcon().pixmap(128).save(QStringLiteral(QM_SCREENSHOT_DIR "/icon.png")));
  Settings().hide();
  Main().close();
}

}  // namespace

#include "setup_dialogs_test.moc"
