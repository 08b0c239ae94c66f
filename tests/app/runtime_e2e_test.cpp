// The built runtime as a real process, each case in its own directory with its own
// lock directory so that cases never see each other's instance.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "render/image.h"

// Last: Xlib's macros (None, Status, Bool) would change the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include "support/png_file.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Generous: a sanitizer build on a few busy cores may take many seconds to start or stop.
constexpr milliseconds kStartTimeout{60000};
// The last line start-up writes today. Later start-up work may add lines after it, so the
// checks below allow a log that has grown.
constexpr const char* kLateStartupLine = "Set scripts database: ";
constexpr const char* kMinimalConfig = "[\n  .DRIVER 1\n  .PROJECT \"Projects/Demo.prj\"\n]\n";
// How long a stop or close may take while the game is stuck.
constexpr milliseconds kStuckGameEndsWithin{3000};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

class Runtime {
 public:
  Runtime() = default;
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  ~Runtime() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // Another file of the program (a link in a folder of the test's own), and variables
  // added to (or replacing those of) the environment of the next Start.
  void SetProgram(const fs::path& program) { program_ = program; }
  void AddEnvironment(const std::string& variable) { extraEnv_.push_back(variable); }

  // What the program prints, on stdout and stderr alike, goes to stderrFile.
  void Start(const fs::path& dir, const fs::path& lockDir, const fs::path& stderrFile,
             const std::vector<std::string>& args = {}) {
    std::vector<std::string> own{"XDG_RUNTIME_DIR=" + lockDir.string(), "SDL_VIDEODRIVER=offscreen",
                                 "QM_NO_MESSAGE_BOXES=1",
                                 "QM_DEBUG_OUTPUT=1"};  // some runs watch the lines on stderr
    own.insert(own.end(), extraEnv_.begin(), extraEnv_.end());
    auto name = [](const std::string& var) { return var.substr(0, var.find('=') + 1); };
    auto setLater = [&](const std::string& var, std::size_t from) {
      for (std::size_t i = from; i < own.size(); ++i) {
        if (name(own[i]) == name(var)) return true;
      }
      return false;
    };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      if (!setLater(*e, 0)) env.push_back(*e);
    }
    for (std::size_t i = 0; i < own.size(); ++i) {
      if (!setLater(own[i], i + 1)) env.push_back(own[i]);
    }
    std::vector<std::string> argStrings{program_.string()};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (auto& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int errFd = open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    ASSERT_GE(errFd, 0);
    started_ = Clock::now();
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      dup2(errFd, STDERR_FILENO);
      dup2(errFd, STDOUT_FILENO);
      if (chdir(dir.c_str()) != 0) _exit(127);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    close(errFd);
  }

  // Reaps the process when it has ended, so the answer is the process's state now.
  bool running() {
    if (pid_ <= 0 || exited_) return false;
    if (waitpid(pid_, &status_, WNOHANG) == pid_) {
      exited_ = true;
      ended_ = Clock::now();
    }
    return !exited_;
  }

  // True when the process ended within timeout; its wait status is kept.
  bool WaitExit(milliseconds timeout) {
    if (exited_) return true;
    auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      pid_t r = waitpid(pid_, &status_, WNOHANG);
      if (r == pid_) {
        exited_ = true;
        ended_ = Clock::now();
        return true;
      }
      std::this_thread::sleep_for(milliseconds(2));
    }
    return false;
  }

  void Signal(int sig) const { kill(pid_, sig); }

  bool exitedNormally() const { return exited_ && WIFEXITED(status_); }
  int exitStatus() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
  pid_t pid() const { return pid_; }
  milliseconds lifetime() const { return std::chrono::duration_cast<milliseconds>(ended_ - started_); }

 private:
  fs::path program_ = QM_RUNTIME_PATH;
  std::vector<std::string> extraEnv_;
  pid_t pid_ = -1;
  int status_ = 0;
  bool exited_ = false;
  Clock::time_point started_, ended_;
};

class RuntimeE2E : public testing::Test {
 protected:
  void SetUp() override {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    root_ = fs::current_path() / name;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec_);
    fs::remove_all(root_, ec_);
    fs::create_directories(root_ / "run");
    lockDir_ = root_ / "run";
  }

  void TearDown() override {
    // A read-only case leaves its directory locked; open it again for the next run.
    for (auto& entry : fs::recursive_directory_iterator(root_, ec_)) {
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec_);
    }
  }

  fs::path GameDir(const std::string& name, const char* config = kMinimalConfig) {
    fs::path dir = root_ / name;
    fs::create_directories(dir);
    if (config) std::ofstream(dir / "Game.cfg", std::ios::binary) << config;
    // The demo's content, shared read-only with the built game folder.
    for (const char* content :
         {"Projects", "Data", "Fonts", "Gfx", "Sounds", "Scripts", "Videos", "Models", "Scenes"}) {
      fs::path source = fs::path(QM_GAME_DIR) / content;
      if (fs::exists(source)) fs::create_directory_symlink(source, dir / content, ec_);
    }
    return dir;
  }

  // The game folder's file (as "Models/Hero.cmo") replaced by what damage makes of its
  // bytes, or taken away when that is nullopt; the rest of its folder stays shared.
  static void Damage(const fs::path& dir, const fs::path& file,
                     const std::function<std::optional<std::string>(std::string)>& damage) {
    const fs::path folder = dir / file.parent_path();
    std::error_code ec;
    fs::remove(folder, ec);  // the shared folder's link
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(fs::path(QM_GAME_DIR) / file.parent_path()))
      fs::create_symlink(entry.path(), folder / entry.path().filename());
    fs::remove(dir / file);
    if (auto bytes = damage(ReadFile(fs::path(QM_GAME_DIR) / file)))
      std::ofstream(dir / file, std::ios::binary) << *bytes;
  }

  fs::path StderrFile(const std::string& name) const { return root_ / (name + ".stderr"); }

  // The program as a file in dir (a hard link, else a copy): the folder it starts from
  // then is dir, not the built game folder.
  fs::path ProgramIn(const fs::path& dir) {
    fs::create_directories(dir);
    fs::path program = dir / fs::path(QM_RUNTIME_PATH).filename();
    fs::create_hard_link(QM_RUNTIME_PATH, program, ec_);
    if (ec_) fs::copy_file(QM_RUNTIME_PATH, program, fs::copy_options::overwrite_existing);
    return program;
  }

  // True once the run started with commandLine has written its start-up to file (Game.log,
  // or stderr when there is no log); an earlier run's lines before it do not count.
  static bool WaitStartedUp(const fs::path& file, const std::string& commandLine) {
    const std::string runStart = "[COMMAND LINE]: ";
    auto deadline = Clock::now() + kStartTimeout;
    while (Clock::now() < deadline) {
      const std::string text = ReadFile(file);
      const std::size_t at = text.rfind(runStart);
      const std::size_t end = at + runStart.size() + commandLine.size();
      // Game.log ends its lines with CR LF, stderr with LF.
      if (at != std::string::npos && end < text.size() &&
          text.compare(at, end - at, runStart + commandLine) == 0 &&
          (text[end] == '\r' || text[end] == '\n') && text.find(kLateStartupLine, at) != std::string::npos) {
        return true;
      }
      std::this_thread::sleep_for(milliseconds(5));
    }
    return false;
  }

  // The instance has written its start-up and is still running.
  static void WaitRunning(const fs::path& file, Runtime& runtime, const std::string& commandLine = "") {
    ASSERT_TRUE(WaitStartedUp(file, commandLine)) << "start-up did not finish in " << file << ":\n"
                                                  << ReadFile(file);
    ASSERT_TRUE(runtime.running()) << "the runtime ended on its own:\n" << ReadFile(file);
  }

  static std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  static void ExpectCleanStop(Runtime& runtime, const fs::path& log, int sig = SIGTERM) {
    runtime.Signal(sig);
    ASSERT_TRUE(runtime.WaitExit(kStartTimeout)) << "the runtime ignored signal " << sig;
    EXPECT_TRUE(runtime.exitedNormally()) << "killed instead of leaving through the exit sequence";
    EXPECT_EQ(runtime.exitStatus(), 0);
    std::vector<std::string> vfsLines;
    for (const std::string& line : Lines(ReadFile(log))) {
      if (line.rfind("[VFS]: ", 0) == 0) vfsLines.push_back(line);
    }
    ASSERT_FALSE(vfsLines.empty()) << ReadFile(log);
    EXPECT_EQ(vfsLines.back(), "[VFS]: ShutDown\r");
  }

  fs::path root_;
  fs::path lockDir_;
  std::error_code ec_;
};

TEST_F(RuntimeE2E, SecondInstanceLeavesSilentlyWhileTheFirstRuns) {
  fs::path dir = GameDir("game");
  Runtime first;
  first.Start(dir, lockDir_, StderrFile("first"));
  WaitRunning(dir / "Game.log", first);
  const std::string logBefore = ReadFile(dir / "Game.log");
  const auto writtenBefore = fs::last_write_time(dir / "Game.log");

  Runtime second;
  second.Start(dir, lockDir_, StderrFile("second"));
  ASSERT_TRUE(second.WaitExit(kStartTimeout)) << "the second instance did not leave";
  EXPECT_TRUE(second.exitedNormally());
  EXPECT_EQ(second.exitStatus(), 0);
  // It waits about 100 ms for the lock, not until the first ends; the upper bound leaves
  // room for a slow start on a busy machine.
  EXPECT_GE(second.lifetime(), milliseconds(100));
  EXPECT_LT(second.lifetime(), milliseconds(5000));
  // The first instance may still add lines; the second neither restarts the log nor
  // writes to it.
  const std::string logAfter = ReadFile(dir / "Game.log");
  EXPECT_EQ(logAfter.rfind(logBefore, 0), 0u) << "the second instance rewrote Game.log:\n" << logAfter;
  EXPECT_EQ(Count(logAfter, "[COMMAND LINE]: "), 1u) << "the second instance wrote to Game.log:\n"
                                                     << logAfter;
  if (logAfter == logBefore) {
    EXPECT_EQ(fs::last_write_time(dir / "Game.log"), writtenBefore);
  }
  EXPECT_EQ(ReadFile(StderrFile("second")), "") << "the second instance is not silent";

  ASSERT_TRUE(first.running());
  ExpectCleanStop(first, dir / "Game.log");
}

TEST_F(RuntimeE2E, StartAfterAKilledInstanceRunsNormally) {
  fs::path dir = GameDir("game");
  {
    Runtime crashed;
    // A word of its own on the command line tells its log from the next run's.
    crashed.Start(dir, lockDir_, StderrFile("crashed"), {"crashed"});
    WaitRunning(dir / "Game.log", crashed, "crashed");
    crashed.Signal(SIGKILL);
    ASSERT_TRUE(crashed.WaitExit(kStartTimeout));
  }
  Runtime next;
  next.Start(dir, lockDir_, StderrFile("next"));
  WaitRunning(dir / "Game.log", next);
  ExpectCleanStop(next, dir / "Game.log");
  // The log starts afresh: one run's lines only.
  std::vector<std::string> lines = Lines(ReadFile(dir / "Game.log"));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "[COMMAND LINE]: \r");
}

TEST_F(RuntimeE2E, MissingPreferencesFileFailsWithItsMessage) {
  fs::path dir = GameDir("game", nullptr);
  Runtime runtime;
  // Neither the current folder nor the program's own holds a Game.cfg.
  runtime.SetProgram(ProgramIn(root_ / "bin"));
  runtime.Start(dir, lockDir_, StderrFile("runtime"));
  ASSERT_TRUE(runtime.WaitExit(kStartTimeout)) << "still running without Game.cfg";
  EXPECT_TRUE(runtime.exitedNormally());
  EXPECT_NE(runtime.exitStatus(), 0) << "a failed start reported success";
  // The message says where the file was looked for.
  const std::string message =
      "Failed to read the preferences file: game.cfg in the folder \"" + dir.string() + "\"";
  const std::string log = ReadFile(dir / "Game.log");
  EXPECT_NE(log.find("[ERROR]: " + message + "\r\n"), std::string::npos) << log;
  // Without a display the box's text goes to stderr.
  EXPECT_NE(ReadFile(StderrFile("runtime")).find(message), std::string::npos);
}

class RuntimeStopSignal : public RuntimeE2E, public testing::WithParamInterface<int> {};

TEST_P(RuntimeStopSignal, EndsThroughTheExitSequence) {
  fs::path dir = GameDir("game");
  Runtime runtime;
  // The command line is logged as data: a percent sign is no format directive. The scene
  // exists, so the direct-scene run goes on until the signal.
  runtime.Start(dir, lockDir_, StderrFile("runtime"), {"*windowed", "100%s%n", "*scene", "Farm"});
  WaitRunning(dir / "Game.log", runtime, "*windowed 100%s%n *scene Farm");
  ExpectCleanStop(runtime, dir / "Game.log", GetParam());

  const std::string log = ReadFile(dir / "Game.log");
  std::vector<std::string> lines = Lines(log);
  ASSERT_GE(lines.size(), 3u) << log;
  EXPECT_EQ(lines[0], "[COMMAND LINE]: *windowed 100%s%n *scene Farm\r");
  EXPECT_EQ(lines[1], "[VFS]: Init\r");
  EXPECT_EQ(lines.back(), "[VFS]: ShutDown\r");
  for (const std::string& line : lines) {
    EXPECT_TRUE(!line.empty() && line.back() == '\r') << "line without CR LF: " << line;
  }
  EXPECT_EQ(log.back(), '\n');
}

INSTANTIATE_TEST_SUITE_P(Signals, RuntimeStopSignal, testing::Values(SIGTERM, SIGINT),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

// A game folder the player cannot write keeps nothing of the player's: the log goes to
// the XDG state folder under the project's name.
TEST_F(RuntimeE2E, ReadOnlyGameFolderLogsToThePlayersStateFolder) {
  if (geteuid() == 0) {
    GTEST_SKIP() << "running as root, which writes into read-only directories anyway (the installed "
                    "game's test plays as another user)";
  }
  fs::path dir = GameDir("game");
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  Runtime runtime;
  runtime.AddEnvironment("XDG_STATE_HOME=" + (root_ / "state").string());
  runtime.AddEnvironment("XDG_CONFIG_HOME=" + (root_ / "config").string());
  const fs::path log = root_ / "state" / "quenmoor" / "Demo" / "Game.log";
  runtime.Start(dir, lockDir_, StderrFile("runtime"));
  WaitRunning(log, runtime);
  ExpectCleanStop(runtime, log);
  EXPECT_FALSE(fs::exists(dir / "Game.log"));
  EXPECT_NE(ReadFile(log).find("[COMMAND LINE]: "), std::string::npos)
      << "the lines before the log's place was known";
}

// QM_GAME_FOLDER names the game folder, wherever the program and its start are.
TEST_F(RuntimeE2E, GameFolderVariableChoosesTheFolder) {
  fs::path game = GameDir("game");
  fs::path elsewhere = root_ / "elsewhere";
  fs::create_directories(elsewhere);
  std::ofstream(elsewhere / "Game.cfg") << "[\n  .DRIVER 7\n]\n";  // would not start
  Runtime runtime;
  runtime.AddEnvironment("QM_GAME_FOLDER=" + game.string());
  runtime.Start(elsewhere, lockDir_, StderrFile("runtime"));
  WaitRunning(game / "Game.log", runtime);
  ExpectCleanStop(runtime, game / "Game.log");
  EXPECT_FALSE(fs::exists(elsewhere / "Game.log"));
}

// --help names the folders this start would use.
TEST_F(RuntimeE2E, HelpPrintsTheFoldersInUse) {
  fs::path game = GameDir("game");
  const fs::path out = StderrFile("help");
  Runtime runtime;
  runtime.Start(game, lockDir_, out, {"--help"});
  ASSERT_TRUE(runtime.WaitExit(kStartTimeout));
  EXPECT_EQ(runtime.exitStatus(), 0);
  const std::string text = ReadFile(out);
  for (const std::string& line :
       {"  game folder    " + game.string() + " (writable: it keeps Game.cfg and Game.log)",
        "  Game.cfg       " + game.string() + "/Game.cfg", "  Game.log       " + game.string() + "/Game.log"})
    EXPECT_NE(text.find(line + "\n"), std::string::npos) << line << "\n" << text;
  EXPECT_FALSE(fs::exists(game / "Game.log")) << "--help starts no game";
}

TEST_F(RuntimeE2E, StartedElsewhereItPlaysInItsOwnFolder) {
  fs::path game = GameDir("game");
  fs::path elsewhere = root_ / "elsewhere";
  fs::create_directories(elsewhere);
  Runtime runtime;
  runtime.SetProgram(ProgramIn(game));
  runtime.Start(elsewhere, lockDir_, StderrFile("runtime"));
  WaitRunning(game / "Game.log", runtime);
  ExpectCleanStop(runtime, game / "Game.log");
  EXPECT_NE(ReadFile(game / "Game.log").find("[VFS]: Opening file: " + (game / "Game.cfg").string()),
            std::string::npos);
  EXPECT_TRUE(fs::is_empty(elsewhere)) << "the folder it was started from got files";
}

TEST_F(RuntimeE2E, ClosingTheWindowEndsTheGameWhileNoScreenIsOpen) {
  fs::path dir = GameDir("game");
  std::ofstream(dir / "close.replay") << "0 close\n";
  Runtime runtime;
  runtime.AddEnvironment("QM_INPUT_REPLAY=" + (dir / "close.replay").string());
  runtime.Start(dir, lockDir_, StderrFile("runtime"), {"*windowed"});
  ASSERT_TRUE(runtime.WaitExit(kStartTimeout)) << "the close request was ignored:\n"
                                               << ReadFile(dir / "Game.log");
  EXPECT_TRUE(runtime.exitedNormally());
  EXPECT_EQ(runtime.exitStatus(), 0);
  const std::vector<std::string> lines = Lines(ReadFile(dir / "Game.log"));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "[VFS]: ShutDown\r") << "it did not leave through the exit sequence";
  EXPECT_NE(ReadFile(dir / "Game.log").find("[GAME]: StopGame"), std::string::npos);
}

// The player's way through the demo, replayed: Enter on "New game" loads the farm yard,
// Escape asks, Left and Enter leave to the main menu, Up wraps to "Exit" and Enter ends
// the program. The pauses between the steps leave a slow start and the scene's loading
// far behind.
TEST_F(RuntimeE2E, FromTheMainMenuIntoTheYardBackAndExit) {
  fs::path dir =
      GameDir("game", "[\n  .DRIVER 1\n  .PROJECT \"Projects/Demo.prj\"\n  .RUNSCENE \"Farm\"\n]\n");
  std::ofstream(dir / "menu.replay") << "1500 keydown Return\n1550 keyup Return\n"
                                        "9000 keydown Escape\n9050 keyup Escape\n"
                                        "9500 keydown Left\n9550 keyup Left\n"
                                        "10000 keydown Return\n10050 keyup Return\n"
                                        "16000 keydown Up\n16050 keyup Up\n"
                                        "16500 keydown Return\n16550 keyup Return\n";
  Runtime runtime;
  runtime.AddEnvironment("QM_INPUT_REPLAY=" + (dir / "menu.replay").string());
  runtime.Start(dir, lockDir_, StderrFile("runtime"), {"*windowed"});
  ASSERT_TRUE(runtime.WaitExit(kStartTimeout)) << "still running:\n" << ReadFile(dir / "Game.log");
  EXPECT_TRUE(runtime.exitedNormally());
  EXPECT_EQ(runtime.exitStatus(), 0);
  const std::string log = ReadFile(dir / "Game.log");
  for (const char* step : {"Gfx/MainMenu.png", "Gfx/Loading.png", "Scenes/Farm.scn", "Scenes/Farm_Yard.png",
                           "[GAME]: StopGame"}) {
    EXPECT_NE(log.find(step), std::string::npos) << step << "\n" << log;
  }
  EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}

// The console in the built program: Tab in the yard opens it, a typed line switches the
// camera (the scene manager logs the switch; the console itself logs nothing), Tab
// closes it. The pauses keep Tab and the typing in frames of their own on a busy machine.
TEST_F(RuntimeE2E, TabOpensTheConsoleInTheYardAndItsCommandsRun) {
  fs::path dir = GameDir("game");
  std::ofstream(dir / "console.replay")
      << "2000 keydown Tab\n2050 keyup Tab\n"
         "4000 text stats_showFps 1\n4050 keydown Return\n4100 keyup Return\n"
         "5000 text scene_setCamera 1\n5050 keydown Return\n5100 keyup Return\n"
         "7000 keydown Tab\n7050 keyup Tab\n";
  Runtime runtime;
  runtime.AddEnvironment("QM_INPUT_REPLAY=" + (dir / "console.replay").string());
  runtime.Start(dir, lockDir_, StderrFile("runtime"), {"*windowed", "*scene", "Farm"});
  WaitRunning(dir / "Game.log", runtime, "*windowed *scene Farm");
  const std::string marker = "[GAMESCENEMANAGER]: Current scene camera: 1";
  const auto deadline = Clock::now() + kStartTimeout;
  while (ReadFile(dir / "Game.log").find(marker) == std::string::npos && Clock::now() < deadline) {
    ASSERT_TRUE(runtime.running()) << ReadFile(dir / "Game.log");
    std::this_thread::sleep_for(milliseconds(5));
  }
  EXPECT_NE(ReadFile(dir / "Game.log").find(marker), std::string::npos) << ReadFile(dir / "Game.log");
  ExpectCleanStop(runtime, dir / "Game.log");
}

// The yard through either driver, as Setup's ".DRIVER" choice starts it: each run logs
// its driver and saves a frame of the yard. (How alike the drivers draw is the render
// and scene tests' business: here the yard is still fading in, at each run's own pace.)
TEST_F(RuntimeE2E, EachDriverShowsTheYard) {
  struct Run {
    const char* value;
    const char* line;
  } runs[] = {{"0", "[ENGINE]: Init [Driver = DIRECTX]"}, {"1", "[ENGINE]: Init [Driver = OPENGL]"}};
  for (const Run& run : runs) {
    const std::string config = std::string("[\n  .DRIVER ") + run.value +
                               "\n  .PROJECT \"Projects/Demo.prj\"\n  .RUNSCENE \"Farm\"\n]\n";
    fs::path dir = GameDir(std::string("driver") + run.value, config.c_str());
    Runtime runtime;
    runtime.AddEnvironment("QM_CAPTURE_FRAME=20");
    runtime.AddEnvironment("QM_CAPTURE_PATH=" + (dir / "frame.png").string());
    runtime.Start(dir, lockDir_, StderrFile(std::string("driver") + run.value),
                  {"*windowed", "*scene", "Farm"});
    const auto deadline = Clock::now() + kStartTimeout;
    while (ReadFile(dir / "Game.log").find("Frame 20 saved") == std::string::npos &&
           Clock::now() < deadline) {
      ASSERT_TRUE(runtime.running()) << ReadFile(dir / "Game.log");
      std::this_thread::sleep_for(milliseconds(5));
    }
    const std::string log = ReadFile(dir / "Game.log");
    EXPECT_NE(log.find(run.line), std::string::npos) << log;
    ExpectCleanStop(runtime, dir / "Game.log");
    Image frame(nullptr);
    ASSERT_TRUE(qmtest::LoadPngFile((dir / "frame.png").string(), &frame)) << log;
    ASSERT_EQ(frame.GetWidth(), 640);
    ASSERT_EQ(frame.GetHeight(), 480);
    // Not one plain colour: the yard is on screen (the interface's text below it).
    long unlikeCorner = 0;
    const std::uint8_t* pixels = frame.GetPixels();
    for (int y = 0; y < 400; ++y) {
      const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * frame.GetStride();
      for (int x = 0; x < 640 * 4; x += 4) unlikeCorner += std::abs(int(row[x + 1]) - int(pixels[1])) > 4;
    }
    EXPECT_GT(unlikeCorner, 640 * 40) << "driver " << run.value << ": the frame shows no yard";
  }
}

// The player's own names are taken as given: a project and a scene named on the command
// line by paths outside the game folder start the game, and the files they name come
// from inside the folder as ever.
TEST_F(RuntimeE2E, ThePlayersProjectAndSceneMayLieOutsideTheGameFolder) {
  fs::path dir = GameDir("game");
  const fs::path elsewhere = root_ / "elsewhere";
  fs::create_directories(elsewhere);
  fs::copy_file(fs::path(QM_GAME_DIR) / "Projects/Demo.prj", elsewhere / "Demo.prj");
  fs::copy_file(fs::path(QM_GAME_DIR) / "Scenes/Farm.scn", elsewhere / "Farm.scn");
  Runtime runtime;
  runtime.Start(dir, lockDir_, StderrFile("runtime"),
                {"*windowed", "*project", (elsewhere / "Demo.prj").string(), "*scene",
                 (elsewhere / "Farm.scn").string()});
  const auto deadline = Clock::now() + kStartTimeout;
  while (ReadFile(dir / "Game.log").find("Current scene camera: 0") == std::string::npos &&
         Clock::now() < deadline) {
    ASSERT_TRUE(runtime.running()) << ReadFile(dir / "Game.log");
    std::this_thread::sleep_for(milliseconds(5));
  }
  const std::string log = ReadFile(dir / "Game.log");
  EXPECT_NE(log.find("Current scene camera: 0"), std::string::npos) << log;
  EXPECT_NE(log.find("Opening file: " + (elsewhere / "Farm.scn").string()), std::string::npos) << log;
  EXPECT_EQ(log.find("refused"), std::string::npos) << log;
  ExpectCleanStop(runtime, dir / "Game.log");
}

class RuntimeUsage : public RuntimeE2E, public testing::WithParamInterface<const char*> {};

TEST_P(RuntimeUsage, PrintsTheSwitchesAndEnds) {
  fs::path dir = GameDir("game", nullptr);
  Runtime runtime;
  runtime.SetProgram(ProgramIn(root_ / "bin"));
  runtime.Start(dir, lockDir_, StderrFile("runtime"), {GetParam()});
  ASSERT_TRUE(runtime.WaitExit(kStartTimeout));
  EXPECT_EQ(runtime.exitStatus(), 0);
  const std::string printed = ReadFile(StderrFile("runtime"));
  for (const char* part : {"Usage: Quenmoor", "*windowed", "*project", "*scene", "XDG_RUNTIME_DIR",
                           "QM_NO_MESSAGE_BOXES", "QM_INPUT_REPLAY", "QM_CAPTURE_FRAME", "QM_FRAME_PACING"}) {
    EXPECT_NE(printed.find(part), std::string::npos) << "no " << part << " in:\n" << printed;
  }
  EXPECT_FALSE(fs::exists(dir / "Game.log")) << "asking for help started the game";
}

INSTANTIATE_TEST_SUITE_P(Switches, RuntimeUsage, testing::Values("--help", "-h"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param[1] == '-' ? "LongForm" : "ShortForm");
                         });

// A private X server (Xvfb) for the cases that need a real window system, and what a
// window manager would do with the runtime's window.
class XServer {
 public:
  XServer() = default;
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  ~XServer() {
    if (display_) XCloseDisplay(display_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

  // False when no server could be started. Xvfb names its display once it is ready.
  bool Start() {
    int ready[2];
    if (pipe(ready) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      const std::string fd = std::to_string(ready[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "800x600x24",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    std::string number;
    char c = 0;
    while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    close(ready[0]);
    if (number.empty()) return false;
    name_ = ":" + number;
    display_ = XOpenDisplay(name_.c_str());
    return display_ != nullptr;
  }
  const std::string& name() const { return name_; }

  // The top-level window of a process (SDL sets _NET_WM_PID), 0 while it has none.
  Window WindowOf(pid_t pid) {
    const Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", False);
    Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(display_, root, &root, &parent, &children, &count)) return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
      Atom type = 0;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(display_, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                             &after, &data) == Success &&
          data && items == 1 && *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(pid)) {
        found = children[i];
      }
      if (data) XFree(data);
    }
    if (children) XFree(children);
    return found;
  }

  // What a window manager sends when the player clicks the window's close button.
  void RequestClose(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
  }

 private:
  pid_t pid_ = -1;
  std::string name_;
  Display* display_ = nullptr;
};

class StuckGameE2E : public RuntimeE2E {
 protected:
  // The demo's game with its yard's scene script replaced by one that gets stuck in a C
  // function for good.
  fs::path StuckGameDir(const char* config = kMinimalConfig) {
    fs::path dir = GameDir("game", config);
    fs::remove(dir / "Scripts");
    const fs::path scripts = dir / "Scripts" / "Demo";
    fs::create_directories(scripts);
    for (const auto& entry : fs::directory_iterator(fs::path(QM_GAME_DIR) / "Scripts" / "Demo")) {
      if (entry.path().filename() != "Farm.sc")
        fs::create_symlink(entry.path(), scripts / entry.path().filename());
    }
    std::ofstream(scripts / "Farm.sc") << "os.date('%Q')\n";
    return dir;
  }

  void StartStuck(Runtime& runtime, const fs::path& dir) {
    runtime.AddEnvironment(std::string("LD_PRELOAD=") + QM_STUCK_IN_C_PATH);
    // A sanitizer build's runtime would refuse a library preloaded before its own.
    const char* asan = std::getenv("ASAN_OPTIONS");
    runtime.AddEnvironment(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0");
    runtime.Start(dir, lockDir_, StderrFile("runtime"), {"*windowed", "*scene", "Farm"});
    const auto deadline = Clock::now() + kStartTimeout;
    while (ReadFile(StderrFile("runtime")).find("stuck in C: strftime never returns") == std::string::npos) {
      ASSERT_TRUE(runtime.running()) << ReadFile(dir / "Game.log");
      ASSERT_LT(Clock::now(), deadline) << "the script never got stuck:\n" << ReadFile(dir / "Game.log");
      std::this_thread::sleep_for(milliseconds(5));
    }
  }

  // Gone within the limit, with status 1 and the watchdog's line last in a closed log.
  static void ExpectEndedStuck(Runtime& runtime, const fs::path& dir, Clock::time_point asked,
                               const std::string& lastLine) {
    ASSERT_TRUE(runtime.WaitExit(kStartTimeout)) << "still running:\n" << ReadFile(dir / "Game.log");
    EXPECT_LT(Clock::now() - asked, kStuckGameEndsWithin);
    EXPECT_TRUE(runtime.exitedNormally()) << "killed by a signal instead of ending itself";
    EXPECT_EQ(runtime.exitStatus(), 1);
    const std::string log = ReadFile(dir / "Game.log");
    const std::vector<std::string> lines = Lines(log);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), lastLine + "\r") << log;
    EXPECT_EQ(Count(log, "[GAME]: ERROR"), 1u) << log;
  }
};

TEST_F(StuckGameE2E, AStopSignalEndsAGameStuckInC) {
  const fs::path dir = StuckGameDir();
  Runtime runtime;
  StartStuck(runtime, dir);
  const auto asked = Clock::now();
  runtime.Signal(SIGTERM);
  ExpectEndedStuck(
      runtime, dir, asked,
      "[GAME]: ERROR The game did not stop within 2 seconds of a stop signal (stuck): it ends now.");
}

TEST_F(StuckGameE2E, AWindowCloseRequestEndsAGameStuckInC) {
  XServer x;
  if (!x.Start()) GTEST_SKIP() << "no X server (Xvfb) to show a window on";
  const fs::path dir = StuckGameDir("[\n  .DRIVER 0\n  .PROJECT \"Projects/Demo.prj\"\n]\n");
  Runtime runtime;
  runtime.AddEnvironment("SDL_VIDEODRIVER=x11");
  runtime.AddEnvironment("DISPLAY=" + x.name());
  StartStuck(runtime, dir);
  const Window window = x.WindowOf(runtime.pid());
  ASSERT_NE(window, 0u) << "the game has no window on " << x.name();
  const auto asked = Clock::now();
  x.RequestClose(window);
  ExpectEndedStuck(runtime, dir, asked,
                   "[GAME]: ERROR The game did not take the window's close request within 2 seconds (stuck): "
                   "it ends now.");
}

struct DamagedFile {
  const char* name;
  const char* file;
  std::function<std::optional<std::string>(std::string)> damage;
  const char* driver;             // the ".DRIVER" value
  std::vector<std::string> args;  // what it is started with
  const char* warning;            // the line the damage gives
};

void PrintTo(const DamagedFile& c, std::ostream* os) {
  *os << c.name;
}

class RuntimeDamagedFile : public RuntimeE2E, public testing::WithParamInterface<DamagedFile> {};

// A damaged game file the game can do without is named once in the log, and the game goes
// on without it (the intro plays inside the start-up, so a frame drawn means it ended).
TEST_P(RuntimeDamagedFile, IsNamedInAWarningAndTheGameGoesOn) {
  const DamagedFile& c = GetParam();
  const std::string config =
      std::string("[\n  .DRIVER ") + c.driver + "\n  .PROJECT \"Projects/Demo.prj\"\n]\n";
  fs::path dir = GameDir("game", config.c_str());
  Damage(dir, c.file, c.damage);
  Runtime runtime;
  // A frame drawn after the damage was met: the game went on.
  runtime.AddEnvironment("QM_CAPTURE_FRAME=5");
  runtime.AddEnvironment("QM_CAPTURE_PATH=" + (dir / "frame.png").string());
  runtime.Start(dir, lockDir_, StderrFile("runtime"), c.args);
  const std::string warning = std::string(c.warning) + "\r\n";
  const auto deadline = Clock::now() + kStartTimeout;
  for (std::string log; Clock::now() < deadline; std::this_thread::sleep_for(milliseconds(5))) {
    log = ReadFile(dir / "Game.log");
    if (log.find(warning) != std::string::npos && log.find("Frame 5 saved") != std::string::npos) break;
    ASSERT_TRUE(runtime.running()) << log;
  }
  ExpectCleanStop(runtime, dir / "Game.log");
  const std::string log = ReadFile(dir / "Game.log");
  EXPECT_EQ(Count(log, warning), 1u) << log;
  EXPECT_NE(log.find("Frame 5 saved"), std::string::npos) << "the game drew no frame:\n" << log;
}

INSTANTIATE_TEST_SUITE_P(
    Files, RuntimeDamagedFile,
    testing::Values(
        DamagedFile{
            "HeroCollisionDeleted",
            "Models/Hero.cmo",
            [](std::string) -> std::optional<std::string> { return std::nullopt; },
            "1",
            {"*windowed", "*scene", "Farm"},
            "[ENTITY]: WARNING No collision model Models/Hero.cmo; the entity is picked by its bounds."},
        DamagedFile{
            "HeroCollisionHalved",
            "Models/Hero.cmo",
            [](std::string bytes) -> std::optional<std::string> { return bytes.substr(0, bytes.size() / 2); },
            "1",
            {"*windowed", "*scene", "Farm"},
            "[ENTITY]: WARNING The collision model Models/Hero.cmo is damaged; the entity is picked by its "
            "bounds."},
        DamagedFile{
            "IntroCutToOneKilobyte",
            "Videos/Vennacre0001.mpg",
            [](std::string bytes) -> std::optional<std::string> { return bytes.substr(0, 1024); },
            "0",
            {"*windowed"},
            "[VIDEO]: WARNING Videos/Vennacre0001.mpg is damaged: it ends inside a picture (the file is "
            "cut short)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RuntimeE2E, ADirectSceneThatCannotBeLoadedIsNamedAndFailsTheStart) {
  fs::path dir = GameDir("game");
  Runtime runtime;
  runtime.Start(dir, lockDir_, StderrFile("runtime"), {"*scene", "Nope"});
  ASSERT_TRUE(runtime.WaitExit(kStartTimeout)) << ReadFile(dir / "Game.log");
  EXPECT_TRUE(runtime.exitedNormally());
  EXPECT_EQ(runtime.exitStatus(), 1);
  const std::string log = ReadFile(dir / "Game.log");
  EXPECT_NE(log.find("[ERROR]: Failed to load scene. Scene \"Nope\", file \"Scenes/Nope.scn\".\r\n"),
            std::string::npos)
      << log;
}

}  // namespace
