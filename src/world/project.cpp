/*
 * Reads and writes the project file as a fixed sequence of strings, text references and colours,
 * followed by four optional parts. Load fetches the bytes through the VFS and LoadFromMemory
 * parses them; Encode builds the same sequence and Save stores it. The fields carry no tags, so
 * the reading and writing order must stay identical, and a new part can only go at the end, under
 * the same rule as the others. The two flags remember that a part was present even if its texts
 * are all "none".
 */
#include "world/project.h"

#include "core/binary_reader.h"
#include "core/log.h"
#include "core/text.h"
#include "core/vfs.h"

namespace {

constexpr const wchar_t* kTag = L"GAME";
constexpr std::size_t kMaxString = 1024;

// All four floats must be consumed, or the fields after the colour would be read from the wrong
// place.
Rgba ReadOpaqueColour(BinaryReader& r) {
  Rgba c;
  c.r = r.F32();
  c.g = r.F32();
  c.b = r.F32();
  r.F32();  // the stored alpha is never used: menu texts are always opaque
  c.a = 1.0f;
  return c;
}

void WriteColour(BinaryWriter& w, const Rgba& c) {
  w.F32(c.r);
  w.F32(c.g);
  w.F32(c.b);
  w.F32(c.a);
}

}  // namespace

bool Project::LoadFromMemory(std::span<const std::uint8_t> data, std::string_view source) {
  BinaryReader r(data);
  Project p;
  // The name is not stored in the data, so it is carried over; otherwise the move at the end would
  // wipe it.
  p.name = name;
  p.title = r.String(kMaxString);
  p.stringDatabase = r.String(kMaxString);
  p.entityDatabase = r.String(kMaxString);
  p.scriptDatabase = r.String(kMaxString);
  p.animationDatabase = r.String(kMaxString);
  for (TextRef& t : p.verbTexts) t = ReadTextRef(r);
  for (TextRef& t : p.menuTexts) t = ReadTextRef(r);
  p.introVideo = r.String(kMaxString);
  p.mainMenuFont = r.String(kMaxString);
  p.speechFont = r.String(kMaxString);
  p.mainMenuImage = r.String(kMaxString);
  p.loadingImage = r.String(kMaxString);
  p.creditsImage = r.String(kMaxString);
  p.menuColour = ReadOpaqueColour(r);
  p.menuHighlightColour = ReadOpaqueColour(r);
  p.optionsImage = r.String(kMaxString);
  // The quit-box texts came later: a file may end before them, but not inside them.
  if (r.ok() && !r.AtEnd()) {
    for (TextRef& t : p.pauseTexts) t = ReadTextRef(r);
    p.hasPauseTexts_ = r.ok();
  }
  // So did the interface texts after them, under the same rule.
  if (r.ok() && !r.AtEnd()) {
    p.connectorText = ReadTextRef(r);
    p.pausedText = ReadTextRef(r);
    p.creditsText = ReadTextRef(r);
    p.hasInterfaceTexts_ = r.ok();
  }
  // And the reply speaker after them.
  if (r.ok() && !r.AtEnd()) p.replySpeaker = r.String(kMaxString);
  // And the menu's music after that.
  if (r.ok() && !r.AtEnd()) p.menuMusic = r.String(kMaxString);
  // The reads above are not checked one by one; this test catches a file that ends inside a field,
  // before anything reaches the object itself.
  if (!r.ok()) {
    if (source.empty()) {
      WriteLog(kTag, L"ERROR The project file is damaged.");
    } else {
      WriteLog(kTag, L"ERROR The project file is damaged. (%ls)", Widen(std::string(source), 1024).c_str());
    }
    return false;
  }
  *this = std::move(p);
  return true;
}

bool Project::Load(const std::string& path) {
  std::vector<unsigned char> bytes;
  Vfs* vfs = GetVfs();
  if (!vfs || !vfs->ReadAll(path, &bytes)) return false;
  // LoadFromMemory copies the current name into its result, so the new one has to be set before
  // the call and put back if the call fails.
  std::string previous = name;
  name = GetFileTitle(path);
  if (!LoadFromMemory(bytes, path)) {
    name = previous;
    return false;
  }
  return true;
}

std::vector<std::uint8_t> Project::Encode() const {
  BinaryWriter w;
  w.String(title);
  w.String(stringDatabase);
  w.String(entityDatabase);
  w.String(scriptDatabase);
  w.String(animationDatabase);
  for (const TextRef& t : verbTexts) WriteTextRef(w, t);
  for (const TextRef& t : menuTexts) WriteTextRef(w, t);
  w.String(introVideo);
  w.String(mainMenuFont);
  w.String(speechFont);
  w.String(mainMenuImage);
  w.String(loadingImage);
  w.String(creditsImage);
  WriteColour(w, menuColour);
  WriteColour(w, menuHighlightColour);
  w.String(optionsImage);
  bool anyPause = false;
  for (const TextRef& t : pauseTexts) anyPause = anyPause || !t.IsNone();
  const bool music = !menuMusic.empty();
  // Each optional part brings the ones before it along, written even when empty.
  const bool speaker = !replySpeaker.empty() || music;
  // The chain works backwards from the last part. With only menuMusic set, speaker and interface
  // become true as well, so three quit-box texts, three interface texts and an empty reply speaker
  // are written before the music. Without them the reader would take the music's bytes for
  // quit-box texts.
  const bool interface = hasInterfaceTexts_ || !connectorText.IsNone() || !pausedText.IsNone() ||
                         !creditsText.IsNone() || speaker;
  if (anyPause || hasPauseTexts_ || interface) {
    for (const TextRef& t : pauseTexts) WriteTextRef(w, t);
  }
  if (interface) {
    WriteTextRef(w, connectorText);
    WriteTextRef(w, pausedText);
    WriteTextRef(w, creditsText);
  }
  if (speaker) w.String(replySpeaker);
  if (music) w.String(menuMusic);
  return std::move(w.bytes());
}

bool Project::Save(const std::string& path) const {
  std::vector<std::uint8_t> bytes = Encode();
  Vfs* vfs = GetVfs();
  // A missing VFS is reported in the same way as a failed write.
  if (!vfs || !vfs->WriteAll(path, bytes)) {
    WriteLog(kTag, L"ERROR Unable to create the project file: %ls", Widen(path, 1024).c_str());
    return false;
  }
  return true;
}
