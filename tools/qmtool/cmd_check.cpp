// qmtool check <game folder>: every file the folder's projects name, read with the
// runtime's own readers, and every name they give looked up where the game will look it
// up. Each problem is printed once, with its file (and line where there is one); the
// status is 1 when there was any.
//
// What is followed: "Projects.cfg" and "Game.cfg"; each project file and its four
// databases, texts in every language found beside the string database, fonts and their
// pages, pictures, the intro video; the entities' models (and their textures),
// collision models and icons; the animation database's files; the scripts the script
// database names (compiled) and the entities, path points, texts and sounds their
// string literals name; each scene file with its cameras' pictures and depth, its image
// areas, placements, cells and named points.
#include <lua.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "audio/music_decoder.h"
#include "audio/wave_file.h"
#include "command.h"
#include "core/vfs.h"
#include "databases/animation_database.h"
#include "databases/entity_manager.h"
#include "databases/script_database.h"
#include "databases/string_manager.h"
#include "models/animation_reader.h"
#include "models/collision_model.h"
#include "models/model_reader.h"
#include "render/font.h"
#include "render/image.h"
#include "scene_checks.h"
#include "world/depth_file.h"
#include "world/obj_id.h"
#include "world/path_network.h"
#include "world/project.h"
#include "world/scene_data.h"

namespace fs = std::filesystem;

namespace {

// The languages the game appends to the string database's name ("" is the base one).
const char* const kLanguageSuffixes[] = {"", "_EK", "_SP", "_FR", "_GE", "_IT"};
// CheckScripts lowers both sides before comparing, so a default script named "look" or "Look"
// matches too.
const char* const kVerbWords[] = {"LOOK", "WALK", "USE", "TALK"};

// The cast to unsigned char matters because tolower is undefined for a negative char, which a byte
// above 127 can be. The checker's name sets and maps take their keys through here, so a lookup
// must lower its name as well.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A file beside name's own ("Fonts/" and "Textures/Menu0.png").
std::string Join(const std::string& dir, const std::string& file) {
  // A name without a folder lies at the game root, and a slash put in front of it would turn it
  // into a rooted path.
  if (dir.empty()) return file;
  return dir.back() == '/' || dir.back() == '\\' ? dir + file : dir + "/" + file;
}

// Only text is lowered, so end has to be given in lower case. The size test comes first because
// the subtraction is unsigned and would wrap for a text shorter than end.
bool EndsWithNoCase(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && Lower(text.substr(text.size() - end.size())) == end;
}

// The lengths are given because the two parts are read as fixed fields of 2 and 4 characters, with
// no reliance on a terminator. Section "AB" and string "0012" give "AB0012"; the result has six
// characters even when the fields hold zero bytes, which is why CheckText looks at the first one.
std::string IdOf(const TextRef& t) {
  return std::string(t.section, 2) + std::string(t.string, 4);
}

// Accepts two capitals followed by four capitals or digits: "AB0012" passes, while "ab0012" and
// "A10012" do not.
bool LooksLikeTextId(const std::string& s) {
  if (s.size() != 6) return false;
  for (std::size_t i = 0; i < 6; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (!(std::isupper(c) || (i >= 2 && std::isdigit(c)))) return false;
  }
  return true;
}

// A string literal of a script and the line it is on.
struct Literal {
  std::string text;
  int line = 0;
  // Stays empty, with argument 0, when the literal stands outside any parentheses. Inside a call
  // to something not starting with "qm" the name is empty too, but argument is still counted.
  std::string call;  // the qm function it is an argument of, if any
  int argument = 0;  // 1 for the first argument
};

// String literals of Lua source with the call they are arguments of, as far as a plain
// scan can tell (comments and long strings are skipped).
std::vector<Literal> Literals(const std::string& text) {
  // One pass over the characters, with a stack of open parentheses. The identifier finished just
  // before a '(' names the call, and each ',' at that level moves its argument count on. In
  // qmEntityWalkToPathPoint("Bob", "door") this gives "Bob" argument 1 and "door" argument 2, both
  // with the function's name.
  std::vector<Literal> out;
  int line = 1;
  struct Call {
    std::string name;
    int argument;
    int depth;
  };
  std::vector<Call> calls;
  int depth = 0;
  std::string word, lastWord;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') ++line;
    // Tested before words and quotes, so that an apostrophe or a parenthesis inside a comment
    // neither opens a literal nor shifts the depth.
    if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
      std::size_t stop;
      if (text.compare(i + 2, 2, "[[") == 0) {
        stop = text.find("]]", i + 4);
        // A block comment without its end runs to the end of the text. Otherwise stop lies just
        // past the "]]", and setting i to stop - 1 lets the loop's own increment land there.
        stop = stop == std::string::npos ? text.size() : stop + 2;
      } else {
        stop = text.find('\n', i);
        if (stop == std::string::npos) stop = text.size();
      }
      // The line break ending a line comment is counted when the loop reaches it.
      line += static_cast<int>(std::count(text.begin() + static_cast<std::ptrdiff_t>(i),
                                          text.begin() + static_cast<std::ptrdiff_t>(stop), '\n'));
      i = stop - 1;
      word.clear();
      lastWord.clear();
      continue;
    }
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      word += c;
      continue;
    }
    // Any character outside an identifier ends the word. It is kept in lastWord so that a '(' can
    // still claim it after blanks, as in qmMusicPlay ("a").
    if (!word.empty()) lastWord = word, word.clear();
    if (c == '(') {
      ++depth;
      // Every '(' is pushed, also a grouping one or a call of another function, whose name is left
      // empty. Commas inside it then count for the inner level only: in qmA(f(1, 2), "x") the
      // comma between 1 and 2 belongs to f, and "x" is argument 2 of qmA.
      calls.push_back({lastWord.compare(0, 2, "qm") == 0 ? lastWord : std::string(), 1, depth});
      lastWord.clear();
    } else if (c == ')') {
      // A stray ')' finds the stack empty and only lowers depth. Later parentheses still pair up,
      // because each entry records the depth it was opened at.
      if (!calls.empty() && calls.back().depth == depth) calls.pop_back();
      --depth;
    } else if (c == ',') {
      if (!calls.empty() && calls.back().depth == depth) ++calls.back().argument;
    } else if (c == '"' || c == '\'') {
      Literal lit;
      lit.line = line;
      std::size_t j = i + 1;
      for (; j < text.size() && text[j] != c && text[j] != '\n'; ++j) {
        // The backslash is dropped and the character after it taken as it is, so an escaped quote
        // does not end the literal and a doubled backslash in a path becomes a single one.
        if (text[j] == '\\' && j + 1 < text.size()) ++j;
        lit.text += text[j];
      }
      if (!calls.empty() && calls.back().depth == depth) {
        lit.call = calls.back().name;
        lit.argument = calls.back().argument;
      }
      out.push_back(lit);
      // Leaves i on the closing quote, which the loop then steps over; otherwise that quote would
      // be read as the start of another literal.
      i = j;
    }
    // Anything but white space between a name and a '(' breaks their tie, so in x = ("a") the
    // parenthesis is not taken for a call of x.
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') lastWord.clear();
  }
  return out;
}

class Checker {
 public:
  // The reader works from the absolute folder with a slash at its end, while root_ keeps the name
  // as it was typed, for the messages.
  explicit Checker(const std::string& folder) : root_(folder), vfs_(fs::absolute(folder).string() + "/") {}

  // The order matters: the project list fills projects_, which the preferences are compared with,
  // and both add to startScenes_, which each project's scene check reads. The per-project sets are
  // refilled on the way, while the reported lines and the count run on over all projects.
  int Run() {
    CheckProjectList();
    CheckPreferences();
    for (const auto& [path, line] : projects_) CheckProject(path, line);
    if (problems_ == 0) {
      std::printf("%s: no problems\n", root_.c_str());
      return 0;
    }
    std::printf("%s: %d problem%s\n", root_.c_str(), problems_, problems_ == 1 ? "" : "s");
    return 1;
  }

 private:
  // The whole line is the key, so the count is of distinct lines. A missing file named at two
  // places gives two lines, since the place is part of the text; the same place reached twice
  // gives one.
  void Problem(const std::string& where, const std::string& what) {
    const std::string line = where + ": " + what;
    if (!reported_.insert(line).second) return;
    std::printf("%s\n", line.c_str());
    ++problems_;
  }
  static std::string At(const std::string& file, int line) { return file + ":" + std::to_string(line); }

  // The game's names resolve like the game's own ('\' as '/', any letter case).
  std::string Disk(const std::string& name) { return vfs_.DiskPath(name); }
  // An empty name counts as missing without being looked up, and the error_code form makes a
  // failed lookup read as false instead of throwing.
  bool Exists(const std::string& name) {
    std::error_code ec;
    return !name.empty() && fs::is_regular_file(Disk(name), ec);
  }
  // The file's bytes; a missing one is reported against where it was named.
  bool Read(const std::string& name, const std::string& namedAt, const std::string& what,
            std::vector<unsigned char>* bytes) {
    // Callers that treat a file as optional must test for an empty name before they come here,
    // because an empty name is reported as a problem. The parameter what is worked into both
    // messages, so it has to read well in them.
    if (name.empty()) {
      Problem(namedAt, "no " + what + " named");
      return false;
    }
    if (!Exists(name) || !vfs_.ReadAll(name, bytes)) {
      Problem(namedAt, what + " " + name + " does not exist");
      return false;
    }
    return true;
  }
  bool ReadText(const std::string& name, const std::string& namedAt, const std::string& what,
                std::string* text) {
    std::vector<unsigned char> bytes;
    if (!Read(name, namedAt, what, &bytes)) return false;
    text->assign(bytes.begin(), bytes.end());
    return true;
  }

  // Empty lines are kept, so that index i is line i + 1 of the file. A line break at the very end
  // adds no further entry: "a" with one break gives one line, with two breaks two. Carriage
  // returns and blanks at line ends are cut, blanks at the start are not.
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      std::string l = text.substr(pos, end - pos);
      while (!l.empty() && (l.back() == '\r' || l.back() == ' ' || l.back() == '\t')) l.pop_back();
      lines.push_back(l);
      pos = end + 1;
    }
    return lines;
  }

  void CheckProjectList() {
    std::string text;
    if (!ReadText("Projects.cfg", root_, "the project list", &text)) return;
    const std::vector<std::string> lines = Lines(text);
    // An empty last line is dropped only where it would begin a pair. The lines "A", "S", ""
    // shrink to 2; the lines "A", "" stay at 2, so that the empty start scene is still reported.
    std::size_t count = lines.size();
    while (count > 0 && lines[count - 1].empty() && count % 2 == 1) --count;
    // Steps by pairs, with the project at line i + 1 and its start scene at i + 2. When the
    // project line is empty its partner is passed over with it, which keeps the following pairs
    // aligned.
    for (std::size_t i = 0; i < count; i += 2) {
      const int line = static_cast<int>(i) + 1;
      if (lines[i].empty()) {
        Problem(At("Projects.cfg", line),
                "an empty line where a project file is expected (the file is pairs of "
                "lines: project file, start scene)");
        continue;
      }
      // Listed before the start scene is looked at, so a project whose start scene is missing or
      // empty is still checked itself.
      projects_.push_back({lines[i], line});
      if (i + 1 >= count) {
        Problem(At("Projects.cfg", line),
                "project " + lines[i] +
                    " has no start-scene line after it (the file is pairs of lines: "
                    "project file, start scene)");
      } else if (lines[i + 1].empty()) {
        Problem(At("Projects.cfg", line + 1), "the start scene of " + lines[i] + " is empty");
      } else {
        startScenes_.push_back({lines[i], lines[i + 1], At("Projects.cfg", line + 1)});
      }
    }
  }

  void CheckPreferences() {
    std::string text;
    // The preferences are optional. Exists is asked first because ReadText would report the file
    // when it is not there.
    if (!Exists("Game.cfg") || !ReadText("Game.cfg", root_, "the preferences", &text)) return;
    const std::vector<std::string> lines = Lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Finds the key anywhere in the line and returns what follows, without leading blanks and
      // without one surrounding pair of quotes: .PROJECT "Demo.prj" gives Demo.prj. A key with
      // nothing after it gives an empty string, which is not the same as nullopt for a line
      // without the key.
      auto value = [&](const char* key) -> std::optional<std::string> {
        const std::size_t at = lines[i].find(key);
        if (at == std::string::npos) return std::nullopt;
        std::string v = lines[i].substr(at + std::strlen(key));
        v.erase(0, v.find_first_not_of(" \t"));
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        return v;
      };
      if (auto project = value(".PROJECT")) {
        bool listed = false;
        for (const auto& p : projects_) listed = listed || SameFile(p.first, *project);
        if (!listed)
          Problem(At("Game.cfg", static_cast<int>(i) + 1), "project " + *project + " is not in Projects.cfg");
        // Kept even when the project is not listed. A .RUNSCENE belongs to the latest .PROJECT
        // read so far, so the order of the lines in the file counts.
        preferredProject_ = *project;
      }
      if (auto scene = value(".RUNSCENE"); scene && !scene->empty())
        startScenes_.push_back({preferredProject_, *scene, At("Game.cfg", static_cast<int>(i) + 1)});
    }
  }

  // Compares where the names lead on disk rather than their spelling, ignoring case. Each "/./" is
  // shortened by erasing two characters, so "/game/./demo.prj" becomes "/game/demo.prj"; the
  // search begins again from the start, which also handles several in a row.
  bool SameFile(const std::string& a, const std::string& b) {
    auto plain = [this](const std::string& name) {
      std::string path = Lower(Disk(name));
      for (std::size_t at = path.find("/./"); at != std::string::npos; at = path.find("/./"))
        path.erase(at, 2);
      return path;
    };
    return plain(a) == plain(b);
  }

  // ---- one project ----

  void CheckProject(const std::string& path, int listLine) {
    // The steps feed each other and cannot be reordered freely. The strings fill languages_, which
    // every later text check uses; the entities fill entities_ for placements and scripts; the
    // script records must be read before the scenes, since scene scripts name scenes; and the
    // scripts are checked last because they need the scene names, area actions and points gathered
    // by CheckScenes.
    std::vector<unsigned char> bytes;
    if (!Read(path, At("Projects.cfg", listLine), "project file", &bytes)) return;
    Project project;
    if (!project.LoadFromMemory(bytes, path)) {
      Problem(path, "the project file is damaged");
      return;
    }
    // This base name is what a scene's project field is compared with, and also the name of the
    // project's folder under "Scripts/".
    projectName_ = GetFileTitle(path);
    CheckStrings(project, path);
    CheckTexts(project, path);
    CheckEntities(project.entityDatabase, path);
    // With no entities known, for instance after an unreadable database, this test is left out, as
    // the cause has its own message.
    if (!project.replySpeaker.empty() && !entities_.empty() && !entities_.count(Lower(project.replySpeaker)))
      Problem(path, "the reply speaker " + project.replySpeaker + " is not in the entity database");
    CheckVoices();
    CheckAnimations(project.animationDatabase, path);
    CheckFont(project.mainMenuFont, path, "the main menu font");
    CheckFont(project.speechFont, path, "the speech font");
    for (const auto& [image, what] : {std::pair{project.mainMenuImage, "the main menu picture"},
                                      {project.loadingImage, "the loading picture"},
                                      {project.creditsImage, "the credits picture"},
                                      {project.optionsImage, "the options picture"}}) {
      if (!image.empty()) CheckPicture(image, path, what);
    }
    if (!project.introVideo.empty() && !Exists(project.introVideo))
      Problem(path, "the intro video " + project.introVideo + " does not exist");
    if (!project.menuMusic.empty()) CheckMusic(project.menuMusic, path);
    std::vector<ScriptRecord> scripts;
    // CheckScenes runs whether or not this succeeds, since start scenes and the scene folder can
    // supply scenes without any script records. Only the check of the scripts themselves depends
    // on it.
    const bool scriptsRead = ReadScripts(project.scriptDatabase, path, &scripts);
    CheckScenes(path, scripts);
    if (scriptsRead) CheckScripts(project.scriptDatabase, scripts);
  }

  void CheckStrings(const Project& project, const std::string& path) {
    languages_.clear();
    if (project.stringDatabase.empty()) {
      Problem(path, "no string database named");
      return;
    }
    const std::string dir = GetDirectory(project.stringDatabase);
    const std::string title = GetFileTitle(project.stringDatabase);
    for (const char* suffix : kLanguageSuffixes) {
      // The suffix goes between title and extension: a database titled "Text" is looked for as
      // "Text.fli", "Text_FR.fli" and so on in the same folder.
      const std::string file = Join(dir, title + suffix + ".fli");
      // Only the base language is required. A further language that has no file is passed over
      // without a message.
      if (*suffix && !Exists(file)) continue;
      std::vector<unsigned char> bytes;
      if (!Read(file, path, "the string database", &bytes)) continue;
      std::vector<StringRecord> records;
      if (!StringManager::Decode(bytes, &records)) {
        Problem(file, "the string database is damaged or of another version");
        continue;
      }
      // Added only after a successful decode. A damaged database would otherwise count as a
      // language without texts, and every text would be reported missing from it.
      Language& language = languages_.emplace_back();
      language.file = file;
      language.suffix = suffix;
      for (const StringRecord& r : records) language.ids.insert(r.id);
    }
    // Texts one language has and another lacks.
    for (const Language& base : languages_) {
      // Every ordered pair is compared, so gaps show in both directions. If one of three languages
      // lacks a text the other two have, that gives two lines, one for each file that has it.
      for (const Language& other : languages_) {
        if (&base == &other) continue;
        for (const std::string& id : base.ids) {
          if (!other.ids.count(id))
            Problem(other.file, "text " + id + " is missing (" + base.file + " has it)");
        }
      }
    }
  }

  void CheckText(const std::string& id, const std::string& where) {
    // Both an empty string and a first character of zero mean that no text is named, which is not
    // a problem.
    if (id.empty() || id[0] == '\0') return;
    for (const Language& language : languages_) {
      if (!language.ids.count(id)) Problem(where, "text " + id + " is not in " + language.file);
    }
  }

  void CheckTexts(const Project& project, const std::string& path) {
    for (const TextRef& t : project.verbTexts) CheckText(t.IsNone() ? "" : IdOf(t), path);
    for (const TextRef& t : project.menuTexts) CheckText(t.IsNone() ? "" : IdOf(t), path);
    if (project.hasPauseTexts())
      for (const TextRef& t : project.pauseTexts) CheckText(t.IsNone() ? "" : IdOf(t), path);
  }

  void CheckPicture(const std::string& name, const std::string& namedAt, const std::string& what) {
    std::vector<unsigned char> bytes;
    if (!Read(name, namedAt, what, &bytes)) return;
    Image image;
    if (!LoadPngFromMemory(bytes.data(), bytes.size(), &image))
      Problem(name, what + " is no PNG picture the game reads");
  }

  void CheckFont(const std::string& name, const std::string& namedAt, const std::string& what) {
    if (name.empty()) return;
    std::vector<unsigned char> bytes;
    if (!Read(name, namedAt, what, &bytes)) return;
    Font font;
    font.SetPath(name);
    if (!font.LoadFromMemory(bytes, false)) {
      Problem(name, what + " is damaged");
      return;
    }
    const std::string dir = GetDirectory(name);
    for (int i = 0; i < font.pageCount(); ++i) {
      // The pages lie in a "Textures" folder beside the font, numbered from 0: for "Fonts/Big.fnt"
      // the first is "Fonts/Textures/Big0.png".
      const std::string page = Join(dir, "Textures/" + GetFileTitle(name) + std::to_string(i) + ".png");
      CheckPicture(page, name, "page " + std::to_string(i) + " of the font");
    }
  }

  void CheckEntities(const std::string& file, const std::string& path) {
    // Emptied before the read can fail, so that the entities of the project checked before do not
    // stay behind and satisfy this one's lookups.
    entities_.clear();
    std::vector<unsigned char> bytes;
    if (!Read(file, path, "the entity database", &bytes)) return;
    std::vector<EntityRecord> records;
    if (!EntityManager::Decode(bytes, &records)) {
      Problem(file, "the entity database is damaged or of another version");
      return;
    }
    for (const EntityRecord& e : records) {
      entities_.insert(Lower(e.name));
      const std::string where = file + ": entity " + e.name;
      if (!e.textId.IsNone()) CheckText(IdOf(e.textId), where);
      if (!e.icon.empty()) CheckPicture(e.icon, where, "its icon");
      if (!e.model.empty()) CheckModel(e.model, where);
    }
  }

  void CheckModel(const std::string& name, const std::string& namedAt) {
    // A model shared by several entities is opened once for the whole run, across projects too. If
    // it is missing, the message therefore names only the first entity that led to it.
    if (!checkedModels_.insert(Lower(name)).second) return;
    std::string text;
    if (!ReadText(name, namedAt, "model", &text)) return;
    ModelReader model;
    if (!model.OpenFromMemory(text)) {
      Problem(name, "the model is damaged");
      return;
    }
    const std::string dir = GetDirectory(name);
    for (int i = 0; i < model.GetMaterialCount(); ++i) {
      const std::string& texture = model.GetMaterial(i).texture;
      if (!texture.empty())
        CheckPicture(Join(dir, "Textures/" + texture), name,
                     "the texture of material " + model.GetMaterial(i).name);
    }
    const std::string collision = ChangeExtension(name, ".cmo");
    std::vector<unsigned char> bytes;
    // Only a model with more than one bone is expected to have a collision model. Where the file
    // exists it is checked for any model, also one with a single bone or none.
    if (model.GetBoneCount() > 1 && !Exists(collision)) {
      Problem(name, "no collision model " + collision + " (the character is picked by its bounds)");
    } else if (Exists(collision) && vfs_.ReadAll(collision, &bytes)) {
      CollisionModel check;
      if (!check.LoadFromMemory(bytes)) Problem(collision, "the collision model is damaged");
    }
  }

  void CheckAnimations(const std::string& file, const std::string& path) {
    if (file.empty()) return;
    std::vector<unsigned char> bytes;
    if (!Read(file, path, "the animation database", &bytes)) return;
    std::vector<AnimationSet> sets;
    if (!AnimationDatabase::Decode(bytes, &sets)) {
      Problem(file, "the animation database is damaged or of another version");
      return;
    }
    for (const AnimationSet& set : sets) {
      for (const AnimationEntry& entry : set.entries) {
        const std::string where = file + ": " + set.model + " " + entry.name;
        std::string text;
        if (!ReadText(entry.file, where, "animation", &text)) continue;
        AnimationReader reader;
        if (!reader.OpenFromMemory(text)) Problem(entry.file, "the animation is damaged");
      }
    }
  }

  // ---- scenes ----

  // The scenes the project names (its start scenes, its scene scripts) and every scene
  // file of the folder that says it belongs to the project; other projects' scenes are
  // theirs.
  void CheckScenes(const std::string& path, const std::vector<ScriptRecord>& scripts) {
    // These three are filled by CheckScene and read afterwards by CheckScripts, so they must hold
    // this project's scenes alone.
    sceneNames_.clear();
    areaActions_.clear();
    points_.clear();
    std::map<std::string, std::string> named;  // scene -> where it is named
    // The start scenes go in first because emplace keeps the entry already there. A scene that is
    // also named by a script or found in the folder thus keeps the place to report if its file is
    // missing.
    for (const StartScene& start : startScenes_)
      if (SameFile(start.project, path)) named.emplace(start.scene, start.where);
    for (const ScriptRecord& r : scripts)
      if (r.kind == kScriptScene) named.emplace(r.name, "");
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(Disk("Scenes"), ec)) {
      if (Lower(entry.path().extension().string()) != ".scn") continue;
      // A file that does not decode cannot tell its project and is passed over here. Its damage is
      // reported by CheckScene when a start scene or a scene script names it.
      std::vector<unsigned char> bytes;
      SceneData scene;
      if (vfs_.ReadAll(entry.path().string(), &bytes) && DecodeScene(bytes, &scene).ok() &&
          Lower(scene.project) == Lower(projectName_))
        named.emplace(entry.path().stem().string(), "");
    }
    for (const auto& [scene, where] : named) {
      // Only start scenes carry a place. A scene script whose scene has no file arrives with an
      // empty one, is skipped here and gets its message in CheckScripts, where its record is at
      // hand.
      if (!where.empty() && !Exists(SceneFile(scene))) {
        Problem(where, "scene " + scene + " does not exist (" + SceneFile(scene) + ")");
        continue;
      }
      if (Exists(SceneFile(scene))) CheckScene(scene);
    }
  }

  static std::string SceneFile(const std::string& name) {
    // A bare name such as "Hall" becomes "Scenes/Hall.scn"; a name with a folder or an extension
    // is used as it stands.
    return GetExtension(name).empty() && GetDirectory(name).empty() ? "Scenes/" + name + ".scn" : name;
  }

  void CheckScene(const std::string& name) {
    const std::string file = SceneFile(name);
    std::vector<unsigned char> bytes;
    if (!Read(file, file, "scene", &bytes)) return;
    SceneData scene;
    if (!DecodeScene(bytes, &scene).ok()) {
      Problem(file, "the scene file is damaged or of another version");
      return;
    }
    // Reached only by scenes that decode, but before the project is compared, so a scene with the
    // wrong project name still counts as present for its scene script.
    sceneNames_.insert(Lower(name));
    if (Lower(scene.project) != Lower(projectName_))
      Problem(file, "the scene belongs to project '" + scene.project + "', not to " + projectName_ +
                        " (its 'project =' must be the project file's base name)");
    if (!scene.music.empty()) CheckMusic(scene.music, file);
    for (const SceneData::Camera& camera : scene.cameras) {
      const std::string where = file + ": camera " + camera.name;
      CheckPicture(camera.renderFile, where, "the background picture");
      if (!camera.music.empty()) CheckMusic(camera.music, where);
      std::vector<unsigned char> depth;
      if (Read(camera.depthFile, where, "the depth file", &depth)) {
        DepthImage image;
        if (DecodeDepthFile(depth, &image) != DepthFileError::None)
          Problem(camera.depthFile, "the depth file is damaged");
      }
    }
    for (const SceneData::Area& area : scene.areas) {
      const std::string where = file + ": image area " + area.name;
      if (area.camera < 0 || static_cast<std::size_t>(area.camera) >= scene.cameras.size())
        Problem(where, "camera " + std::to_string(area.camera) + " does not exist");
      if (!area.textId.IsNone()) CheckText(IdOf(area.textId), where);
      // Scripts can be written for an area action as well as for an entity, so CheckScripts
      // accepts these names too.
      for (const std::string& action : area.actions)
        if (!action.empty()) areaActions_.insert(Lower(action));
    }
    for (const SceneData::Placement& p : scene.placements) {
      if (!entities_.count(Lower(p.entity)))
        Problem(file, "placement of entity " + p.entity + ", which the entity database does not have");
    }
    for (const std::string& w : SceneWarnings(scene)) Problem(file, w);
    for (const SceneData::Network& n : scene.networks) {
      // The network as the game builds it: a named point is a place to walk to when it
      // lies on a cell, as a corner or inside one.
      PathNetwork live(ObjId(ObjKind::PathNetwork, static_cast<std::int32_t>(n.number)), n.name);
      // The points have to be in the network before the cells, because each cell's corners are
      // looked up among them by number.
      for (const SceneData::Point& p : n.points)
        live.AddPoint(ObjId(ObjKind::PathPoint, static_cast<std::int32_t>(p.number)), p.name)
            ->node()
            .SetTranslation(p.position);
      std::set<std::uint32_t> corners;
      for (const SceneData::Cell& c : n.cells) {
        PathCell* cell =
            live.AddCell(ObjId(ObjKind::PathCell, static_cast<std::int32_t>(c.number)), c.camera);
        for (std::uint32_t k : c.corners) {
          // A corner number without a point is left out of the cell and of the set, so it cannot
          // make a point count as lying on a cell.
          if (PathPoint* corner = live.FindPoint(ObjId(ObjKind::PathPoint, static_cast<std::int32_t>(k)))) {
            cell->AddCorner(corner);
            corners.insert(k);
          }
        }
      }
      // A separate pass after the cells are complete, since a point may lie inside a cell that
      // comes late in the list.
      for (const SceneData::Point& p : n.points) {
        if (p.name.empty()) continue;
        // One entry per name over all the project's scenes. Once a point of that name lies on a
        // cell, onCell stays true: "door" on a cell in one scene and off any cell in another
        // counts as reachable. The scene kept for the message is the last one read.
        NamedPoint& named = points_[Lower(p.name)];
        named.scene = file;
        named.onCell = named.onCell || corners.count(p.number) || live.FindCell(p.position);
      }
    }
  }

  // ---- scripts ----

  bool ReadScripts(const std::string& file, const std::string& path, std::vector<ScriptRecord>* records) {
    // A project without a script database is accepted silently; the false result only makes the
    // caller leave out CheckScripts.
    if (file.empty()) return false;
    std::vector<unsigned char> bytes;
    if (!Read(file, path, "the script database", &bytes)) return false;
    if (!ScriptDatabase::Decode(bytes, records)) {
      Problem(file, "the script database is damaged or of another version");
      return false;
    }
    return true;
  }

  void CheckScripts(const std::string& file, const std::vector<ScriptRecord>& records) {
    const std::string folder = "Scripts/" + projectName_ + "/";
    // Several records may share one file. Each record gets its own message if the file is missing,
    // but the text is compiled and scanned once.
    std::set<std::string> compiled;
    for (const ScriptRecord& r : records) {
      const std::string where = file + ": " + ScriptKindName(r.kind) + " " + r.name;
      // The comparison takes every kind numbered up to kScriptTalk, so a new kind whose name is
      // neither an entity nor an area action must be numbered above it.
      if (r.kind <= kScriptTalk && !entities_.count(Lower(r.name)) && !areaActions_.count(Lower(r.name)))
        Problem(where, "no entity and no image-area action is named " + r.name);
      if (r.kind == kScriptScene && !sceneNames_.count(Lower(r.name)))
        Problem(where, "no scene " + SceneFile(r.name) + " for this scene script");
      if (r.kind == kScriptVerbDefault &&
          std::none_of(std::begin(kVerbWords), std::end(kVerbWords),
                       [&](const char* v) { return Lower(v) == Lower(r.name); }))
        Problem(where, "a default script is for LOOK, WALK, USE or TALK");
      std::string text;
      if (!ReadText(folder + r.file, where, "script", &text)) continue;
      if (compiled.insert(Lower(r.file)).second) CheckScript(folder + r.file, text);
    }
  }

  static std::string ScriptKindName(std::uint32_t kind) {
    switch (kind) {
      case kScriptLook:
        return "look";
      case kScriptWalk:
        return "walk";
      case kScriptUse:
        return "use";
      case kScriptTalk:
        return "talk";
      case kScriptScene:
        return "scene";
      case kScriptVerbDefault:
        return "default";
      default:
        return "kind " + std::to_string(kind);
    }
  }

  void CheckScript(const std::string& file, const std::string& text) {
    // The state gets no libraries because the script is only compiled and not run. A null state
    // means Lua had no memory for it, and then the literals go unchecked too.
    lua_State* state = luaL_newstate();
    if (!state) return;
    // The "@" tells Lua that the chunk name is a file name, so its messages begin with the file
    // and line.
    const std::string chunk = "@" + file;
    if (luaL_loadbuffer(state, text.data(), text.size(), chunk.c_str()) != 0) {
      // The text belongs to the Lua state, so it is copied into the report before lua_close. A
      // script that fails to compile still has its literals checked below.
      const char* message = lua_tostring(state, -1);
      // "file:line: message" as Lua gives it.
      Problem(file, std::string("does not compile: ") + (message ? message : "?"));
    }
    lua_close(state);
    for (const Literal& lit : Literals(text)) {
      const std::string where = At(file, lit.line);
      // Covers the first argument of every function whose name starts with "qmEntity", plus the
      // two others that take an entity there. A new function of that prefix with something else as
      // its first argument would need an exception.
      const bool entityArgument =
          lit.argument == 1 && (lit.call.compare(0, 8, "qmEntity") == 0 ||
                                lit.call == "qmInventorySetEntity" || lit.call == "qmSceneSetCameraEntity");
      if (entityArgument && !lit.text.empty() && !entities_.count(Lower(lit.text)))
        Problem(where, "no entity " + lit.text + " in the entity database");
      // A script is not tied to one scene, so the point may be in any scene of the project.
      // Turning towards a point needs only that it exists; walking to it also needs it on a cell.
      if (lit.argument == 2 &&
          (lit.call == "qmEntityWalkToPathPoint" || lit.call == "qmEntityOrientToPathPoint")) {
        const auto point = points_.find(Lower(lit.text));
        if (point == points_.end()) {
          Problem(where, "no scene has a path point named " + lit.text);
        } else if (lit.call == "qmEntityWalkToPathPoint" && !point->second.onCell) {
          Problem(where, "point " + lit.text + " of " + point->second.scene +
                             " lies on no cell: nothing can walk to it");
        }
      }
      if (LooksLikeTextId(lit.text)) CheckText(lit.text, where);
      // The call decides before the extension does: a ".wav" given to qmMusicPlay goes through the
      // music decoder, while any other literal ending in ".wav" is held to the rules for sounds,
      // whatever call it stands in.
      if (lit.call == "qmMusicPlay" && lit.argument == 1) {
        CheckMusic(lit.text, where);
      } else if (EndsWithNoCase(lit.text, ".wav")) {
        CheckSound(lit.text, where);
      }
    }
  }

  // Opened and its first moments decoded as the game will stream it.
  void CheckMusic(const std::string& name, const std::string& namedAt) {
    std::vector<unsigned char> bytes;
    if (!Read(name, namedAt, "music", &bytes)) return;
    // Opening alone is not enough: a file whose first read yields no samples is reported just like
    // one that cannot be opened.
    auto decoder = MusicDecoder::Open(media::OpenMemorySource(bytes), name);
    std::vector<std::int16_t> samples;
    if (!decoder || decoder->Read(4096, &samples) == 0)
      Problem(name, "the game does not play it: no sound FFmpeg can decode");
  }

  void CheckSound(const std::string& name, const std::string& namedAt) {
    std::vector<unsigned char> bytes;
    if (!Read(name, namedAt, "sound", &bytes)) return;
    std::string why;
    if (!CheckWave(bytes, nullptr, &why)) Problem(name, "the game does not play it: " + why);
  }

  // Each language's voices: WAVE files the game plays, each named after a text of it.
  void CheckVoices() {
    for (const Language& language : languages_) {
      const std::string folder = language.suffix.empty() ? "Speech" : "Speech/" + language.suffix;
      // With the error_code a language without a voice folder gives an empty list instead of an
      // exception. Voices are optional, and texts without one are not reported.
      std::error_code ec;
      std::vector<std::string> files;
      for (const auto& entry : fs::directory_iterator(Disk(folder), ec)) {
        // Taking regular files only keeps the base language from reporting folders such as
        // "Speech/_FR", which lie inside its own.
        if (entry.is_regular_file(ec)) files.push_back(entry.path().filename().string());
      }
      // The order in which a directory is listed is not specified; sorting gives the same output
      // on each run.
      std::sort(files.begin(), files.end());
      for (const std::string& file : files) {
        const std::string name = folder + "/" + file;
        if (!EndsWithNoCase(file, ".wav")) {
          Problem(name, "is no voice: voices are named <text id>.wav");
          continue;
        }
        // The four characters are the ".wav" just tested for. The rest is compared with its case,
        // so "ab0012.wav" is no voice for text "AB0012".
        const std::string id = file.substr(0, file.size() - 4);
        if (!language.ids.count(id))
          Problem(name, "a voice for text " + id + ", which " + language.file + " does not have");
        CheckSound(name, folder);
      }
    }
  }

  struct Language {
    std::string file;
    std::string suffix;
    std::set<std::string> ids;
  };

  std::string root_;
  Vfs vfs_;
  std::set<std::string> reported_;
  int problems_ = 0;
  std::vector<std::pair<std::string, int>> projects_;  // path, line in Projects.cfg
  struct StartScene {
    std::string project, scene, where;
  };
  std::vector<StartScene> startScenes_;
  std::string preferredProject_;  // Game.cfg's
  std::string projectName_;
  std::vector<Language> languages_;
  // checkedModels_ grows over the whole run; the other three are emptied for each project.
  std::set<std::string> entities_, checkedModels_, sceneNames_, areaActions_;  // lower case
  struct NamedPoint {
    std::string scene;
    bool onCell = false;  // a corner of a cell or inside one
  };
  std::map<std::string, NamedPoint> points_;  // by lower-case name
};

// Returns 2 for wrong use, so that a caller can tell it from the 0 and 1 of a check that ran.
int RunCheck(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: qmtool check <game folder>\n");
    return 2;
  }
  std::error_code ec;
  if (!fs::is_directory(args[0], ec)) {
    std::fprintf(stderr, "qmtool check: %s is not a folder\n", args[0].c_str());
    return 2;
  }
  return Checker(args[0]).Run();
}

// The initialiser is here for its side effect: it enters the command in the tool's list during
// static initialisation, so no other code has to name RunCheck.
const bool registered = RegisterCommand(
    {"check", "<game folder>: every file the projects name, loaded; each problem once with its file and line",
     &RunCheck});

}  // namespace
