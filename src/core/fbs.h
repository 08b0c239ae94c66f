// FBS, the runtime's typed text documents ("Game.cfg", camera, geometry, model and
// animation documents). A document is read whole, cut into tokens that are views into
// its text, and parsed into a tree of FbsNode owned by the FbsFile (nodes and their
// child tables sit in the file's arena). Nodes live only as long as their file.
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
  friend class FbsFile;  // lends the token array its retained capacity
  std::vector<std::string_view> tokens_;
  bool failed_ = false;
  std::string message_;
};

class FbsNode {
 public:
  FbsNode() = default;
  virtual ~FbsNode();
  FbsNode(const FbsNode&) = delete;
  FbsNode& operator=(const FbsNode&) = delete;

  // Only a Block answers: its first child whose name (with its leading dot) equals
  // name ignoring ASCII case.
  const FbsNode* Find(std::string_view name) const;
  std::size_t GetChildCount() const { return IsContainer() ? length_ : 0; }
  // Null when index is out of range.
  const FbsNode* GetChild(std::size_t index) const;
  FbsType GetType() const { return type_; }

  // Integer and Float nodes: atoi of the token (2.75 gives 2); others -1.
  int AsInt() const;
  // Integer and Float nodes: atof of the token; others 0.0.
  double AsFloat() const;
  // String nodes: copies the text cut to capacity - 1 and terminates; any other node
  // leaves dst exactly as it was.
  void AsString(char* dst, std::size_t capacity) const;
  // Convenience over AsString: the text of a String node, fallback otherwise.
  std::string AsStdString(std::string_view fallback = {}) const;

  std::string_view name() const { return {name_, nameLength_}; }
  std::string_view value() const { return IsContainer() ? std::string_view() : std::string_view(value_, length_); }

 private:
  friend class FbsParser;
  bool IsContainer() const { return type_ == FbsType::Block || type_ == FbsType::List; }

  // Small on purpose: a model document holds millions of nodes.
  FbsType type_ = FbsType::None;
  std::uint32_t nameLength_ = 0;
  std::uint32_t length_ = 0;  // value length, or child count of a Block or List
  const char* name_ = nullptr;
  union {
    const char* value_ = nullptr;
    FbsNode* const* children_;  // a range of the file's child table
  };
};

struct FbsStorage;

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
  bool LoadFromMemory(std::string_view text);
  // Drops the document; the big buffers are kept for the thread's next load, since
  // fresh memory costs more than the parsing itself.
  void Clear();

  const FbsNode* GetRoot() const { return root_; }
  const Tokenizer& tokenizer() const { return tokenizer_; }

  // Blocks and lists nested deeper than this refuse the document.
  static constexpr int kMaxDepth = 256;

 private:
  friend class FbsParser;
  bool Parse();

  FbsNode* root_ = nullptr;
  Tokenizer tokenizer_;
  std::unique_ptr<FbsStorage> storage_;  // text, nodes and child table
};
