// qmtool dump: any game file as readable text, through the runtime's own readers.
// Databases and projects print as the record text `qmtool build` reads (strings as a
// PO file), so a dump builds back into the same bytes; FBS documents ("Game.cfg") print
// as the tree the runtime parsed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "command.h"
#include "core/fbs.h"
#include "core/text.h"
#include "databases/animation_database.h"
#include "databases/entity_manager.h"
#include "databases/script_database.h"
#include "databases/string_manager.h"
#include "world/project.h"

namespace {

// A Latin-1 byte is also its Unicode code point, so bytes from 0x80 up take exactly two UTF-8
// bytes: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9. Text that is already UTF-8 would be
// encoded twice.
std::string Utf8(const std::string& latin1) {
  std::string out;
  for (unsigned char c : latin1) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Latin-1 text in double quotes, as UTF-8, with C escapes for quotes, backslashes and
// control characters.
std::string Quote(const std::string& latin1) {
  std::string out = "\"";
  // The unsigned type matters: with a signed char, accented letters would be negative and land in
  // the `c < ' '` branch below.
  for (unsigned char c : latin1) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < ' ' || c == 0x7F) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", c);
          out += hex;
        } else {
          out += Utf8(std::string(1, static_cast<char>(c)));
        }
    }
  }
  return out + "\"";
}

// One token of record text: bare when that reads back the same, quoted otherwise.
std::string Token(const std::string& text) {
  // Empty text needs quotes to leave a token at all, and a literal "-" needs them to stay distinct
  // from the bare dash that Id prints for no text.
  bool bare = !text.empty() && text != "-" && text[0] != '"' && text[0] != '#';
  // Spaces and control characters force quotes, while bytes from 0x80 up do not. A quote or
  // backslash after the first character stays bare and unescaped: a"b prints as a"b, but "a b" is
  // quoted.
  for (unsigned char c : text) bare = bare && c > ' ' && c != 0x7F;
  return bare ? Utf8(text) : Quote(text);
}

// A text identifier: "-" for none.
std::string Id(const TextRef& t) {
  return t.IsNone() ? "-" : Token(t.Id());
}

std::string Colour(const Rgba& c) {
  return ShortestText(c.r) + " " + ShortestText(c.g) + " " + ShortestText(c.b) + " " + ShortestText(c.a);
}

// The value goes out as it is, so callers pass text that already went through Token, Id or Colour.
// Token leaves no raw newline or NUL in it, either of which would break or cut the line.
void Line(std::FILE* out, const char* key, const std::string& value) {
  std::fprintf(out, "%s = %s\n", key, value.c_str());
}

void DumpProject(const Project& p, std::FILE* out) {
  std::fprintf(out, "format = project\n");
  Line(out, "title", Token(p.title));
  Line(out, "stringDatabase", Token(p.stringDatabase));
  Line(out, "entityDatabase", Token(p.entityDatabase));
  Line(out, "scriptDatabase", Token(p.scriptDatabase));
  Line(out, "animationDatabase", Token(p.animationDatabase));
  // Joins with single spaces. A missing reference still prints as "-", so later texts keep their
  // position in the list; an empty list gives an empty value.
  auto ids = [](const auto& refs) {
    std::string s;
    for (const TextRef& t : refs) s += (s.empty() ? "" : " ") + Id(t);
    return s;
  };
  Line(out, "verbTexts", ids(p.verbTexts));
  Line(out, "menuTexts", ids(p.menuTexts));
  Line(out, "introVideo", Token(p.introVideo));
  Line(out, "mainMenuFont", Token(p.mainMenuFont));
  Line(out, "speechFont", Token(p.speechFont));
  Line(out, "mainMenuImage", Token(p.mainMenuImage));
  Line(out, "loadingImage", Token(p.loadingImage));
  Line(out, "creditsImage", Token(p.creditsImage));
  Line(out, "menuColour", Colour(p.menuColour));
  Line(out, "menuHighlightColour", Colour(p.menuHighlightColour));
  Line(out, "optionsImage", Token(p.optionsImage));
  // Optional groups are left out entirely when the project lacks them, so a dump shows the
  // difference between an absent group and one whose texts are "-".
  if (p.hasPauseTexts()) Line(out, "pauseTexts", ids(p.pauseTexts));
  if (p.hasInterfaceTexts()) {
    Line(out, "connectorText", Id(p.connectorText));
    Line(out, "pausedText", Id(p.pausedText));
    Line(out, "creditsText", Id(p.creditsText));
  }
  // Empty here means no line, whereas the empty names above still print as a quoted empty token.
  if (!p.replySpeaker.empty()) Line(out, "replySpeaker", Token(p.replySpeaker));
  if (!p.menuMusic.empty()) Line(out, "menuMusic", Token(p.menuMusic));
}

void DumpEntities(const std::vector<EntityRecord>& records, std::FILE* out) {
  std::fprintf(out, "format = entities\n");
  for (const EntityRecord& e : records) {
    std::fprintf(out, "\n[entity]\n");
    Line(out, "name", Token(e.name));
    Line(out, "text", Id(e.textId));
    Line(out, "model", Token(e.model));
    Line(out, "pickable", std::to_string(e.pickable));
    Line(out, "colour", Colour(e.textColour));
    Line(out, "icon", Token(e.icon));
    Line(out, "useOperations", std::to_string(e.useOperations));
  }
}

// Each set starts a new section, and its entries repeat the `animation` key in stored order, one
// line per entry.
void DumpAnimations(const std::vector<AnimationSet>& sets, std::FILE* out) {
  std::fprintf(out, "format = animations\n");
  for (const AnimationSet& s : sets) {
    std::fprintf(out, "\n[set]\n");
    Line(out, "model", Token(s.model));
    for (const AnimationEntry& e : s.entries) {
      // Name and file are separate tokens, so a space inside one stays unambiguous: name "walk
      // left", file a.x and loop set give `animation = "walk left" a.x loop`.
      Line(out, "animation", Token(e.name) + " " + Token(e.file) + (e.loop ? " loop" : " once"));
    }
  }
}

void DumpScripts(const std::vector<ScriptRecord>& records, std::FILE* out) {
  // Indexed by the record's kind. The null slots are kinds without a word, which print as numbers.
  static const char* kNames[] = {"look", "walk", "use", "talk", "scene", nullptr, nullptr, "default"};
  std::fprintf(out, "format = scripts\n");
  for (const ScriptRecord& r : records) {
    // The bound is tested before the table is read. Kind 3 prints as talk, kind 5 as 5 because its
    // slot is null, and kind 9 as 9 because it is past the end.
    std::string kind = r.kind < 8 && kNames[r.kind] ? kNames[r.kind] : std::to_string(r.kind);
    Line(out, "script", kind + " " + Token(r.name) + " " + Token(r.file));
  }
}

// Texts print straight from the file's bytes: many entries may name one text.
bool DumpStrings(const std::vector<std::uint8_t>& bytes, std::FILE* out) {
  // The header waits for the first entry, so input rejected before any entry leaves the output
  // empty. Entries printed before a later failure stay printed; only the return value reports it.
  bool begun = false;
  auto begin = [&] {
    if (begun) return;
    begun = true;
    std::fprintf(out, "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n");
  };
  bool ok = StringManager::Visit(bytes, [&](std::string_view id, std::string_view text) {
    begin();
    // The id goes into the context because PO tools identify a message by context and msgid
    // together, which keeps entries that share one text apart.
    std::fprintf(out, "\nmsgctxt %s\nmsgid %s\nmsgstr \"\"\n", Quote(std::string(id)).c_str(),
                 Quote(std::string(text)).c_str());
  });
  // A valid database with no entries still gets its PO header here.
  if (ok) begin();
  return ok;
}

// Prints the children of the node, not the node itself; whoever calls it writes the surrounding
// brackets. Each level of recursion indents two more spaces.
void DumpFbsNode(const FbsNode& node, int depth, std::FILE* out) {
  std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
  for (std::size_t i = 0; i < node.GetChildCount(); ++i) {
    const FbsNode* c = node.GetChild(i);
    std::string name = c->name().empty() ? "" : std::string(c->name()) + " ";
    switch (c->GetType()) {
      case FbsType::Block:
        std::fprintf(out, "%s%s[\n", indent.c_str(), name.c_str());
        DumpFbsNode(*c, depth + 1, out);
        std::fprintf(out, "%s]\n", indent.c_str());
        break;
      case FbsType::List:
        std::fprintf(out, "%s%s(\n", indent.c_str(), name.c_str());
        DumpFbsNode(*c, depth + 1, out);
        std::fprintf(out, "%s)\n", indent.c_str());
        break;
      case FbsType::String:
        // The copy into a string supplies the terminating NUL that %s needs and a string view does
        // not promise.
        std::fprintf(out, "%s%s\"%s\"\n", indent.c_str(), name.c_str(), std::string(c->value()).c_str());
        break;
      case FbsType::Integer:
        std::fprintf(out, "%s%s%d\n", indent.c_str(), name.c_str(), c->AsInt());
        break;
      case FbsType::Float:
        // Printed from the stored text rather than a converted number, so formatting cannot round
        // it.
        std::fprintf(out, "%s%s%s\n", indent.c_str(), name.c_str(), std::string(c->value()).c_str());
        break;
      case FbsType::None:
        std::fprintf(out, "%s%s// no value\n", indent.c_str(), name.c_str());
        break;
    }
  }
}

// The length test comes first so that a file shorter than the magic is never read past its end.
// The magic's own terminating NUL is not compared.
bool StartsWith(const std::vector<std::uint8_t>& bytes, const char* magic) {
  std::size_t n = std::strlen(magic);
  return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
}

// Only the first argument is lowercased, so the suffix must be given in lower case: "Game.CFG"
// matches ".cfg".
bool EndsWithNoCase(const std::string& s, const std::string& suffix) {
  // Also keeps the unsigned subtraction below from wrapping around.
  if (s.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[s.size() - suffix.size() + i])) != suffix[i]) return false;
  }
  return true;
}

// Returns 2 for wrong usage, 1 for an unreadable or invalid file and 0 on success. Content is
// tested before the file name, so a database is recognised by its magic even when it is named
// .cfg.
int RunDump(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: qmtool dump <file>\n");
    return 2;
  }
  const std::string& path = args[0];
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "qmtool dump: cannot read %s\n", path.c_str());
    return 1;
  }
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::FILE* out = stdout;
  bool ok = true;
  if (StartsWith(bytes, "QMFLI")) {
    ok = DumpStrings(bytes, out);
  } else if (StartsWith(bytes, "QMENTITYBDD")) {
    std::vector<EntityRecord> records;
    // Records are decoded in full before printing, so a damaged database prints nothing to
    // standard output.
    ok = EntityManager::Decode(bytes, &records);
    if (ok) DumpEntities(records, out);
  } else if (StartsWith(bytes, "QMANIMATBDD")) {
    std::vector<AnimationSet> sets;
    ok = AnimationDatabase::Decode(bytes, &sets);
    if (ok) DumpAnimations(sets, out);
  } else if (StartsWith(bytes, "QMSCRIPTBDD")) {
    std::vector<ScriptRecord> records;
    ok = ScriptDatabase::Decode(bytes, &records);
    if (ok) DumpScripts(records, out);
  } else if (EndsWithNoCase(path, ".cfg")) {
    FbsFile fbs;
    ok = fbs.LoadFromMemory(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    // A document that loads without a root prints nothing and still counts as success.
    if (ok && fbs.GetRoot()) {
      std::fprintf(out, "[\n");
      DumpFbsNode(*fbs.GetRoot(), 1, out);
      std::fprintf(out, "]\n");
    }
  } else {
    // Project files carry no magic.
    Project project;
    // This is the last resort for input no earlier test recognised, so an unrelated file is turned
    // down here, by the project reader.
    ok = project.LoadFromMemory(bytes);
    if (ok) DumpProject(project, out);
  }
  if (!ok) {
    std::fprintf(stderr, "qmtool dump: %s is not a valid game file\n", path.c_str());
    return 1;
  }
  return 0;
}

// The variable exists for its initialiser, which registers the command during static
// initialisation.
const bool registered = RegisterCommand(
    {"dump", "<file>  a project, database or FBS document (.cfg) as readable text", &RunDump});

}  // namespace
