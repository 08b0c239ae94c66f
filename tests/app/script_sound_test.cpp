// qmSoundPlay in a running script reaches the game's audio front end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/script_sound.h"
#include "audio/audio.h"
#include "core/module.h"
#include "databases/script_database.h"
#include "scripting/game_script_manager.h"
#include "support/test_directory.h"

namespace {

TEST(ScriptSound, AScriptPlaysItsSoundThroughTheGamesAudio) {
  qmtest::TestDirectory dir;
  qmtest::StartLogAndVfs();
  std::filesystem::create_directories("Scripts/Demo");
  std::filesystem::create_directories("Sounds");
  // The copy is "Click.wav" while the script asks for "click.wav", so on a case-sensitive disk the
  // sound plays only if the lookup ignores case.
  std::filesystem::copy_file(std::string(QM_GAME_DIR) + "/Sounds/Click.wav", "Sounds/Click.wav");
  std::ofstream("Scripts/Demo/Bell.sc") << "qmSoundPlay('Sounds/click.wav', false)\n"
                                           "qmSoundPlay('Sounds/Missing.wav', false)\n";

  // Declared after the directory, so it is destroyed first, while the files still exist.
  ModuleStack owner;
  StartAudio(owner, nullptr);
  GameScripts& scripts = StartScriptsWithSound(owner, CreateScriptDatabase(owner));
  scripts.SetScriptFolder("./Scripts/Demo/");
  ASSERT_NE(GetGameScriptManager()->RunScript("Bell.sc"), nullptr) << qmtest::LogText();
  // Each call is an action: one resume plays one sound.
  scripts.Update(0.0f);
  // The second resume reaches the missing file; the first only played the click.
  scripts.Update(0.0f);
  ASSERT_NE(GetAudio(), nullptr);
  // Two calls leave one sound playing and, below, one failure message, so the failed call adds
  // nothing to the list.
  EXPECT_EQ(GetAudio()->playing().size(), 1u) << qmtest::LogText();
  EXPECT_EQ(qmtest::CountOf(qmtest::LogText(), "qmSoundPlay() - Unable to play sound."), 1u)
      << "only the missing file fails:\n"
      << qmtest::LogText();
}

}  // namespace
