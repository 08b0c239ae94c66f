// qmtool build: a binary game file from its readable source.
//
// Sources are UTF-8 text ("record text"): "key = value" lines, "[section]" lines that
// begin a record, "#" comment lines. A value is a list of tokens separated by blanks; a
// token may be quoted ("..." with \\ \" \n \r \t \xHH escapes). The first key is
// "format", one of project, entities, animations, scripts. String databases are gettext
// PO files (".po"): the six-character identifier is the msgctxt (or the msgid when there
// is no msgctxt) and the text is the msgstr, or the msgid when the msgstr is empty.
// Text is stored as 8-bit Latin-1; each output is read back with the runtime's reader.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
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
#include "world/project.h"

namespace {

struct SourceError {
  std::string message;
};

[[noreturn]] void Fail(const std::string& file, int line, const std::string& message) {
  throw SourceError{file + ":" + std::to_string(line) + ": " + message};
}

// A database's bytes, checked to decode again into as many records.
template <class Database, class Record>
std::vector<std::uint8_t> EncodeChecked(const std::vector<Record>& records, const std::string& what) {
  std::vector<std::uint8_t> bytes = Database::Encode(records);
  std::vector<Record> check;
  if (!Database::Decode(bytes, &check) || check.size() != records.size()) {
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
  std::vector<Record> records;  // records[0] is the top level
};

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

std::string Trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  std::size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

Source ParseSource(const std::string& file, const std::string& text) {
  Source src;
  src.file = file;
  src.records.push_back(Record{"", 0, {}});
  std::istringstream in(text);
  std::string raw;
  int line = 0;
  while (std::getline(in, raw)) {
    ++line;
    std::string t = Trim(raw);
    if (t.empty() || t[0] == '#') continue;
    if (t[0] == '[') {
      if (t.back() != ']') Fail(file, line, "a section line ends with ']'");
      src.records.push_back(Record{Trim(t.substr(1, t.size() - 2)), line, {}});
      continue;
    }
    std::size_t eq = t.find('=');
    if (eq == std::string::npos) Fail(file, line, "expected key = value");
    std::string key = Trim(t.substr(0, eq));
    Value v{Tokenize(Trim(t.substr(eq + 1)), file, line), line};
    if (key == "format" && src.records.size() == 1) {
      if (v.tokens.size() != 1) Fail(file, line, "format takes one word");
      src.format = v.tokens[0];
      continue;
    }
    src.records.back().values.push_back({key, v});
  }
  if (src.format.empty()) Fail(file, 1, "the source must begin with 'format = <kind>'");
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

void OnlyTopLevel(const Source& src) {
  if (src.records.size() > 1) Fail(src.file, src.records[1].line, "this format has no sections");
}

void OnlySections(const Source& src, const char* section) {
  if (!src.records[0].values.empty())
    Fail(src.file, src.records[0].values[0].second.line, "keys belong in sections");
  for (std::size_t i = 1; i < src.records.size(); ++i) {
    if (src.records[i].kind != section)
      Fail(src.file, src.records[i].line, std::string("expected [") + section + "]");
  }
}

std::vector<std::uint8_t> BuildProject(const Source& src) {
  OnlyTopLevel(src);
  Fields f(src, src.records[0]);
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
  f.CheckAllUsed();
  std::vector<std::uint8_t> bytes = p.Encode();
  if (pause && p.pauseTexts[0].IsNone() && p.pauseTexts[1].IsNone() && p.pauseTexts[2].IsNone()) {
    // Three "none" texts are still written when asked for.
    BinaryWriter w;
    w.Raw(bytes);
    for (const TextRef& t : p.pauseTexts) WriteTextRef(w, t);
    bytes = w.bytes();
  }
  Project check;
  if (!check.LoadFromMemory(bytes) || check.title != p.title || check.optionsImage != p.optionsImage ||
      check.hasPauseTexts() != pause) {
    throw SourceError{"the project does not read back"};
  }
  return bytes;
}

std::vector<std::uint8_t> BuildEntities(const Source& src) {
  OnlySections(src, "entity");
  std::vector<EntityRecord> records;
  for (std::size_t i = 1; i < src.records.size(); ++i) {
    Fields f(src, src.records[i]);
    EntityRecord e;
    e.name = f.String("name", true);
    e.textId = f.Text("text");
    e.model = f.String("model");
    e.pickable = f.Number("pickable", 1);
    e.textColour = f.Colour("colour", Rgba{});
    e.icon = f.String("icon");
    e.useOperations = f.Number("useOperations", 1);
    f.CheckAllUsed();
    records.push_back(e);
  }
  return EncodeChecked<EntityManager>(records, "entity database");
}

std::vector<std::uint8_t> BuildAnimations(const Source& src) {
  OnlySections(src, "set");
  std::vector<AnimationSet> sets;
  for (std::size_t i = 1; i < src.records.size(); ++i) {
    Fields f(src, src.records[i]);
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
    sets.push_back(std::move(s));
  }
  return EncodeChecked<AnimationDatabase>(sets, "animation database");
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
  OnlyTopLevel(src);
  Fields f(src, src.records[0]);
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
  return EncodeChecked<ScriptDatabase>(records, "script database");
}

// ---- gettext PO ----

std::string PoString(const std::string& line, std::size_t pos, const std::string& file, int lineNo) {
  while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
  if (pos >= line.size() || line[pos] != '"') Fail(file, lineNo, "expected a quoted string");
  return Unquote(line, pos, file, lineNo);
}

std::vector<std::uint8_t> BuildStrings(const std::string& file, const std::string& text) {
  struct Entry {
    std::optional<std::string> ctxt, id, str;
    int line = 0;
  };
  std::vector<Entry> entries;
  Entry cur;
  std::string* last = nullptr;
  auto flush = [&] {
    if (cur.id) entries.push_back(cur);
    cur = Entry{};
    last = nullptr;
  };
  std::istringstream in(text);
  std::string raw;
  int line = 0;
  while (std::getline(in, raw)) {
    ++line;
    std::string t = Trim(raw);
    if (t.empty()) {
      flush();
      continue;
    }
    if (t[0] == '#') continue;
    auto keyword = [&](const char* k) {
      std::size_t n = std::strlen(k);
      return t.compare(0, n, k) == 0 && t.size() > n && (t[n] == ' ' || t[n] == '\t' || t[n] == '"');
    };
    if (t[0] == '"') {
      if (!last) Fail(file, line, "a continued string without msgid, msgstr or msgctxt");
      *last += PoString(t, 0, file, line);
    } else if (keyword("msgctxt")) {
      if (cur.id) flush();
      cur.ctxt = PoString(t, 7, file, line);
      cur.line = line;
      last = &*cur.ctxt;
    } else if (keyword("msgid")) {
      if (cur.id) flush();
      cur.id = PoString(t, 5, file, line);
      if (!cur.line) cur.line = line;
      last = &*cur.id;
    } else if (keyword("msgstr")) {
      if (!cur.id) Fail(file, line, "msgstr without msgid");
      cur.str = PoString(t, 6, file, line);
      last = &*cur.str;
    } else if (t.compare(0, 12, "msgid_plural") == 0 || t.compare(0, 7, "msgstr[") == 0) {
      Fail(file, line, "plural forms are not used by the game");
    } else {
      Fail(file, line, "not a PO line");
    }
  }
  flush();

  bool latin1Source = false;
  std::vector<StringRecord> records;
  for (const Entry& e : entries) {
    if (!e.ctxt && e.id->empty()) {
      // The header: only its charset matters.
      std::string h = e.str.value_or("");
      std::size_t cs = h.find("charset=");
      if (cs != std::string::npos) {
        std::string charset = h.substr(cs + 8, h.find_first_of("\n; ", cs + 8) - cs - 8);
        for (char& c : charset) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        latin1Source = charset == "iso-8859-1" || charset == "latin1" || charset == "latin-1";
      }
      continue;
    }
    std::string id = e.ctxt ? *e.ctxt : *e.id;
    std::string body = e.ctxt ? (e.str && !e.str->empty() ? *e.str : *e.id) : e.str.value_or("");
    std::string converted = body;
    if (!latin1Source && !ToLatin1(body, &converted)) Fail(file, e.line, "a character beyond Latin-1");
    if (id.size() != 6) Fail(file, e.line, "the identifier must have six characters: " + id);
    if (converted.size() >= StringManager::kMaxText) Fail(file, e.line, "texts are shorter than 1024 bytes");
    for (const StringRecord& r : records) {
      if (r.id == id) Fail(file, e.line, "identifier given twice: " + id);
    }
    records.push_back({id, converted});
  }
  return EncodeChecked<StringManager>(records, "string database");
}

bool ReadText(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return true;
}

bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

int RunBuild(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: qmtool build <source> <output>\n");
    return 2;
  }
  const std::string& input = args[0];
  const std::string& output = args[1];
  std::string text;
  if (!ReadText(input, &text)) {
    std::fprintf(stderr, "qmtool build: cannot read %s\n", input.c_str());
    return 1;
  }
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!BuildFromSource(input, text, &bytes, &error)) {
    std::fprintf(stderr, "qmtool build: %s\n", error.c_str());
    return 1;
  }
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "qmtool build: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}

const bool registered = RegisterCommand(
    {"build",
     "<source> <output>  project, entity, animation or script database from record text; strings from .po",
     &RunBuild});

}  // namespace

bool BuildFromSource(const std::string& file, const std::string& text, std::vector<std::uint8_t>* bytes,
                     std::string* error) {
  try {
    if (EndsWith(file, ".po")) {
      *bytes = BuildStrings(file, text);
      return true;
    }
    Source src = ParseSource(file, text);
    if (src.format == "project") {
      *bytes = BuildProject(src);
    } else if (src.format == "entities") {
      *bytes = BuildEntities(src);
    } else if (src.format == "animations") {
      *bytes = BuildAnimations(src);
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
