// qmtool build of translations as gettext tools and editors write them: declared
// charsets, the game's two code pages, fuzzy entries, plural forms, C escapes, BOMs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "databases/string_manager.h"
#include "qmtool_run.h"

namespace {

using qmtest::RunQmtool;
using qmtest::WriteFile;

std::string Header(const std::string& charset) {
  return "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=" + charset + "\\n\"\n\n";
}

// Maps each identifier to its text as the raw stored bytes, with no conversion, so expectations
// are written in the target code page. A file that does not decode gives an empty map: a lookup
// then yields an empty text and the comparison fails with a readable message. If an identifier
// came twice, the last text would win.
std::map<std::string, std::string> Texts(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  std::vector<StringRecord> records;
  std::map<std::string, std::string> texts;
  if (!StringManager::Decode(bytes, &records)) return texts;
  for (const StringRecord& r : records) texts[r.id] = r.text;
  return texts;
}

// One build per case. A text means the build must succeed and store exactly these bytes; a null
// text means it must fail and print the error. Each case therefore sets one of the two and leaves
// the other null.
struct CharsetCase {
  const char* what;
  std::string file;  // the whole PO file, in its own charset
  // Appended to the command line. An empty string leaves the tool at its default, latin1, as the
  // messages of the failing cases without options show.
  const char* options;
  const char* text;   // TXTA01 as stored, or null when the build fails
  const char* error;  // in the output when the build fails
};

// The byte in the source and the byte stored are compared by the character they stand for: the
// euro is 0xA4 in ISO-8859-15 and must come out as 0x80 in cp1252, while latin1 has no place for
// it and the build must fail.
TEST(PoFilesTest, DeclaredCharsetIsReadAndStoredInTheGamesCodePage) {
  const std::string entry = "msgctxt \"TXTA01\"\nmsgid \"base\"\nmsgstr \"";
  // Charset names must be taken whatever their case: Shift_JIS and SHIFT_JIS both occur. An
  // expected error that ends in a newline also demands that nothing follows on that line, which is
  // how the last case shows that no hint was printed.
  const std::vector<CharsetCase> cases = {
      {"CP1252 euro and apostrophe into cp1252", Header("CP1252") + entry + "\x80 5 \x92s\"\n",
       "--charset cp1252", "\x80 5 \x92s", nullptr},
      {"CP1252 euro into latin1", Header("CP1252") + entry + "ab\x80\"\n", "", nullptr,
       "Text.po:7:11: U+20AC '\xE2\x82\xAC' is not in the latin1 character set"},
      {"ISO-8859-15 euro into cp1252", Header("ISO-8859-15") + entry + "\xA4\"\n", "--charset cp1252", "\x80",
       nullptr},
      {"ISO-8859-1 stays as it is", Header("ISO-8859-1") + entry + "caf\xE9\"\n", "", "caf\xE9", nullptr},
      {"KOI8-R into latin1", Header("KOI8-R") + entry + "\xF0\xD2\xC9\"\n", "--transliterate", nullptr,
       "U+041F '\xD0\x9F' is not in the latin1"},
      {"UTF-8 marks transliterated", Header("UTF-8") + entry + "\xE2\x80\x9Cwait\xE2\x80\xA6\xE2\x80\x9D\"\n",
       "--transliterate", "\"wait...\"", nullptr},
      {"UTF-8 marks in cp1252", Header("UTF-8") + entry + "\xE2\x80\x9Cwait\xE2\x80\xA6\xE2\x80\x9D\"\n",
       "--charset cp1252", "\x93wait\x85\x94", nullptr},
      {"bytes that are not the declared UTF-8", Header("UTF-8") + entry + "caf\xE9\"\n", "", nullptr,
       "Text.po:7:12: not UTF-8 text"},
      {"an unknown charset", Header("NO-SUCH-SET") + entry + "x\"\n", "", nullptr,
       "unknown charset 'no-such-set'"},
      // 0x5C is a backslash in Shift_JIS files, also as the second byte of a letter (0x83 0x5C).
      {"Shift_JIS escapes", Header("Shift_JIS") + entry + "say \\\"hi\\\" ~\"\n", "", "say \"hi\" ~", nullptr},
      {"Shift_JIS letter refused where it stands", Header("SHIFT_JIS") + entry + "\\\"\x83\x5C\"\n", "", nullptr,
       "Text.po:7:11: U+30BD '\xE3\x82\xBD' is not in the latin1 character set (the game's 8-bit code pages "
       "hold no CJK text)"},
      {"decomposed accents composed", Header("UTF-8") + entry + "accio\xCC\x81n, pingu\xCC\x88ino\"\n", "",
       "acci\xF3n, ping\xFCino", nullptr},
      {"decomposed accent into cp1252", Header("UTF-8") + entry + "S\xCC\x8C\"\n", "--charset cp1252", "\x8A",
       nullptr},
      {"hint only for what helps", Header("UTF-8") + entry + "\xC5\xA0\"\n", "--transliterate", nullptr,
       "U+0160 '\xC5\xA0' is not in the latin1 character set (--charset cp1252 may help)"},
      {"no hint when nothing helps", Header("UTF-8") + entry + "\xC5\x81\"\n", "--charset cp1252 --transliterate",
       nullptr, "U+0141 '\xC5\x81' is not in the cp1252 character set\n"},
  };
  for (const CharsetCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("Text.po", c.file);
    // Without this, a build that wrote nothing could pass on the result of the case before.
    std::filesystem::remove("Text.fli");
    const qmtest::ToolRun run = RunQmtool(std::string("build Text.po Text.fli ") + c.options);
    if (!c.text) {
      EXPECT_NE(run.status, 0) << run.output;
      EXPECT_NE(run.output.find(c.error), std::string::npos) << run.output;
      continue;
    }
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Texts("Text.fli")["TXTA01"], c.text);
  }
}

// Each of these is an error msgfmt reports too; the message gives the place and the cause.
TEST(PoFilesTest, SyntaxErrorsNameLineAndColumn) {
  const std::string entry = "msgctxt \"TXTA01\"\nmsgid \"base\"\n";
  const std::string longText(1500, 'x');
  const struct {
    const char* what;
    std::string body;
    const char* error;
  } cases[] = {
      {"junk between strings", entry + "msgstr \"abc\" junk \"def\"\n",
       "Text.po:3:14: syntax error: 'junk \"def\"' after the closing quote"},
      {"junk after a continued line", entry + "msgstr \"first\"\n  \"second\" junk\n",
       "Text.po:4:12: syntax error: 'junk' after the closing quote"},
      {"an over-long text", entry + "msgstr \"" + longText + "\"\n",
       "Text.po:1: the text of TXTA01 is 1500 bytes; the game takes at most 1023"},
      {"an identifier that is a whole text", "msgid \"Line one\\nline two is long and goes on and on and on\"\nmsgstr \"x\"\n",
       "Text.po:1: the identifier must have six characters: 'Line one\\nline two is long and goes on a...' "
       "has 51 (the msgid, as the entry has no msgctxt)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("Text.po", c.body);
    const qmtest::ToolRun run = RunQmtool("build Text.po Text.fli");
    EXPECT_NE(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(c.error), std::string::npos) << run.output;
  }
}

// The first entry has fuzzy among other flags, so the flag list must be split to find it. TXTA03
// spends its msgid on the identifier, which leaves no base text to fall back on. TXTA04 continues
// its second form on another line, and that "!" must not end up in the singular.
TEST(PoFilesTest, FuzzyAndPluralEntriesAreBuiltAsGettextWould) {
  WriteFile("Text.po", Header("UTF-8") +
                           "#, fuzzy, c-format\nmsgctxt \"TXTA01\"\nmsgid \"Open it\"\nmsgstr \"Abrelo\"\n\n"
                           "msgctxt \"TXTA02\"\nmsgid \"Done\"\nmsgstr \"Hecho\"\n\n"
                           "#, fuzzy\nmsgid \"TXTA03\"\nmsgstr \"guess\"\n\n"
                           "msgctxt \"TXTA04\"\nmsgid \"one key\"\nmsgid_plural \"%d keys\"\n"
                           "msgstr[0] \"una llave\"\nmsgstr[1] \"%d llaves\"\n\"!\"\n\n"
                           "msgctxt \"TXTA05\"\nmsgid \"one coin\"\nmsgid_plural \"%d coins\"\n"
                           "msgstr[0] \"una moneda\"\nmsgstr[1] \"%d monedas\"\n");
  const qmtest::ToolRun run = RunQmtool("build Text.po Text.fli");
  ASSERT_EQ(run.status, 0) << run.output;
  // TXTA03 is looked up with count because [] would insert the key, and could not tell a missing
  // text from an empty one.
  std::map<std::string, std::string> texts = Texts("Text.fli");
  EXPECT_EQ(texts["TXTA01"], "Open it") << "a fuzzy translation gives way to the base text";
  EXPECT_EQ(texts["TXTA02"], "Hecho");
  EXPECT_EQ(texts.count("TXTA03"), 0u) << "a fuzzy entry keyed by its msgid has no base text";
  EXPECT_EQ(texts["TXTA04"], "una llave");
  EXPECT_EQ(texts["TXTA05"], "una moneda");
  EXPECT_NE(run.output.find("2 fuzzy entries left out (1 use their base text, 1 without one are missing)"),
            std::string::npos)
      << run.output;
  const std::string plural = "plural forms are not used by the game: the singular form is used";
  // Two entries have plural forms, so a warning printed per entry would show up as a second match.
  const std::size_t first = run.output.find(plural);
  EXPECT_NE(first, std::string::npos) << run.output;
  EXPECT_EQ(run.output.find(plural, first + 1), std::string::npos) << "warned once";
}

TEST(PoFilesTest, EscapesAndByteOrderMarksAreAccepted) {
  // Octal 101 and hex 41 are both the letter A (65), and \7 is the same byte as \a; its single
  // digit ends at the next backslash.
  WriteFile("Text.po", "\xEF\xBB\xBF" + Header("UTF-8") +
                           "msgctxt \"TXTA01\"\nmsgid \"x\"\nmsgstr \"\\a\\101\\7\\x41\\v\\'\\?\"\n");
  qmtest::ToolRun run = RunQmtool("build Text.po Text.fli");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(Texts("Text.fli")["TXTA01"], "\aA\aA\v'?");

  // Octal 400 is 256, one more than a byte can hold; \377 is 255.
  WriteFile("bad.po", "msgctxt \"TXTA01\"\nmsgid \"x\"\nmsgstr \"\\400\"\n");
  run = RunQmtool("build bad.po bad.fli");
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.output.find("bad.po:3: octal escape above \\377"), std::string::npos) << run.output;

  // The tool's own text sources may start with the mark too. Here it stands before a comment,
  // whose line would otherwise not begin with #.
  WriteFile("Scripts.txt", "\xEF\xBB\xBF# scripts\nformat = scripts\nscript = scene Farm farm.lua\n");
  run = RunQmtool("build Scripts.txt Scripts.sdb");
  EXPECT_EQ(run.status, 0) << run.output;
}

}  // namespace
