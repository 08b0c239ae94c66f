// The project file: the databases, fonts, pictures and texts of one game. Binary,
// little-endian, no header: strings are a 32-bit count and that many bytes (under 1024),
// texts are 12-byte TextRef values. The quit-box texts and, after them, the interface
// texts at the end are optional, and so are the reply speaker after them and the main
// menu's music after that.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "databases/entity.h"
#include "databases/text_ref.h"

class Project {
 public:
  Project() = default;
  virtual ~Project() = default;

  // Reads the file through the VFS; name comes from the path's file title. False when
  // the file cannot be opened or is not a whole project (logged under "GAME"); the
  // project is then left as it was.
  bool Load(const std::string& path);
  // source, the file's path, is named in the messages.
  bool LoadFromMemory(std::span<const std::uint8_t> data, std::string_view source = {});
  bool Save(const std::string& path) const;
  std::vector<std::uint8_t> Encode() const;

  // Whether the file carried the quit-box texts (they are "none" when not).
  bool hasPauseTexts() const { return hasPauseTexts_; }
  // Whether it carried the interface texts (connector, paused, credits prompt).
  bool hasInterfaceTexts() const { return hasInterfaceTexts_; }
  // Writes them even when every one is "none" (the interface texts bring the quit-box
  // texts along).
  void SetHasPauseTexts(bool has) { hasPauseTexts_ = has; }
  void SetHasInterfaceTexts(bool has) { hasInterfaceTexts_ = has; }

  std::string name;
  std::string title;
  std::string stringDatabase;
  std::string entityDatabase;
  std::string scriptDatabase;
  std::string animationDatabase;
  std::array<TextRef, 4> verbTexts;  // look, walk to, use, talk to
  std::array<TextRef, 4> menuTexts;  // new game, options, credits, exit
  std::string introVideo;
  std::string mainMenuFont;
  std::string speechFont;
  std::string mainMenuImage;
  std::string loadingImage;
  std::string creditsImage;
  Rgba menuColour;
  Rgba menuHighlightColour;
  std::string optionsImage;
  // Stored as: leave button, stay button, question.
  std::array<TextRef, 3> pauseTexts;
  // Between the two names of a use-with action line; " con " when none.
  TextRef connectorText;
  // Shown over the scene while the game is paused; "Paused" when none.
  TextRef pausedText;
  // Drawn at the foot of the credits picture; nothing when none.
  TextRef creditsText;
  // The entity that says the reply the player picks among a script's choices, as if a
  // script had it say the line (its voice, its text, its talk); empty: the scripts say
  // the replies they want said. Optional, after the interface texts.
  std::string replySpeaker;
  // The piece the main menu plays; empty: the menu leaves the music as it finds it.
  std::string menuMusic;

  const std::string& GetName() const { return name; }
  const std::string& GetTitle() const { return title; }
  const std::string& GetStringDatabase() const { return stringDatabase; }
  const std::string& GetEntityDatabase() const { return entityDatabase; }
  const std::string& GetScriptDatabase() const { return scriptDatabase; }
  const std::string& GetAnimationDatabase() const { return animationDatabase; }
  TextRef& GetVerbText(int i) { return verbTexts[static_cast<std::size_t>(i)]; }
  TextRef& GetMenuText(int i) { return menuTexts[static_cast<std::size_t>(i)]; }
  TextRef& GetPauseText(int i) { return pauseTexts[static_cast<std::size_t>(i)]; }
  const std::string& GetIntroVideo() const { return introVideo; }
  const std::string& GetMainMenuFont() const { return mainMenuFont; }
  const std::string& GetSpeechFont() const { return speechFont; }
  const std::string& GetMainMenuImage() const { return mainMenuImage; }
  const std::string& GetLoadingImage() const { return loadingImage; }
  const std::string& GetCreditsImage() const { return creditsImage; }
  const Rgba& GetMenuColour() const { return menuColour; }
  const Rgba& GetMenuHighlightColour() const { return menuHighlightColour; }
  const std::string& GetOptionsImage() const { return optionsImage; }

 private:
  bool hasPauseTexts_ = false;
  bool hasInterfaceTexts_ = false;
};
