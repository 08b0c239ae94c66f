// qmtool build: a binary game file from its readable source.
//
// Sources are UTF-8 text ("record text"): "key = value" lines, "[section]" lines that
// begin a record, "#" comment lines. A value is a list of tokens separated by blanks; a
// token may be quoted ("..." with \\ \" \n \r \t \xHH escapes). The first key is
// "format", one of project, entities, animations, scripts. String databases are gettext
// PO files (".po"): the six-character identifier is the msgctxt (or the msgid when there
// is no msgctxt) and the text is the msgstr, or the msgid when the msgstr is empty.
// PO files are read in the charset their header declares; text is stored in the
// 8-bit code page --charset names (Latin-1 unless told); each output is read back with
// the runtime's reader.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "build_source.h"
#include "command.h"
#include "core/binary_reader.h"
#include "databases/animation_database.h"
#include "databases/entity_manager.h"
#include "databases/script_database.h"
#include "databases/string_manager.h"
#include "output_file.h"
#include "platform/charset.h"
#include "unicode_compose.h"
#include "world/project.h"

namespace {

struct SourceError {
  std::string message;
};

[[noreturn]] void Fail(const std::string& file, int line, const std::string& message) {
  throw SourceError{file + ":" + std::to_string(line) + ": " + message};
}

// A database's bytes, checked to decode again into as many records.
// The records are let go before the check reads the bytes back, so only one of the two
// is held at a time.
template <class Database, class Record>
std::vector<std::uint8_t> EncodeChecked(std::vector<Record> records, const std::string& what) {
  std::vector<std::uint8_t> bytes = Database::Encode(records);
  const std::size_t count = records.size();
  std::vector<Record>().swap(records);
  std::vector<Record> check;
  if (!Database::Decode(bytes, &check) || check.size() != count) {
    throw SourceError{"the " + what + " does not read back"};
  }
  return bytes;
}

// UTF-8 to the 8-bit game text; bytes that are not UTF-8 pass through unchanged.
bool ToLatin1(const std::string& in, std::string* out) {
  out->clear();
  for (std::size_t i = 0; i < in.size();) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    if (c < 0x80) {
      out->push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    bool valid = extra > 0;
    std::uint32_t cp = extra > 0 ? (c & (0x3F >> extra)) : 0;
    for (int k = 1; valid && k <= extra; ++k) {
      if (i + static_cast<std::size_t>(k) >= in.size()) {
        valid = false;
        break;
      }
      unsigned char cc = static_cast<unsigned char>(in[i + static_cast<std::size_t>(k)]);
      if ((cc & 0xC0) != 0x80) valid = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!valid) {
      out->push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    if (cp > 0xFF) return false;
    out->push_back(static_cast<char>(cp));
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted string starting at text[pos] == '"'; pos ends after the closing quote.
std::string Unquote(const std::string& text, std::size_t& pos, const std::string& file, int line) {
  std::string out;
  ++pos;
  while (pos < text.size() && text[pos] != '"') {
    char c = text[pos++];
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    if (pos >= text.size()) Fail(file, line, "escape at the end of the line");
    char e = text[pos++];
    switch (e) {
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 't':
        out.push_back('\t');
        break;
      case '\\':
        out.push_back('\\');
        break;
      case '"':
        out.push_back('"');
        break;
      case 'x': {
        int hi = pos < text.size() ? HexValue(text[pos]) : -1;
        int lo = pos + 1 < text.size() ? HexValue(text[pos + 1]) : -1;
        if (hi < 0 || lo < 0) Fail(file, line, "\\x needs two hex digits");
        // Raw bytes: marked so the Latin-1 conversion leaves them alone.
        out.push_back(static_cast<char>(hi * 16 + lo));
        pos += 2;
        break;
      }
      default:
        Fail(file, line, std::string("unknown escape \\") + e);
    }
  }
  if (pos >= text.size()) Fail(file, line, "missing closing quote");
  ++pos;
  return out;
}

struct Value {
  std::vector<std::string> tokens;  // already 8-bit game text
  int line = 0;
};

struct Record {
  std::string kind;  // section name; empty for the top level
  int line = 0;
  std::vector<std::pair<std::string, Value>> values;
};

struct Source {
  std::string file;
  std::string format;
  Record top;  // the keys before the first section
};

// Called with each [section] record once it is complete; the record is gone after the
// call, so a large source is never held as records whole.
using SectionHandler = std::function<void(const Source&, const Record&)>;

std::vector<std::string> Tokenize(const std::string& text, const std::string& file, int line) {
  std::vector<std::string> tokens;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] == ' ' || text[pos] == '\t') {
      ++pos;
      continue;
    }
    if (text[pos] == '"') {
      // Quoted bytes are taken as written: \xHH gives that byte, the rest is UTF-8.
      std::string raw = Unquote(text, pos, file, line);
      std::string converted;
      if (!ToLatin1(raw, &converted)) Fail(file, line, "a character beyond Latin-1");
      tokens.push_back(converted);
      continue;
    }
    std::size_t end = pos;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
    std::string converted;
    if (!ToLatin1(text.substr(pos, end - pos), &converted)) Fail(file, line, "a character beyond Latin-1");
    tokens.push_back(converted);
    pos = end;
  }
  return tokens;
}

std::string_view Trim(std::string_view s) {
  std::size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) return {};
  std::size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Lines of a text without copying it: false at the end.
bool NextLine(std::string_view text, std::size_t* pos, std::string_view* line) {
  if (*pos >= text.size()) return false;
  std::size_t end = text.find('\n', *pos);
  if (end == std::string_view::npos) end = text.size();
  *line = text.substr(*pos, end - *pos);
  *pos = end + 1;
  return true;
}

// Reads the top-level keys (with "format" first of all), then hands each section to
// onSection; the top level is complete when the first section begins.
Source ParseSource(const std::string& file, std::string_view text, const SectionHandler& onSection) {
  Source src;
  src.file = file;
  Record section;
  bool inSection = false;
  auto finishSection = [&] {
    if (inSection) onSection(src, section);
    section = Record{};
  };
  std::size_t pos = 0;
  std::string_view raw;
  int line = 0;
  while (NextLine(text, &pos, &raw)) {
    ++line;
    std::string_view t = Trim(raw);
    if (t.empty() || t[0] == '#') continue;
    if (t[0] == '[') {
      if (t.back() != ']') Fail(file, line, "a section line ends with ']'");
      if (!inSection && src.format.empty()) Fail(file, 1, "the source must begin with 'format = <kind>'");
      finishSection();
      section.kind = std::string(Trim(t.substr(1, t.size() - 2)));
      section.line = line;
      inSection = true;
      continue;
    }
    std::size_t eq = t.find('=');
    if (eq == std::string::npos) Fail(file, line, "expected key = value");
    std::string key(Trim(t.substr(0, eq)));
    Value v{Tokenize(std::string(Trim(t.substr(eq + 1))), file, line), line};
    if (key == "format" && !inSection) {
      if (v.tokens.size() != 1) Fail(file, line, "format takes one word");
      src.format = v.tokens[0];
      continue;
    }
    (inSection ? section : src.top).values.push_back({key, v});
  }
  if (src.format.empty()) Fail(file, 1, "the source must begin with 'format = <kind>'");
  finishSection();
  return src;
}

// Typed access to one record's values; every key must be used once.
class Fields {
 public:
  Fields(const Source& src, const Record& rec) : src_(src), rec_(rec) {}

  const Value* Get(const std::string& key) {
    const Value* found = nullptr;
    for (const auto& [k, v] : rec_.values) {
      if (k != key) continue;
      if (found) Fail(src_.file, v.line, "'" + key + "' given twice");
      found = &v;
    }
    used_.push_back(key);
    return found;
  }
  std::vector<const Value*> All(const std::string& key) {
    std::vector<const Value*> out;
    for (const auto& [k, v] : rec_.values) {
      if (k == key) out.push_back(&v);
    }
    used_.push_back(key);
    return out;
  }
  std::string String(const std::string& key, bool required = false) {
    const Value* v = Get(key);
    if (!v) {
      if (required) Fail(src_.file, rec_.line, "missing '" + key + "'");
      return {};
    }
    if (v->tokens.size() > 1) Fail(src_.file, v->line, "'" + key + "' takes one value (quote it)");
    std::string s = v->tokens.empty() ? std::string() : v->tokens[0];
    if (s.size() >= 1024) Fail(src_.file, v->line, "'" + key + "' is 1024 bytes or longer");
    return s;
  }
  std::uint32_t Number(const std::string& key, std::uint32_t fallback) {
    const Value* v = Get(key);
    if (!v) return fallback;
    return ParseNumber(*v, 0);
  }
  std::uint32_t ParseNumber(const Value& v, std::size_t i) {
    if (i >= v.tokens.size()) Fail(src_.file, v.line, "a number is missing");
    char* end = nullptr;
    unsigned long n = std::strtoul(v.tokens[i].c_str(), &end, 0);
    if (!end || *end || v.tokens[i].empty() || n > 0xFFFFFFFFul)
      Fail(src_.file, v.line, "not a number: " + v.tokens[i]);
    return static_cast<std::uint32_t>(n);
  }
  Rgba Colour(const std::string& key, Rgba fallback) {
    const Value* v = Get(key);
    if (!v) return fallback;
    if (v->tokens.size() != 4) Fail(src_.file, v->line, "'" + key + "' takes four numbers r g b a");
    float c[4];
    for (int i = 0; i < 4; ++i) {
      char* end = nullptr;
      c[i] = std::strtof(v->tokens[static_cast<std::size_t>(i)].c_str(), &end);
      if (!end || *end) Fail(src_.file, v->line, "not a number: " + v->tokens[static_cast<std::size_t>(i)]);
    }
    return Rgba{c[0], c[1], c[2], c[3]};
  }
  TextRef Text(const Value& v, std::size_t i) {
    if (i >= v.tokens.size()) Fail(src_.file, v.line, "a text identifier is missing");
    const std::string& t = v.tokens[i];
    if (t == "-") return TextRef{};
    if (t.size() != 6)
      Fail(src_.file, v.line, "a text identifier has six characters (or '-' for none): " + t);
    return TextRef::FromId(t);
  }
  TextRef Text(const std::string& key) {
    const Value* v = Get(key);
    if (!v) return TextRef{};
    if (v->tokens.size() != 1) Fail(src_.file, v->line, "'" + key + "' takes one text identifier");
    return Text(*v, 0);
  }
  template <std::size_t N>
  bool Texts(const std::string& key, std::array<TextRef, N>* out) {
    const Value* v = Get(key);
    if (!v) return false;
    if (v->tokens.size() != N)
      Fail(src_.file, v->line, "'" + key + "' takes " + std::to_string(N) + " text identifiers");
    for (std::size_t i = 0; i < N; ++i) (*out)[i] = Text(*v, i);
    return true;
  }
  void CheckAllUsed() {
    for (const auto& [k, v] : rec_.values) {
      bool used = false;
      for (const std::string& u : used_) used = used || u == k;
      if (!used) Fail(src_.file, v.line, "unknown key '" + k + "'");
    }
  }

 private:
  const Source& src_;
  const Record& rec_;
  std::vector<std::string> used_;
};

void NoSections(const Source& src, const Record& rec) {
  Fail(src.file, rec.line, "this format has no sections");
}

// For formats made of sections only: the top level holds no keys, every section is kind.
void CheckSection(const Source& src, const Record& rec, const char* kind) {
  if (!src.top.values.empty()) Fail(src.file, src.top.values[0].second.line, "keys belong in sections");
  if (rec.kind != kind) Fail(src.file, rec.line, std::string("expected [") + kind + "]");
}

std::vector<std::uint8_t> BuildProject(const Source& src) {
  Fields f(src, src.top);
  Project p;
  p.title = f.String("title");
  p.stringDatabase = f.String("stringDatabase");
  p.entityDatabase = f.String("entityDatabase");
  p.scriptDatabase = f.String("scriptDatabase");
  p.animationDatabase = f.String("animationDatabase");
  f.Texts("verbTexts", &p.verbTexts);
  f.Texts("menuTexts", &p.menuTexts);
  p.introVideo = f.String("introVideo");
  p.mainMenuFont = f.String("mainMenuFont");
  p.speechFont = f.String("speechFont");
  p.mainMenuImage = f.String("mainMenuImage");
  p.loadingImage = f.String("loadingImage");
  p.creditsImage = f.String("creditsImage");
  p.menuColour = f.Colour("menuColour", Rgba{});
  p.menuHighlightColour = f.Colour("menuHighlightColour", Rgba{});
  p.optionsImage = f.String("optionsImage");
  bool pause = f.Texts("pauseTexts", &p.pauseTexts);
  // The menu's music brings the interface texts with it.
  const bool interface =
      f.Get("connectorText") || f.Get("pausedText") || f.Get("creditsText") || f.Get("menuMusic");
  p.connectorText = f.Text("connectorText");
  p.pausedText = f.Text("pausedText");
  p.creditsText = f.Text("creditsText");
  p.replySpeaker = f.String("replySpeaker");
  p.menuMusic = f.String("menuMusic");
  f.CheckAllUsed();
  // Texts given as "none" are still written when asked for.
  p.SetHasPauseTexts(pause || interface);  // the reply speaker brings both along
  p.SetHasInterfaceTexts(interface);
  std::vector<std::uint8_t> bytes = p.Encode();
  Project check;
  // The interface texts bring the quit-box texts with them.
  if (!check.LoadFromMemory(bytes) || check.title != p.title || check.optionsImage != p.optionsImage ||
      check.hasPauseTexts() != (pause || interface || !p.replySpeaker.empty()) ||
      check.hasInterfaceTexts() != (interface || !p.replySpeaker.empty()) || check.replySpeaker != p.replySpeaker ||
      check.menuMusic != p.menuMusic) {
    throw SourceError{"the project does not read back"};
  }
  return bytes;
}

void AddEntity(const Source& src, const Record& rec, std::vector<EntityRecord>* records) {
  CheckSection(src, rec, "entity");
  {
    Fields f(src, rec);
    EntityRecord e;
    e.name = f.String("name", true);
    e.textId = f.Text("text");
    e.model = f.String("model");
    e.pickable = f.Number("pickable", 1);
    e.textColour = f.Colour("colour", Rgba{});
    e.icon = f.String("icon");
    e.useOperations = f.Number("useOperations", 1);
    f.CheckAllUsed();
    records->push_back(std::move(e));
  }
}

void AddAnimationSet(const Source& src, const Record& rec, std::vector<AnimationSet>* sets) {
  CheckSection(src, rec, "set");
  {
    Fields f(src, rec);
    AnimationSet s;
    s.model = f.String("model", true);
    for (const Value* v : f.All("animation")) {
      if (v->tokens.size() != 3 || (v->tokens[2] != "loop" && v->tokens[2] != "once")) {
        Fail(src.file, v->line, "animation = NAME FILE loop|once");
      }
      s.entries.push_back({v->tokens[0], v->tokens[1], v->tokens[2] == "loop"});
      if (v->tokens[0].size() >= 1024 || v->tokens[1].size() >= 1024)
        Fail(src.file, v->line, "text too long");
    }
    f.CheckAllUsed();
    sets->push_back(std::move(s));
  }
}

std::uint32_t ScriptKind(const std::string& word, const std::string& file, int line) {
  static const std::map<std::string, std::uint32_t> kinds = {
      {"look", kScriptLook}, {"walk", kScriptWalk},   {"use", kScriptUse},
      {"talk", kScriptTalk}, {"scene", kScriptScene}, {"default", kScriptVerbDefault}};
  auto it = kinds.find(word);
  if (it != kinds.end()) return it->second;
  char* end = nullptr;
  unsigned long n = std::strtoul(word.c_str(), &end, 10);
  if (word.empty() || !end || *end || n > 0xFFFFFFFFul) {
    Fail(file, line, "script kind is look, walk, use, talk, scene, default or a number: " + word);
  }
  return static_cast<std::uint32_t>(n);
}

std::vector<std::uint8_t> BuildScripts(const Source& src) {
  Fields f(src, src.top);
  std::vector<ScriptRecord> records;
  for (const Value* v : f.All("script")) {
    if (v->tokens.size() != 3)
      Fail(src.file, v->line, "script = KIND NAME FILE (quote an empty name as \"\")");
    for (std::size_t i = 1; i < 3; ++i) {
      if (v->tokens[i].size() >= ScriptDatabase::kMaxText)
        Fail(src.file, v->line, "texts are at most 511 bytes");
    }
    records.push_back({ScriptKind(v->tokens[0], src.file, v->line), v->tokens[1], v->tokens[2]});
  }
  f.CheckAllUsed();
  return EncodeChecked<ScriptDatabase>(std::move(records), "script database");
}

// ---- gettext PO ----

// The game's 8-bit code page: Latin-1, or Windows-1252 whose 0x80-0x9F hold the euro
// sign and typographic punctuation. Fonts made with the same --charset hold the glyphs.
constexpr std::uint16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                           0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The 8-bit code of a character, or -1 when the code page has none. C1 controls
// (U+0080-U+009F) keep their byte, as dumps of any database write them.
int CodeFor(std::uint32_t cp, bool cp1252) {
  if (cp <= 0xFF) return static_cast<int>(cp);
  if (cp1252) {
    for (int i = 0; i < 32; ++i)
      if (kCp1252High[i] == cp) return 0x80 + i;
  }
  return -1;
}

// ASCII for typographic marks, when asked for and the code page lacks them.
const char* Transliteration(std::uint32_t cp) {
  switch (cp) {
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x201B:
    case 0x2032:
      return "'";
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x201F:
    case 0x2033:
      return "\"";
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case 0x2015:
    case 0x2212:
      return "-";
    case 0x2026:
      return "...";
    case 0x2039:
      return "<";
    case 0x203A:
      return ">";
    case 0x2022:
      return "*";
    case 0x20AC:
      return "EUR";
    default:
      return nullptr;
  }
}

struct PoContext {
  std::string file;
  bool cp1252 = false;
  bool transliterate = false;
  std::size_t lead = 0;  // blanks before the line's text, for columns
};

// "file:line:column: " for a byte offset into the line's text; columns count
// characters, as editors show them.
std::string PoPlace(const PoContext& po, std::string_view line, std::size_t offset, int lineNo) {
  std::size_t column = 1 + po.lead;
  for (std::size_t i = 0; i < offset && i < line.size(); ++i)
    column += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
  return po.file + ":" + std::to_string(lineNo) + ":" + std::to_string(column) + ": ";
}

// A piece of source quoted in a message: one line, at most about 40 characters.
std::string Excerpt(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (out.size() >= 40 && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      out += "...";
      break;
    }
    out += c == '\n' ? std::string("\\n") : std::string(1, c);
  }
  return out;
}

// What might let a character into the game's code page, as a hint after the refusal.
std::string CharsetHint(std::uint32_t cp, const PoContext& po) {
  std::string hint;
  if (!po.cp1252 && CodeFor(cp, true) >= 0) hint = "--charset cp1252";
  if (!po.transliterate && Transliteration(cp))
    hint += (hint.empty() ? "" : " or ") + std::string("--transliterate");
  if (!hint.empty()) return " (" + hint + " may help)";
  return cp >= 0x2E80 ? " (the game's 8-bit code pages hold no CJK text)" : "";
}

// A quoted PO string at line[pos] (after blanks), as 8-bit game text. Characters are
// UTF-8 (the file was converted from its charset before); escapes give bytes.
std::string PoString(std::string_view line, std::size_t pos, const PoContext& po, int lineNo) {
  while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
  if (pos >= line.size() || line[pos] != '"') Fail(po.file, lineNo, "expected a quoted string");
  ++pos;
  std::string out;
  while (pos < line.size() && line[pos] != '"') {
    const std::size_t start = pos;
    const unsigned char c = static_cast<unsigned char>(line[pos++]);
    if (c == '\\') {
      if (pos >= line.size()) Fail(po.file, lineNo, "escape at the end of the line");
      const char e = line[pos++];
      switch (e) {
        case 'n':
          out.push_back('\n');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'a':
          out.push_back('\a');
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'v':
          out.push_back('\v');
          break;
        case '\\':
        case '"':
        case '\'':
        case '?':
          out.push_back(e);
          break;
        case 'x': {
          int value = 0, digits = 0;
          while (digits < 2 && pos < line.size() && HexValue(line[pos]) >= 0)
            value = value * 16 + HexValue(line[pos++]), ++digits;
          if (digits == 0) Fail(po.file, lineNo, "\\x needs hex digits");
          out.push_back(static_cast<char>(value));
          break;
        }
        default:
          if (e >= '0' && e <= '7') {
            int value = e - '0';
            for (int k = 0; k < 2 && pos < line.size() && line[pos] >= '0' && line[pos] <= '7'; ++k)
              value = value * 8 + (line[pos++] - '0');
            if (value > 0xFF) Fail(po.file, lineNo, "octal escape above \\377");
            out.push_back(static_cast<char>(value));
          } else {
            Fail(po.file, lineNo, std::string("unknown escape \\") + e);
          }
      }
      continue;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    const int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    std::uint32_t cp = extra > 0 ? (c & (0x3F >> extra)) : 0;
    bool valid = extra > 0 && pos + static_cast<std::size_t>(extra) <= line.size();
    for (int k = 0; valid && k < extra; ++k) {
      const unsigned char cc = static_cast<unsigned char>(line[pos + static_cast<std::size_t>(k)]);
      valid = (cc & 0xC0) == 0x80;
      cp = (cp << 6) | (cc & 0x3F);
    }
    const std::string where = PoPlace(po, line, start, lineNo);
    if (!valid) throw SourceError{where + "not UTF-8 text (the header's charset does not match the file)"};
    pos += static_cast<std::size_t>(extra);
    const int code = CodeFor(cp, po.cp1252);
    if (code >= 0) {
      out.push_back(static_cast<char>(code));
      continue;
    }
    if (const char* ascii = po.transliterate ? Transliteration(cp) : nullptr) {
      out += ascii;
      continue;
    }
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", cp);
    throw SourceError{where + name + " '" + std::string(line.substr(start, pos - start)) +
                      "' is not in the " + (po.cp1252 ? "cp1252" : "latin1") + " character set" +
                      CharsetHint(cp, po)};
  }
  if (pos >= line.size()) Fail(po.file, lineNo, "missing closing quote");
  // msgfmt refuses anything after the closing quote; taken silently it would cut the text.
  const std::size_t after = line.find_first_not_of(" \t", pos + 1);
  if (after != std::string::npos) {
    throw SourceError{PoPlace(po, line, after, lineNo) + "syntax error: '" + Excerpt(line.substr(after)) +
                      "' after the closing quote (one quoted string per line)"};
  }
  return out;
}

// The charset the PO header declares ("" when none), read from the raw bytes: every
// charset a PO file may use keeps ASCII as it is.
std::string DeclaredCharset(std::string_view text) {
  const std::size_t at = text.find("charset=");
  if (at == std::string::npos) return {};
  std::size_t end = at + 8;
  while (end < text.size() &&
         (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-' || text[end] == '_'))
    ++end;
  std::string charset(text.substr(at + 8, end - at - 8));
  for (char& c : charset) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return charset;
}

std::vector<std::uint8_t> BuildStrings(const std::string& file, std::string_view source,
                                       const BuildOptions& options, std::vector<std::string>* warnings) {
  PoContext po{file, options.charset == "cp1252", options.transliterate};
  // The text is read in place; only a conversion or a composition makes a copy.
  std::string converted;
  std::string_view text = source;
  const std::string charset = DeclaredCharset(source);
  if (!charset.empty() && charset != "utf-8" && charset != "utf8" && charset != "charset" &&
      charset != "ascii" && charset != "us-ascii") {
    std::size_t bad = 0;
    // The C library's SHIFT_JIS reads 0x5C as the yen sign, which would end every \" early;
    // Windows-31J is the same set with ASCII kept.
    const bool shiftJis = charset == "shift_jis" || charset == "shift-jis" || charset == "sjis" ||
                          charset == "x-sjis" || charset == "ms_kanji" || charset == "csshiftjis";
    if (!ConvertToUtf8(shiftJis ? "CP932" : charset, source, &converted, &bad)) {
      if (bad == std::string::npos) throw SourceError{file + ": unknown charset '" + charset + "'"};
      const int badLine = 1 + static_cast<int>(std::count(
                                  source.begin(), source.begin() + static_cast<std::ptrdiff_t>(bad), '\n'));
      Fail(file, badLine, "a byte that is not " + charset + " text");
    }
    text = converted;
  }
  // Combining marks U+0300-U+036F begin with 0xCC or 0xCD in UTF-8.
  if (text.find_first_of("\xCC\xCD") != std::string_view::npos) {
    converted = ComposeLatin(std::string(text));
    text = converted;
  }

  struct Entry {
    std::optional<std::string> ctxt, id, str;
    int line = 0;
    bool fuzzy = false;
  };
  std::vector<StringRecord> records;
  std::vector<int> recordLines;  // where each record's entry begins, for the duplicate check
  int fuzzyBase = 0, fuzzyDropped = 0;
  // Each entry becomes its record as soon as it ends.
  auto add = [&](Entry& e) {
    if (!e.ctxt && e.id->empty()) return;  // the header
    std::string id = e.ctxt ? *e.ctxt : *e.id;
    std::string body;
    if (e.fuzzy) {
      // gettext leaves unfinished translations out; here the base text stands in,
      // and an entry keyed by its msgid has none.
      if (!e.ctxt) {
        ++fuzzyDropped;
        return;
      }
      ++fuzzyBase;
      body = std::move(*e.id);
    } else {
      body = e.ctxt ? (e.str && !e.str->empty() ? std::move(*e.str) : std::move(*e.id))
                    : std::move(e.str).value_or("");
    }
    if (id.size() != 6)
      Fail(file, e.line,
           "the identifier must have six characters: '" + Excerpt(id) + "' has " + std::to_string(id.size()) +
               (e.ctxt ? " (the msgctxt)" : " (the msgid, as the entry has no msgctxt)"));
    if (body.size() >= StringManager::kMaxText)
      Fail(file, e.line,
           "the text of " + id + " is " + std::to_string(body.size()) + " bytes; the game takes at most " +
               std::to_string(StringManager::kMaxText - 1));
    records.push_back({std::move(id), std::move(body)});
    recordLines.push_back(e.line);
  };
  Entry cur;
  std::string* last = nullptr;
  bool fuzzyNext = false;
  bool pluralSeen = false;
  bool skipping = false;  // within a msgstr[n] other than the singular
  auto flush = [&] {
    if (cur.id) add(cur);
    cur = Entry{};
    last = nullptr;
    skipping = false;
  };
  std::size_t pos = 0;
  std::string_view raw;
  int line = 0;
  while (NextLine(text, &pos, &raw)) {
    ++line;
    std::string_view t = Trim(raw);
    po.lead = t.empty() ? 0 : raw.find_first_not_of(" \t\r");
    if (t.empty()) {
      flush();
      continue;
    }
    if (t[0] == '#') {
      // "#, fuzzy, c-format": the flags of the entry that follows.
      if (t.size() > 1 && t[1] == ',' && t.find("fuzzy") != std::string_view::npos) {
        if (cur.id) flush();
        fuzzyNext = true;
      }
      continue;
    }
    auto keyword = [&](const char* k) {
      std::size_t n = std::strlen(k);
      return t.compare(0, n, k) == 0 && t.size() > n && (t[n] == ' ' || t[n] == '\t' || t[n] == '"');
    };
    auto begin = [&] {
      if (cur.id) flush();
      if (!cur.line) cur.line = line;
      cur.fuzzy = cur.fuzzy || fuzzyNext;
      fuzzyNext = false;
    };
    if (t[0] == '"') {
      if (skipping) continue;
      if (!last) Fail(file, line, "a continued string without msgid, msgstr or msgctxt");
      *last += PoString(t, 0, po, line);
    } else if (keyword("msgctxt")) {
      begin();
      cur.ctxt = PoString(t, 7, po, line);
      last = &*cur.ctxt;
    } else if (keyword("msgid")) {
      begin();
      cur.id = PoString(t, 5, po, line);
      last = &*cur.id;
    } else if (keyword("msgstr")) {
      if (!cur.id) Fail(file, line, "msgstr without msgid");
      cur.str = PoString(t, 6, po, line);
      last = &*cur.str;
      skipping = false;
    } else if (keyword("msgid_plural")) {
      if (!cur.id) Fail(file, line, "msgid_plural without msgid");
      if (!pluralSeen && warnings)
        warnings->push_back(file + ":" + std::to_string(line) +
                            ": warning: plural forms are not used by the game: the singular form is used");
      pluralSeen = true;
      last = nullptr;
      skipping = true;
    } else if (t.compare(0, 7, "msgstr[") == 0) {
      if (!cur.id) Fail(file, line, "msgstr without msgid");
      const std::size_t close = t.find(']');
      if (close == std::string_view::npos) Fail(file, line, "not a PO line");
      if (t.substr(7, close - 7) == "0") {
        cur.str = PoString(t, close + 1, po, line);
        last = &*cur.str;
        skipping = false;
      } else {
        last = nullptr;
        skipping = true;
      }
    } else {
      Fail(file, line, "not a PO line");
    }
  }
  flush();

  // Duplicates through a sorted list of positions: four bytes a record, not a set of names.
  std::vector<std::uint32_t> order(records.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return records[a].id < records[b].id; });
  std::uint32_t twice = UINT32_MAX;
  for (std::size_t i = 1; i < order.size(); ++i) {
    if (records[order[i]].id == records[order[i - 1]].id) twice = std::min(twice, order[i]);
  }
  if (twice != UINT32_MAX) Fail(file, recordLines[twice], "identifier given twice: " + records[twice].id);
  std::vector<int>().swap(recordLines);
  std::vector<std::uint32_t>().swap(order);

  if ((fuzzyBase || fuzzyDropped) && warnings) {
    warnings->push_back(file + ": " + std::to_string(fuzzyBase + fuzzyDropped) + " fuzzy entries left out (" +
                        std::to_string(fuzzyBase) + " use their base text, " + std::to_string(fuzzyDropped) +
                        " without one are missing)");
  }
  return EncodeChecked<StringManager>(std::move(records), "string database");
}

// Read at its size: growing the text as it comes would hold up to twice as much.
bool ReadText(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  out->resize(static_cast<std::size_t>(size));
  in.seekg(0);
  return static_cast<bool>(in.read(out->data(), size));
}

bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

int RunBuild(const std::vector<std::string>& args) {
  BuildOptions options;
  std::vector<std::string> positional;
  bool good = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--charset" && i + 1 < args.size()) {
      options.charset = args[++i];
      good = good && (options.charset == "latin1" || options.charset == "cp1252");
    } else if (args[i] == "--transliterate") {
      options.transliterate = true;
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() != 2 || !good) {
    std::fprintf(stderr,
                 "usage: qmtool build <source> <output> [--charset latin1|cp1252] [--transliterate]\n");
    return 2;
  }
  const std::string& input = positional[0];
  const std::string& output = positional[1];
  std::string text;
  if (!ReadText(input, &text)) {
    std::fprintf(stderr, "qmtool build: cannot read %s\n", input.c_str());
    return 1;
  }
  std::vector<std::uint8_t> bytes;
  std::string error;
  std::vector<std::string> warnings;
  const bool built = BuildFromSource(input, text, &bytes, &error, options, &warnings);
  for (const std::string& w : warnings) std::fprintf(stderr, "qmtool build: %s\n", w.c_str());
  if (!built) {
    std::fprintf(stderr, "qmtool build: %s\n", error.c_str());
    return 1;
  }
  return WriteOutputFile("qmtool build", output, bytes) ? 0 : 1;
}

const bool registered = RegisterCommand(
    {"build",
     "<source> <output>  project, entity, animation or script database from record text; strings from .po",
     &RunBuild});

}  // namespace

bool BuildFromSource(const std::string& file, const std::string& source, std::vector<std::uint8_t>* bytes,
                     std::string* error, const BuildOptions& options, std::vector<std::string>* warnings) {
  // Editors on Windows begin UTF-8 files with a byte-order mark.
  std::string_view text = source;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  try {
    if (EndsWith(file, ".po")) {
      *bytes = BuildStrings(file, text, options, warnings);
      return true;
    }
    std::vector<EntityRecord> entities;
    std::vector<AnimationSet> animations;
    const Source src = ParseSource(file, text, [&](const Source& source, const Record& rec) {
      if (source.format == "entities") {
        AddEntity(source, rec, &entities);
      } else if (source.format == "animations") {
        AddAnimationSet(source, rec, &animations);
      } else if (source.format == "project" || source.format == "scripts") {
        NoSections(source, rec);
      } else {
        throw SourceError{file + ": unknown format '" + source.format + "'"};
      }
    });
    if (src.format == "project") {
      *bytes = BuildProject(src);
    } else if (src.format == "entities") {
      if (!src.top.values.empty()) Fail(file, src.top.values[0].second.line, "keys belong in sections");
      *bytes = EncodeChecked<EntityManager>(std::move(entities), "entity database");
    } else if (src.format == "animations") {
      if (!src.top.values.empty()) Fail(file, src.top.values[0].second.line, "keys belong in sections");
      *bytes = EncodeChecked<AnimationDatabase>(std::move(animations), "animation database");
    } else if (src.format == "scripts") {
      *bytes = BuildScripts(src);
    } else {
      throw SourceError{file + ": unknown format '" + src.format + "'"};
    }
    return true;
  } catch (const SourceError& e) {
    *error = e.message;
    return false;
  }
}
