/*
 * Checks how FBS text becomes tokens and how the tokens become a tree of named blocks, lists and
 * typed values. The tokenizer is held against tables of fixed results and against the plain lexer
 * on random and shifted text. The tree tests load a text into an FbsFile, walk it from GetRoot()
 * with Find and GetChild, and expect a null root after a refused load. Tests that read the log
 * make a ScratchDir before calling CreateLog, because LogLines looks for the log in the current
 * directory.
 */
#include "core/fbs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/core_test_support.h"
#include "core/fbs_plain_lexer.h"
#include "core/text.h"
#include "core/vfs.h"

namespace {

// The tokens are views, so they are copied into strings that compare by content with the expected
// lists.
std::vector<std::string> Tokens(const Tokenizer& t) {
  std::vector<std::string> out;
  for (std::string_view v : t.tokens()) out.emplace_back(v);
  return out;
}

// The plain lexer's tokens as strings, to compare with Tokens().
bool ReferenceTokenize(const std::string& text, std::vector<std::string>* out) {
  // These views point into text and are copied out before returning. On a lexical error out still
  // receives the tokens found before it, so callers look at the result first.
  std::vector<std::string_view> tokens;
  bool ok = fbs_plain::PlainTokens(text, &tokens);
  out->assign(tokens.begin(), tokens.end());
  return ok;
}

// One text with its outcome: tokens is compared only when error is null, so the failing cases
// leave it empty.
struct LexCase {
  const char* label;
  std::string text;
  std::vector<std::string> tokens;
  const char* error;  // Latin-1 message, null when the text is fine
};

TEST(Tokenizer, LexicalRulesAndErrors) {
  const LexCase cases[] = {
      {"empty text", "", {}, "No se pueden procesar textos de tama\xf1o 0"},
      {"unclosed string", "[ .A \"abc", {}, "Cadena truncada en el final del fichero"},
      {"unclosed comment", "[ /* abc *", {}, "Comentario truncado en el final del fichero"},
      {"comment opener is not its closer", "/*/", {}, "Comentario truncado en el final del fichero"},
      {"string closed by the last byte", "x \"abc\"", {"x", "abc"}, nullptr},
      {"comment closed by the last bytes", "x /* c */", {"x"}, nullptr},
      {"whitespace only", " \t\r\n", {}, nullptr},
      {"words and symbols", "[.NAME Hall_1 -3.25]", {"[", ".NAME", "Hall_1", "-3.25", "]"}, nullptr},
      {"stray punctuation", "a,b=1", {"a", ",", "b", "=", "1"}, nullptr},
      {"lone slash is a symbol", "a/b", {"a", "/", "b"}, nullptr},
      {"line comment to LF", "a // x y\nb", {"a", "b"}, nullptr},
      {"line comment to CR", "a // x\rb", {"a", "b"}, nullptr},
      {"line comment at the end", "a //", {"a"}, nullptr},
      {"block comment anywhere", "a/* x\n y */b", {"a", "b"}, nullptr},
      {"string keeps line breaks and slashes", "\"a\nb // c\"", {"a\nb // c"}, nullptr},
      {"empty string", "\"\"", {""}, nullptr},
      {"high bytes are symbols",
       "a\xe9"
       "b",
       {"a", "\xe9", "b"},
       nullptr},
  };
  for (const LexCase& c : cases) {
    Tokenizer t;
    bool ok = t.Tokenize(c.text.data(), c.text.size());
    EXPECT_EQ(ok, c.error == nullptr) << c.label;
    EXPECT_EQ(t.failed(), c.error != nullptr) << c.label;
    if (c.error) {
      EXPECT_EQ(t.message(), c.error) << c.label;
    } else {
      EXPECT_EQ(Tokens(t), c.tokens) << c.label;
    }
  }
}

// The whole log is compared, so each failure must write exactly one line and nothing else may be
// logged in between. The messages are Latin-1 bytes, hence the \xf1.
TEST(Tokenizer, ErrorsAreLoggedInTheirOwnLanguage) {
  ScratchDir dir;
  CreateLog(true, true);
  Tokenizer t;
  t.Tokenize("", 0);
  t.Tokenize("\"", 1);
  t.Tokenize("/*", 2);
  EXPECT_EQ(LogLines(), std::vector<std::string>({
                            "[TOKENIZER]: ERROR: No se pueden procesar textos de tama\xf1o 0",
                            "[TOKENIZER]: ERROR: Cadena truncada en el final del fichero",
                            "[TOKENIZER]: ERROR: Comentario truncado en el final del fichero",
                        }));
}

TEST(Tokenizer, TokenArrayIsAllocatedAtItsExactSize) {
  // The lengths sit at and around multiples of 64, the tokenizer's block size. The three texts
  // give one token, two tokens, and one token per byte.
  for (std::size_t length : {1u, 63u, 64u, 65u, 128u, 1000u}) {
    for (const std::string& text :
         {std::string(length, 'a'), "x " + std::string(length, 'b'), std::string(length, '(')}) {
      Tokenizer t;
      ASSERT_TRUE(t.Tokenize(text.data(), text.size()));
      // A vector grown by repeated push_back usually ends with spare room; here 65 brackets must
      // give a capacity of exactly 65.
      EXPECT_EQ(t.tokens().capacity(), t.count()) << text.size() << " bytes of " << text.back();
    }
  }
}

TEST(Tokenizer, EmptyStringViewRestsOnClosingQuote) {
  std::string text = "a \"\" b";
  Tokenizer t;
  ASSERT_TRUE(t.Tokenize(text.data(), text.size()));
  ASSERT_EQ(t.count(), 3u);
  EXPECT_EQ(t.tokens()[1].size(), 0u);
  // The bytes are a, space, opening quote, closing quote, so offset 3 is the closing one: an empty
  // token still tells where it stood in the text.
  EXPECT_EQ(t.tokens()[1].data(), text.data() + 3);
}

TEST(Tokenizer, MatchesPlainRulesOnRandomText) {
  // Short alphabets make every construct cross the tokenizer's 64-byte blocks.
  const std::string alphabet = "aZ09-._ \t\n\r\"/*[](),=\xff";
  // The fixed seed gives the same 3000 texts on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int round = 0; round < 3000; ++round) {
    // Lengths run from 1 to 300, up to five blocks. Zero is left out because empty text has its
    // own case in the table above.
    std::size_t length = 1 + rng() % 300;
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
      // Mostly words and spaces, like real documents.
      int pick = int(rng() % 100);
      // Of 100 picks, 60 take one of the first seven characters, which are all word bytes, 25 a
      // space, and 15 anything in the alphabet, quotes and comment marks included.
      if (pick < 60) {
        text += alphabet[rng() % 7];
      } else if (pick < 85) {
        text += ' ';
      } else {
        text += alphabet[rng() % alphabet.size()];
      }
    }
    std::vector<std::string> expected;
    bool expectedOk = ReferenceTokenize(text, &expected);
    Tokenizer t;
    bool ok = t.Tokenize(text.data(), text.size());
    ASSERT_EQ(ok, expectedOk) << "text: " << text;
    // After an error only the verdict has to agree; the tokens gathered so far are not compared.
    if (ok) {
      ASSERT_EQ(Tokens(t), expected) << "text: " << text;
    }
  }
}

TEST(Tokenizer, TokensAcrossBlockBoundaries) {
  // Padding from 0 to 129 moves each byte of the word, the string and the comment over a 64-byte
  // boundary in turn, while pad % 7 varies the length of the last word by up to six bytes.
  for (std::size_t pad = 0; pad < 130; ++pad) {
    std::string text =
        std::string(pad, ' ') + "word123 \"quoted text\" /* c */ x" + std::string(pad % 7, 'y');
    std::vector<std::string> expected;
    ASSERT_TRUE(ReferenceTokenize(text, &expected));
    Tokenizer t;
    ASSERT_TRUE(t.Tokenize(text.data(), text.size()));
    EXPECT_EQ(Tokens(t), expected) << "padding " << pad;
  }
}

const char kExample[] =
    "[\n"
    "  .NAME Hall\n"
    "  .POSITION ( 1.5 0.0 -3.25 )\n"
    "  .FOV 45.0\n"
    "  .CAMERAS ( [ .NAME Door ] [ .NAME Window ] )\n"
    "]\n";

// The buffer starts as "unchanged", so a result of that text means AsString wrote nothing, or the
// node was null, while an empty result means an empty string was really copied.
std::string StringOf(const FbsNode* node) {
  char buffer[1024] = "unchanged";
  if (node) node->AsString(buffer, sizeof buffer);
  return buffer;
}

TEST(Fbs, ExampleDocumentTree) {
  FbsFile file;
  ASSERT_TRUE(file.LoadFromMemory(kExample));
  const FbsNode* root = file.GetRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetType(), FbsType::Block);
  // Only the root's direct members count: the names inside .CAMERAS belong to its own blocks.
  ASSERT_EQ(root->GetChildCount(), 4u);
  EXPECT_EQ(root->GetChild(0)->name(), ".NAME");
  EXPECT_EQ(StringOf(root->Find(".NAME")), "Hall");

  const FbsNode* position = root->Find(".POSITION");
  ASSERT_NE(position, nullptr);
  EXPECT_EQ(position->GetType(), FbsType::List);
  ASSERT_EQ(position->GetChildCount(), 3u);
  EXPECT_EQ(position->GetChild(0)->GetType(), FbsType::Float);
  EXPECT_DOUBLE_EQ(position->GetChild(0)->AsFloat(), 1.5);
  EXPECT_DOUBLE_EQ(position->GetChild(2)->AsFloat(), -3.25);
  // An index past the end answers null, which callers can test for.
  EXPECT_EQ(position->GetChild(3), nullptr);

  EXPECT_DOUBLE_EQ(root->Find(".FOV")->AsFloat(), 45.0);
  const FbsNode* cameras = root->Find(".CAMERAS");
  ASSERT_EQ(cameras->GetChildCount(), 2u);
  EXPECT_EQ(cameras->GetChild(0)->GetType(), FbsType::Block);
  // Elements of a list carry no name of their own; Door and Window are values of a .NAME inside
  // each block.
  EXPECT_EQ(cameras->GetChild(0)->name(), "");
  EXPECT_EQ(StringOf(cameras->GetChild(0)->Find(".NAME")), "Door");
  EXPECT_EQ(StringOf(cameras->GetChild(1)->Find(".NAME")), "Window");
}

TEST(Fbs, NestedListsAndBlocksKeepFileOrder) {
  FbsFile file;
  ASSERT_TRUE(file.LoadFromMemory("[ .L ( 1 ( 2 3 ) [ .A 4 ] ( ) 5 ) ]"));
  const FbsNode* list = file.GetRoot()->Find(".L");
  // The five elements are 1, a list, a block, an empty list and 5. The empty list keeps its place,
  // so the 5 is at index 4.
  ASSERT_EQ(list->GetChildCount(), 5u);
  EXPECT_EQ(list->GetChild(0)->AsInt(), 1);
  EXPECT_EQ(list->GetChild(1)->GetType(), FbsType::List);
  ASSERT_EQ(list->GetChild(1)->GetChildCount(), 2u);
  EXPECT_EQ(list->GetChild(1)->GetChild(1)->AsInt(), 3);
  EXPECT_EQ(list->GetChild(2)->Find(".A")->AsInt(), 4);
  EXPECT_EQ(list->GetChild(3)->GetChildCount(), 0u);
  EXPECT_EQ(list->GetChild(4)->AsInt(), 5);
}

struct TypeCase {
  const char* value;  // as written after the name
  FbsType type;
};

TEST(Fbs, ScalarsAreTypedByTheirFirstCharacter) {
  // The quotes are gone before the type is chosen. Empty text or a leading letter gives a String;
  // otherwise a dot anywhere makes a Float and its absence an Integer. So the quoted 12 is a
  // number, 1e5 is an Integer for want of a dot, and "12 Main St." is a Float because of its last
  // character.
  const TypeCase cases[] = {
      {"DIRECTX", FbsType::String}, {"\"Demo Project\"", FbsType::String},
      {"\"\"", FbsType::String},    {"\"12\"", FbsType::Integer},
      {"12", FbsType::Integer},     {"-12", FbsType::Integer},
      {"2.75", FbsType::Float},     {"\"*a.b\"", FbsType::Float},
      {"\"/x.y\"", FbsType::Float}, {"_under", FbsType::Integer},
      {"1e5", FbsType::Integer},    {"\"12 Main St.\"", FbsType::Float},
  };
  for (const TypeCase& c : cases) {
    FbsFile file;
    ASSERT_TRUE(file.LoadFromMemory(std::string("[ .V ") + c.value + " ]")) << c.value;
    const FbsNode* node = file.GetRoot()->Find(".V");
    ASSERT_NE(node, nullptr) << c.value;
    EXPECT_EQ(node->GetType(), c.type) << c.value;
  }
}

TEST(Fbs, NumbersConvertLikeTheCLibrary) {
  FbsFile file;
  ASSERT_TRUE(
      file.LoadFromMemory("[ .A 2.75 .B 7 .C -12 .D \" 42\" .E \"+5.5\" .F 0x10 .G 1e999 .H Text .I ( ) .J "
                          "-0.5e1 .K \"-\" .L 4294967297 .M "
                          "99999999999999999999 ]"));
  const FbsNode* root = file.GetRoot();
  EXPECT_EQ(root->Find(".A")->AsInt(), 2);
  EXPECT_DOUBLE_EQ(root->Find(".A")->AsFloat(), 2.75);
  EXPECT_EQ(root->Find(".B")->AsInt(), 7);
  EXPECT_DOUBLE_EQ(root->Find(".B")->AsFloat(), 7.0);
  EXPECT_EQ(root->Find(".C")->AsInt(), -12);
  EXPECT_EQ(root->Find(".D")->AsInt(), 42);  // leading blanks accepted
  EXPECT_DOUBLE_EQ(root->Find(".E")->AsFloat(), 5.5);
  EXPECT_EQ(root->Find(".E")->AsInt(), 5);
  // The integer reading stops at the x and keeps the 0 before it.
  EXPECT_EQ(root->Find(".F")->AsInt(), 0);
  EXPECT_DOUBLE_EQ(root->Find(".F")->AsFloat(), 16.0);  // atof reads hexadecimal
  EXPECT_TRUE(std::isinf(root->Find(".G")->AsFloat()));
  // -1 is the answer of a node that is no number, such as a string or a list. The lone "-" below
  // is typed as a number without digits and gives 0 instead.
  EXPECT_EQ(root->Find(".H")->AsInt(), -1);
  EXPECT_DOUBLE_EQ(root->Find(".H")->AsFloat(), 0.0);
  EXPECT_EQ(root->Find(".I")->AsInt(), -1);
  EXPECT_DOUBLE_EQ(root->Find(".J")->AsFloat(), -5.0);
  EXPECT_DOUBLE_EQ(root->Find(".K")->AsFloat(), 0.0);
  EXPECT_EQ(root->Find(".K")->AsInt(), 0);
  // atoi is strtol cut to int: past int the low bits, past long LONG_MAX's.
  EXPECT_EQ(root->Find(".L")->AsInt(), 1);
  // 4294967297 is 2^32 + 1, whose low 32 bits are 1. The twenty nines are held at a 64-bit
  // LONG_MAX, whose low 32 bits are all ones, which is -1 as an int.
  EXPECT_EQ(root->Find(".M")->AsInt(), -1);
}

TEST(Fbs, NumbersReadAtMost255Characters) {
  // 300 digits: only the first 255 count, so the float is 1e254-ish, never 1e299.
  std::string digits = "1" + std::string(299, '0');
  FbsFile file;
  ASSERT_TRUE(file.LoadFromMemory("[ .N " + digits + " ]"));
  double value = file.GetRoot()->Find(".N")->AsFloat();
  EXPECT_DOUBLE_EQ(value, 1e254);
}

TEST(Fbs, AsStringCopiesOnlyStringNodes) {
  FbsFile file;
  ASSERT_TRUE(file.LoadFromMemory("[ .S \"Hello World\" .Q \"12\" .E \"\" ]"));
  const FbsNode* root = file.GetRoot();
  EXPECT_EQ(StringOf(root->Find(".S")), "Hello World");
  // The quoted 12 is an Integer node, so it has no string to give and the buffer is left alone.
  EXPECT_EQ(StringOf(root->Find(".Q")), "unchanged");
  EXPECT_EQ(StringOf(root->Find(".E")), "");
  EXPECT_EQ(StringOf(root), "unchanged");
  // Six bytes hold five characters and the terminator, so "Hello World" is cut to "Hello".
  char small[6] = "?????";
  root->Find(".S")->AsString(small, sizeof small);
  EXPECT_STREQ(small, "Hello");
  EXPECT_EQ(root->Find(".S")->AsStdString(), "Hello World");
  EXPECT_EQ(root->Find(".Q")->AsStdString("fallback"), "fallback");
}

TEST(Fbs, FindIgnoresCaseAndTakesTheFirstMatch) {
  FbsFile file;
  ASSERT_TRUE(file.LoadFromMemory("[ .FULLSCREEN 1 .Dup 1 .DUP 2 .L ( 1 ) ]"));
  const FbsNode* root = file.GetRoot();
  ASSERT_NE(root->Find(".fullscreen"), nullptr);
  EXPECT_EQ(root->Find(".fullscreen")->AsInt(), 1);
  // Both spellings of the name stay in the block; the search ignores case and stops at the earlier
  // one, with value 1.
  EXPECT_EQ(root->Find(".dup")->AsInt(), 1);
  EXPECT_EQ(root->Find("FULLSCREEN"), nullptr);      // the dot is part of the name
  EXPECT_EQ(root->Find(".L")->Find(".X"), nullptr);  // only blocks answer
  EXPECT_EQ(root->Find(".FULLSCREEN")->Find(".X"), nullptr);
}

TEST(Fbs, NamesCompareOnTheirFirst255Characters) {
  std::string name = "." + std::string(254, 'N');  // 255 characters
  FbsFile file;
  ASSERT_TRUE(file.LoadFromMemory("[ " + name + "TAIL 5 ]"));
  // The stored name and this one differ only after character 255, so they count as equal.
  ASSERT_NE(file.GetRoot()->Find(name + "other"), nullptr);
  EXPECT_NE(file.GetRoot()->Find(name), nullptr);
  // Dot, 253 N and X are again 255 characters, but the last one that counts differs, so there is
  // no match.
  EXPECT_EQ(file.GetRoot()->Find("." + std::string(253, 'N') + "X"), nullptr);
}

TEST(Fbs, StructureRules) {
  FbsFile file;
  // A second value for a name replaces the first; a comma is an element of its own.
  ASSERT_TRUE(file.LoadFromMemory("[ .A 1 2 .L ( 1 , 2 ) ] ignored ( [ tokens"));
  // The text after the root's closing bracket is left out of the tree, so its unclosed brackets do
  // not make the load fail.
  EXPECT_EQ(file.GetRoot()->Find(".A")->AsInt(), 2);
  const FbsNode* list = file.GetRoot()->Find(".L");
  ASSERT_EQ(list->GetChildCount(), 3u);
  // A comma is no letter and holds no dot, so by the scalar rules it is an Integer, and without
  // digits it reads as 0.
  EXPECT_EQ(list->GetChild(1)->GetType(), FbsType::Integer);
  EXPECT_EQ(list->GetChild(1)->AsInt(), 0);

  // A name with no value stays None; a name may change into a block.
  ASSERT_TRUE(file.LoadFromMemory("[ .EMPTY .B 1 [ .X 3 ] ]"));
  // The second load replaced the whole tree, so list from the first one must not be used from here
  // on.
  EXPECT_EQ(file.GetRoot()->Find(".EMPTY")->GetType(), FbsType::None);
  // The block takes over the node that held 1: there is still one .B, now with members.
  EXPECT_EQ(file.GetRoot()->Find(".B")->GetType(), FbsType::Block);
  EXPECT_EQ(file.GetRoot()->Find(".B")->Find(".X")->AsInt(), 3);
}

// Such a text loads successfully and its root is a node of type None. A refused load differs in
// having no root, so callers must check for both.
TEST(Fbs, TextWithoutOpeningBracketHasAnEmptyRoot) {
  for (const char* text : {"hello world", "  \n", ".NAME x ]", "( 1 2 )"}) {
    FbsFile file;
    ASSERT_TRUE(file.LoadFromMemory(text)) << text;
    ASSERT_NE(file.GetRoot(), nullptr);
    EXPECT_EQ(file.GetRoot()->GetType(), FbsType::None) << text;
    EXPECT_EQ(file.GetRoot()->GetChildCount(), 0u) << text;
  }
}

TEST(Fbs, MalformedStructureIsRefused) {
  ScratchDir dir;
  CreateLog(true, true);
  const char* bad[] = {
      "[ 5 ]",          // a value before any name
      "[ [ ] ]",        // a block before any name
      "[ .A ( 1 2 ",    // unclosed list
      "[ .A [ .B 1 ]",  // unclosed block
      "[",              // only the opener
      "[ .A ( 1 2 ] ",  // the list swallows the bracket and never closes
  };
  for (const char* text : bad) {
    FbsFile file;
    EXPECT_FALSE(file.LoadFromMemory(text)) << text;
    EXPECT_EQ(file.GetRoot(), nullptr) << text;
  }
  // One error line for each of the six texts: a refused document is reported once.
  EXPECT_EQ(CountLinesStartingWith("[FBS]: ERROR "), 6);
  // A document read for a file names it after the message.
  FbsFile model;
  EXPECT_FALSE(model.LoadFromMemory("[ .A [ .B 1 ]", "Models/Hero.qmm"));
  // The six lines logged earlier carry no document name, so this longer prefix finds only the last
  // load.
  EXPECT_EQ(CountLinesStartingWith("[FBS]: ERROR Block or list not closed at the end of the document (Models/Hero.qmm)"),
            1);
}

// The root block counts as the first level: depth 1 gives "[ .A ]" and depth 3 gives "[ .A ( ( ) )
// ]".
std::string Nested(int depth) {
  std::string text = "[ .A ";
  for (int i = 1; i < depth; ++i) text += "( ";
  for (int i = 1; i < depth; ++i) text += ") ";
  return text + "]";
}

TEST(Fbs, NestingIsLimited) {
  ScratchDir dir;
  CreateLog(true, true);
  FbsFile file;
  // The limit itself is still accepted and one level more is refused, so an off-by-one shows on
  // either side.
  EXPECT_TRUE(file.LoadFromMemory(Nested(FbsFile::kMaxDepth)));
  EXPECT_FALSE(file.LoadFromMemory(Nested(FbsFile::kMaxDepth + 1)));
  EXPECT_EQ(file.GetRoot(), nullptr);
  // Counted before the very deep texts below are loaded, as those may log errors of their own.
  EXPECT_EQ(CountLinesStartingWith("[FBS]: ERROR Document nested deeper than 256 levels"), 1);

  std::string deep = "[ .A " + std::string(100000, '(');  // 100,000 deep, never closed
  EXPECT_FALSE(file.LoadFromMemory(deep));
  std::string blocks;
  // Blocks inside blocks, each under a name, so nesting is legal at every step and only depth and
  // the missing closers are wrong. A parser that called itself for each level could run out of
  // stack here.
  for (int i = 0; i < 100000; ++i) blocks += "[ .A ";
  EXPECT_FALSE(file.LoadFromMemory(blocks));
}

TEST(Fbs, HugeSingleTokens) {
  FbsFile file;
  std::string word(50u << 20, 'a');
  ASSERT_TRUE(file.LoadFromMemory(word));  // one word, no opening bracket
  EXPECT_EQ(file.GetRoot()->GetType(), FbsType::None);

  ASSERT_TRUE(file.LoadFromMemory("[ .S " + word + " ]"));
  char buffer[1024];
  file.GetRoot()->Find(".S")->AsString(buffer, sizeof buffer);
  // The copy is cut to the buffer: 1023 characters and the terminator out of 50 MB.
  EXPECT_EQ(std::strlen(buffer), 1023u);

  std::string digits(50u << 20, '7');
  ASSERT_TRUE(file.LoadFromMemory("[ .N " + digits + " ]"));
  double value = file.GetRoot()->Find(".N")->AsFloat();  // read from the first 255 digits only
  // 255 sevens are about 7.78e254, which the two bounds enclose.
  EXPECT_GT(value, 7.7e254);
  EXPECT_LT(value, 7.8e254);

  std::string string = "[ .S \"" + word;  // 50 MB inside an unclosed string
  EXPECT_FALSE(file.LoadFromMemory(string));
  EXPECT_FALSE(file.LoadFromMemory(std::string(5u << 20, '[')));
}

TEST(Fbs, FiftyMegabytesOfOneByteTokensAreRefusedBeforeAllocating) {
  ScratchDir dir;
  CreateLog(true, true);
  FbsFile file;
  EXPECT_FALSE(file.LoadFromMemory(std::string(50u << 20, '[')));
  // This text begins as a proper document, and each comma is a token of its own, so it is the
  // number of tokens that gets it refused.
  EXPECT_FALSE(file.LoadFromMemory("[ .L ( " + std::string(50u << 20, ',') + " ) ]"));
  EXPECT_EQ(CountLinesStartingWith("[TOKENIZER]: ERROR: Too many tokens in the text"), 2);
}

TEST(Fbs, FilesLoadThroughTheVfs) {
  ScratchDir dir;
  CreateLog(true, true);
  dir.WriteFile("Game.cfg", "[\n  .DRIVER 1\n  .PROJECT \"Demo\"\n]");
  dir.WriteFile("closed.fbs", "[ .S \"x\" ] \"last\"");
  FbsFile file;
  ASSERT_TRUE(file.Load("game.CFG"));  // matched on disk ignoring case
  EXPECT_EQ(file.GetRoot()->Find(".DRIVER")->AsInt(), 1);
  // The file ends on a closing quote with no line break after it, so the string is closed by the
  // very last byte.
  EXPECT_TRUE(file.Load("closed.fbs"));
  EXPECT_FALSE(file.Load("missing.fbs"));
  // A failed Load also drops the tree of the file loaded before.
  EXPECT_EQ(file.GetRoot(), nullptr);
  auto lines = LogLines();
  // Three loads log two lines each. The path appears as the caller spelled it, game.CFG, not as it
  // is on disk.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "[FBS]: Loading fbs file: game.CFG");
  EXPECT_EQ(lines[1], "[VFS]: Opening file: " + dir.base() + "game.CFG");
  EXPECT_EQ(lines[5], "[VFS]: Error opening file: " + dir.base() + "missing.fbs");
}

TEST(Fbs, EmptyFileFails) {
  ScratchDir dir;
  CreateLog(true, true);
  dir.WriteFile("empty.fbs", "");
  FbsFile file;
  // The file exists, so the refusal comes from the tokenizer, as the log line below shows.
  EXPECT_FALSE(file.Load("empty.fbs"));
  EXPECT_EQ(CountLinesStartingWith("[TOKENIZER]: ERROR: No se pueden procesar textos de tama\xf1o 0"), 1);
}

TEST(Fbs, DocumentsStayIntactWhileOthersComeAndGo) {
  // Buffers are recycled between documents; a live document must never share them.
  auto document = [](int id) {
    // Values start at id * 10000, so document 3 holds 30000 to 34999 and no number occurs in two
    // lists: a buffer shared by mistake would show foreign values.
    std::string text = "[ .ID " + std::to_string(id) + " .L (";
    for (int i = 0; i < 5000; ++i) text += " " + std::to_string(id * 10000 + i);
    return text + " ) ]";
  };
  auto check = [](const FbsFile& file, int id) {
    const FbsNode* list = file.GetRoot()->Find(".L");
    ASSERT_EQ(file.GetRoot()->Find(".ID")->AsInt(), id);
    ASSERT_EQ(list->GetChildCount(), 5000u);
    // Steps of 499 sample eleven values from index 0 to 4990, spread over the whole list. A failed
    // ASSERT leaves only this lambda, not the test.
    for (int i = 0; i < 5000; i += 499) ASSERT_EQ(list->GetChild(std::size_t(i))->AsInt(), id * 10000 + i);
  };
  FbsFile a, b;
  ASSERT_TRUE(a.LoadFromMemory(document(1)));
  ASSERT_TRUE(b.LoadFromMemory(document(2)));
  {
    // The inner scope destroys c before d is loaded, which gives d the chance to take over its
    // buffers.
    FbsFile c;
    ASSERT_TRUE(c.LoadFromMemory(document(3)));
    check(c, 3);
  }
  FbsFile d;
  ASSERT_TRUE(d.LoadFromMemory(document(4)));  // reuses what c left
  ASSERT_TRUE(a.LoadFromMemory(document(5)));  // a's old buffers go, new ones come
  check(b, 2);
  check(d, 4);
  check(a, 5);
  // A load that fails halfway must leave the other documents alone too. b has no root after it, so
  // only d and a are checked again.
  EXPECT_FALSE(b.LoadFromMemory("[ .broken"));
  check(d, 4);
  check(a, 5);
}

}  // namespace
