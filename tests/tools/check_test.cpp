// qmtool check on the demo's game folder as the tools built it (nothing to say), and on
// a copy broken the ways game makers break theirs: each problem printed once, with its
// file and line, and the status 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "databases/string_manager.h"
#include "qmtool_run.h"

namespace fs = std::filesystem;

namespace {

using qmtest::RunQmtool;

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The game folder without its programs.
void CopyGame(const fs::path& to) {
  fs::remove_all(to);
  fs::create_directories(to);
  for (const char* part :
       {"Data", "Fonts", "Gfx", "Models", "Music", "Projects", "Scenes", "Scripts", "Sounds", "Speech"})
    fs::copy(fs::path(QM_GAME_DIR) / part, to / part, fs::copy_options::recursive);
  for (const char* file : {"Projects.cfg", "Game.cfg"}) fs::copy(fs::path(QM_GAME_DIR) / file, to / file);
  fs::copy(fs::path(QM_GAME_DIR) / "Videos", to / "Videos", fs::copy_options::recursive);
}

TEST(CheckTest, TheDemoAsBuiltHasNoProblem) {
  const qmtest::ToolRun run = RunQmtool(std::string("check ") + QM_GAME_DIR);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find(": no problems"), std::string::npos) << run.output;
}

TEST(CheckTest, EachProblemOfABrokenCopyIsPrintedOnceWithItsPlace) {
  const fs::path game = "broken";
  CopyGame(game);
  // A project without its start-scene line.
  qmtest::WriteFile("broken/Projects.cfg", "Projects/Demo.prj\n");
  // A script the database names, gone; a script that does not compile; a misspelled
  // entity; a sound and a piece of music that are not there.
  fs::remove(game / "Scripts/Demo/Hay_Look.sc");
  qmtest::WriteFile("broken/Scripts/Demo/Lamp_Look.sc", "qmEntitySay(\"Hero\", \"ST0015\")\nif then\n");
  qmtest::WriteFile("broken/Scripts/Demo/Key_Use.sc",
                    "-- \"Heroo\" in a comment is no reference\nqmEntitySay(\"Heroo\", \"ST0015\")\n"
                    "qmSoundPlay('Sounds/Missing.wav', false)\nqmMusicPlay('Music/Missing.ogg')\n");
  // The lane's music, no music at all.
  qmtest::WriteFile("broken/Music/Lane.ogg", "not a piece of music");
  // A character without its collision model.
  fs::remove(game / "Models/Farmer.cmo");
  // A text the Spanish strings lack.
  std::vector<StringRecord> spanish;
  {
    const std::string bytes = ReadAll(game / "Data/Demo/Text_SP.fli");
    ASSERT_TRUE(StringManager::Decode(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), &spanish));
  }
  std::string dropped;
  for (std::size_t i = 0; i < spanish.size(); ++i) {
    if (spanish[i].id == "ST0015") {
      dropped = spanish[i].id;
      spanish.erase(spanish.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  ASSERT_EQ(dropped, "ST0015");
  const std::vector<std::uint8_t> cut = StringManager::Encode(spanish);
  qmtest::WriteFile("broken/Data/Demo/Text_SP.fli", std::string(cut.begin(), cut.end()));

  // A voice cut inside its header, and one for a text the project does not have.
  qmtest::WriteFile("broken/Speech/_SP/ST0002.wav", ReadAll(game / "Speech/_SP/ST0002.wav").substr(0, 30));
  fs::copy(game / "Speech/_EK/ST0002.wav", game / "Speech/_EK/XX9999.wav");

  const qmtest::ToolRun run = RunQmtool("check broken");
  EXPECT_NE(run.status, 0) << run.output;
  const std::vector<std::string> problems = {
      "Projects.cfg:1: project Projects/Demo.prj has no start-scene line after it",
      "Data/Demo/Scripts.sdb: look look_hay: script Scripts/Demo/Hay_Look.sc does not exist",
      "Scripts/Demo/Lamp_Look.sc: does not compile: Scripts/Demo/Lamp_Look.sc:2:",
      "Scripts/Demo/Key_Use.sc:2: no entity Heroo in the entity database",
      "Scripts/Demo/Key_Use.sc:3: sound Sounds/Missing.wav does not exist",
      "Scripts/Demo/Key_Use.sc:4: music Music/Missing.ogg does not exist",
      "Music/Lane.ogg: the game does not play it: no sound FFmpeg can decode",
      "Models/Farmer.qmm: no collision model Models/Farmer.cmo",
      "Data/Demo/Text_SP.fli: text ST0015 is missing (Data/Demo/Text.fli has it)",
      "Speech/_SP/ST0002.wav: the game does not play it:",
      "Speech/_EK/XX9999.wav: a voice for text XX9999, which Data/Demo/Text_EK.fli does not have",
  };
  for (const std::string& p : problems) EXPECT_EQ(Count(run.output, p), 1u) << p << "\n" << run.output;
  // Every use of the text missing in Spanish is named, each once.
  EXPECT_EQ(Count(run.output, "text ST0015 is not in Data/Demo/Text_SP.fli"),
            Count(run.output, ": text ST0015 is not in"))
      << run.output;
  EXPECT_EQ(Count(run.output, "Heroo"), 1u) << "comments are no references\n" << run.output;
  const std::size_t lines = Count(run.output, "\n");
  EXPECT_NE(run.output.find("broken: " + std::to_string(lines - 1) + " problems"), std::string::npos)
      << "one line a problem, then the count\n"
      << run.output;
}

}  // namespace
