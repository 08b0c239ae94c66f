// FBS, the runtime's typed text documents ("Game.cfg", camera, geometry, model and
// animation documents). A document is read whole, cut into tokens that are views into
// its text, and parsed into a tree of FbsNode owned by the FbsFile. Nodes live only as
// long as their file.
//
// Memory: a document costs its text plus 8 bytes a node and 4 a block or list, under
// 10 times its size whatever it holds (a node needs at least one byte of text); the
// tokens are not kept, the parser takes them from the text as they come.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class FbsType { Block = 0, List = 1, Integer = 2, Float = 3, String = 4, None = 5 };

class Tokenizer {
 public:
  // Logs "ERROR: " + message under "TOKENIZER" on failure.
  bool Tokenize(const char* text, std::size_t length);

  // More tokens than this refuse the text before the token array is allocated (a
  // large model holds a few million).
  static constexpr std::size_t kMaxTokens = std::size_t(1) << 25;

  const std::vector<std::string_view>& tokens() const { return tokens_; }
  std::size_t count() const { return tokens_.size(); }
  bool failed() const { return failed_; }
  // Latin-1 text, as the rest of the game's 8-bit strings.
  const std::string& message() const { return message_; }
  // Drops the tokens (views into a text about to go away); failed() and message() stay.
  void Clear();

 private:
  friend class FbsFile;  // checks and counts a document's tokens without keeping them
  // Counts the tokens (and the "[" and "(" among them) and checks them, logging as
  // Tokenize does; the tokens themselves are dropped.
  bool Check(const char* text, std::size_t length, std::size_t* count, std::size_t* opens);
  bool Fail(const char* error);
  std::vector<std::string_view> tokens_;
  bool failed_ = false;
  std::string message_;
};

struct FbsStorage;

// A node is two 32-bit words inside its document's node storage, which it finds from
// its own address (the storage is laid out in aligned chunks that name their document).
// Its name and value are recomputed from the document text when asked for.
class FbsNode {
 public:
  FbsNode() = default;
  FbsNode(const FbsNode&) = delete;
  FbsNode& operator=(const FbsNode&) = delete;

  // Only a Block answers: its first child whose name (with its leading dot) equals
  // name ignoring ASCII case.
  const FbsNode* Find(std::string_view name) const;
  std::size_t GetChildCount() const;
  // Null when index is out of range.
  const FbsNode* GetChild(std::size_t index) const;
  FbsType GetType() const { return static_cast<FbsType>(value_ >> kPayloadBits); }

  // Integer and Float nodes: atoi of the token (2.75 gives 2); others -1.
  int AsInt() const;
  // Integer and Float nodes: atof of the token; others 0.0.
  double AsFloat() const;
  // String nodes: copies the text cut to capacity - 1 and terminates; any other node
  // leaves dst exactly as it was.
  void AsString(char* dst, std::size_t capacity) const;
  // Convenience over AsString: the text of a String node, fallback otherwise.
  std::string AsStdString(std::string_view fallback = {}) const;

  std::string_view name() const;
  std::string_view value() const;

 private:
  friend class FbsParser;
  friend struct FbsStorage;

  // The type sits in the top bits of value_; below it the offset of a scalar's token in
  // the text, or a Block's or List's index in the document's child ranges.
  static constexpr unsigned kPayloadBits = 29;
  static constexpr std::uint32_t kPayloadMask = (std::uint32_t(1) << kPayloadBits) - 1;
  static constexpr std::uint32_t kNoName = 0xFFFFFFFFu;

  bool IsContainer() const { return GetType() == FbsType::Block || GetType() == FbsType::List; }
  const FbsStorage& Storage() const;
  // The token at a text offset, at most limit characters of it.
  std::string_view TokenAt(std::uint32_t offset, std::size_t limit) const;

  std::uint32_t name_ = kNoName;  // offset of the name token in the text
  std::uint32_t value_ = std::uint32_t(FbsType::None) << kPayloadBits;
};

class FbsFile {
 public:
  FbsFile();
  ~FbsFile();

  // Logs "Loading fbs file: %s" under "FBS" and reads the file through the VFS.
  // False when it cannot be opened, tokenizing fails, or the structure is malformed
  // (a value before any name, an unclosed block or list, nesting past kMaxDepth);
  // then no tree is kept and GetRoot() is null.
  bool Load(const std::string& path);
  // The same from text already in memory (copied); nothing is logged for the file.
  // source, the file the text came from, is named after a structure error.
  bool LoadFromMemory(std::string_view text, std::string_view source = {});
  // Drops the document and its memory.
  void Clear();

  const FbsNode* GetRoot() const { return root_; }
  // Its failed() and message() tell why the text was refused; it keeps no tokens.
  const Tokenizer& tokenizer() const { return tokenizer_; }

  // Blocks and lists nested deeper than this refuse the document.
  static constexpr int kMaxDepth = 256;
  // Larger documents are refused (offsets into the text are kept in 29 bits).
  static constexpr std::size_t kMaxDocumentBytes = (std::size_t(1) << 29) - 1;

 private:
  friend class FbsParser;
  bool Parse();

  const FbsNode* root_ = nullptr;
  Tokenizer tokenizer_;
  std::unique_ptr<FbsStorage> storage_;  // text, nodes and child table
  std::string source_;                   // for messages
};
