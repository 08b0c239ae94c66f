#include "core/fbs.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>
#if defined(__SSE2__) && !defined(QM_FBS_PORTABLE)
#include <emmintrin.h>
#endif

#include "core/log.h"
#include "core/text.h"
#include "core/vfs.h"

namespace {

// Numbers are converted, and names compared, on at most this many characters.
constexpr std::size_t kScalarChars = 255;

const char kEmptyText[] = "No se pueden procesar textos de tama\xf1o 0";
const char kTruncatedString[] = "Cadena truncada en el final del fichero";
const char kTruncatedComment[] = "Comentario truncado en el final del fichero";
const char kTooManyTokens[] = "Too many tokens in the text";

// Bit i of the masks describes byte i of a 64-byte block.
struct BlockMasks {
  std::uint64_t word;     // letters, digits, '-', '.', '_'
  std::uint64_t special;  // neither word nor whitespace: quotes, slashes, symbols
};

#if defined(__SSE2__) && !defined(QM_FBS_PORTABLE)
inline __m128i InRange(__m128i v, char lo, char hi) {
  __m128i t = _mm_sub_epi8(v, _mm_set1_epi8(lo));
  return _mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(char(hi - lo))), t);
}

inline BlockMasks Classify64(const unsigned char* p) {
  BlockMasks m{0, 0};
  for (int k = 0; k < 4; ++k) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    __m128i space = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(32)), v);
    __m128i word = _mm_or_si128(_mm_or_si128(InRange(v, '-', '.'), InRange(v, '0', '9')),
                                _mm_or_si128(InRange(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z'),
                                             _mm_cmpeq_epi8(v, _mm_set1_epi8('_'))));
    auto w = static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(word)));
    auto s = static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(word, space))));
    m.word |= w << (16 * k);
    m.special |= (~s & 0xFFFFu) << (16 * k);
  }
  return m;
}
#else
// What a byte starts, decided by the byte alone.
enum ByteClass : unsigned char { kSpace, kWord, kQuote, kSlash, kSymbol };

struct ByteTable {
  unsigned char cls[256];
  constexpr ByteTable() : cls() {
    for (int c = 0; c < 256; ++c) {
      bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      bool digit = c >= '0' && c <= '9';
      if (c <= 32) {
        cls[c] = kSpace;
      } else if (letter || digit || c == '-' || c == '.' || c == '_') {
        cls[c] = kWord;
      } else if (c == '"') {
        cls[c] = kQuote;
      } else if (c == '/') {
        cls[c] = kSlash;
      } else {
        cls[c] = kSymbol;
      }
    }
  }
};
constexpr ByteTable kBytes;

inline BlockMasks Classify64(const unsigned char* p) {
  BlockMasks m{0, 0};
  for (int i = 0; i < 64; ++i) {
    unsigned char c = kBytes.cls[p[i]];
    if (c == kWord) m.word |= std::uint64_t(1) << i;
    if (c != kWord && c != kSpace) m.special |= std::uint64_t(1) << i;
  }
  return m;
}
#endif

// One pass over the text, 64 bytes at a time: words are found from the masks, the rare
// quotes, comments and symbols byte by byte. The counting pass (sink == nullptr) meets
// every lexical error, so a pass handing tokens to a sink never does. The sink's
// Token(offset, token) gets each token with the offset where it starts in the text (a
// quoted one at its opening quote); its Done() ends the pass early. opens counts the
// tokens reading "[" or "(", quoted or not.
template <class Sink>
std::size_t Lex(const char* text, std::size_t length, Sink* sink, const char** error, std::size_t* opens) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  std::size_t count = 0;
  std::size_t pos = 0;        // bytes before pos are consumed by quotes, comments, symbols
  std::size_t wordStart = 0;  // of the word in progress
  bool inWord = false;        // the byte before the current block ends a word in progress
  auto emit = [&](std::size_t at, std::size_t from, std::size_t to) {
    if (sink) sink->Token(static_cast<std::uint32_t>(at), std::string_view(text + from, to - from));
    ++count;
  };
  for (std::size_t block = 0; block < length;) {
    if (sink && sink->Done()) return count;
    BlockMasks m;
    if (length - block >= 64) {
      m = Classify64(bytes + block);
    } else {
      unsigned char padded[64];
      std::memset(padded, ' ', sizeof padded);
      std::memcpy(padded, bytes + block, length - block);
      m = Classify64(padded);
    }
    if (pos > block) {
      std::uint64_t keep = ~std::uint64_t(0) << (pos - block);
      m.word &= keep;
      m.special &= keep;
    }
    for (;;) {
      std::uint64_t firstSpecial = m.special & (~m.special + 1);
      std::uint64_t region = firstSpecial ? firstSpecial - 1 : ~std::uint64_t(0);
      std::uint64_t word = m.word & region;
      std::uint64_t previous = (word << 1) | (inWord ? 1 : 0);
      std::uint64_t starts = word & ~previous;
      std::uint64_t ends = ~word & previous & (region | firstSpecial);
      if (!sink) {
        count += std::size_t(__builtin_popcountll(starts));
      } else {
        for (std::uint64_t edges = starts | ends; edges; edges &= edges - 1) {
          std::uint64_t bit = edges & (~edges + 1);
          std::size_t at = block + std::size_t(__builtin_ctzll(bit));
          if (starts & bit) {
            wordStart = at;
          } else {
            emit(wordStart, wordStart, at);
          }
        }
      }
      if (!firstSpecial) {
        inWord = (word >> 63) != 0;
        break;
      }
      inWord = false;
      std::size_t s = block + std::size_t(__builtin_ctzll(firstSpecial));
      unsigned char c = bytes[s];
      if (c == '"') {
        const void* close = std::memchr(bytes + s + 1, '"', length - s - 1);
        if (!close) {
          *error = kTruncatedString;
          return count;
        }
        // An empty string's view rests on its closing quote.
        std::size_t q = std::size_t(static_cast<const unsigned char*>(close) - bytes);
        if (!sink && q == s + 2 && (bytes[s + 1] == '[' || bytes[s + 1] == '(')) ++*opens;
        emit(s, s + 1, q);
        pos = q + 1;
      } else if (c == '/' && s + 1 < length && bytes[s + 1] == '/') {
        pos = s + 2;
        while (pos < length && bytes[pos] != '\r' && bytes[pos] != '\n') ++pos;
      } else if (c == '/' && s + 1 < length && bytes[s + 1] == '*') {
        std::size_t close = std::string_view(text + s + 2, length - s - 2).find("*/");
        if (close == std::string_view::npos) {
          *error = kTruncatedComment;
          return count;
        }
        pos = s + 2 + close + 2;
      } else {
        if (!sink && (c == '[' || c == '(')) ++*opens;
        emit(s, s, s + 1);  // a symbol, a lone slash among them
        pos = s + 1;
      }
      if (pos >= block + 64) break;
      std::uint64_t keep = ~std::uint64_t(0) << (pos - block);
      m.word &= keep;
      m.special &= keep;
    }
    block = pos > block + 64 ? pos - (pos - block) % 64 : block + 64;
  }
  if (inWord && sink) emit(wordStart, wordStart, length);  // the counting pass counted it at its start
  return count;
}

// Collects the tokens, as Tokenizer::Tokenize hands them out.
struct VectorSink {
  std::vector<std::string_view>* out;
  void Token(std::uint32_t, std::string_view token) { out->push_back(token); }
  bool Done() const { return false; }
};

// The type Lex's counting pass is instantiated with.
struct NoSink {
  void Token(std::uint32_t, std::string_view) {}
  bool Done() const { return false; }
};

struct WordBytes {
  bool word[256];
  constexpr WordBytes() : word() {
    for (int c = 0; c < 256; ++c) {
      word[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                c == '.' || c == '_';
    }
  }
};
constexpr WordBytes kWordBytes;

inline bool IsWordByte(unsigned char c) {
  return kWordBytes.word[c];
}

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// By the first character only, quoted or not.
FbsType Classify(std::string_view token) {
  if (token.empty() || IsLetter(token[0])) return FbsType::String;
  return token.find('.') == std::string_view::npos ? FbsType::Integer : FbsType::Float;
}

bool IsNumber(FbsType type) {
  return type == FbsType::Integer || type == FbsType::Float;
}

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool NamesEqual(std::string_view a, std::string_view b) {
  a = a.substr(0, kScalarChars);
  b = b.substr(0, kScalarChars);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// The token as the C library's conversions see it: terminated, at most 255 characters.
struct ScalarText {
  char text[kScalarChars + 1];
  explicit ScalarText(std::string_view token) {
    std::size_t n = std::min(token.size(), kScalarChars);
    std::memcpy(text, token.data(), n);
    text[n] = '\0';
  }
};

}  // namespace

// ---- Tokenizer ----

bool Tokenizer::Fail(const char* error) {
  failed_ = true;
  message_ = error;
  tokens_.clear();
  WriteLog(L"TOKENIZER", L"ERROR: %ls", Widen(message_).c_str());
  return false;
}

bool Tokenizer::Check(const char* text, std::size_t length, std::size_t* count, std::size_t* opens) {
  tokens_.clear();
  failed_ = false;
  message_.clear();
  if (!text || length == 0) return Fail(kEmptyText);
  const char* error = nullptr;
  *opens = 0;
  *count = Lex<NoSink>(text, length, nullptr, &error, opens);
  if (!error && *count > kMaxTokens) error = kTooManyTokens;
  return error ? Fail(error) : true;
}

bool Tokenizer::Tokenize(const char* text, std::size_t length) {
  std::size_t count = 0, opens = 0;
  if (!Check(text, length, &count, &opens)) return false;
  tokens_ = {};
  tokens_.reserve(count);  // exactly the counted size, allocated once
  const char* error = nullptr;
  VectorSink sink{&tokens_};
  Lex(text, length, &sink, &error, nullptr);
  return true;
}

void Tokenizer::Clear() {
  tokens_.clear();
}

// ---- Storage ----

// Everything a document needs: its text, its nodes and the child ranges of its blocks
// and lists. It goes with its document: the C library's allocator keeps freed blocks
// for the next load, and a spare kept here as well bought no speed, only held memory.
//
// Nodes sit in chunks of kChunkBytes aligned on their size; the first slot of a chunk
// names the storage, so that a node finds its document from its own address. Node i
// is slot 1 + i % kChunkNodes of chunk i / kChunkNodes; the chunks are one allocation.
struct FbsStorage {
  static constexpr std::size_t kChunkBytes = std::size_t(1) << 16;
  static constexpr std::size_t kSlotsPerChunk = kChunkBytes / sizeof(FbsNode);
  static constexpr std::size_t kChunkNodes = kSlotsPerChunk - 1;

  std::vector<unsigned char> text;
  std::unique_ptr<unsigned char[]> block;  // the chunks, with room to align them
  std::size_t blockBytes = 0;
  unsigned char* chunks = nullptr;    // the first chunk
  std::vector<std::uint32_t> ranges;  // container k's children are nodes ranges[k] .. ranges[k + 1] - 1

  // Room for count nodes, their old contents forgotten.
  void MakeNodes(std::size_t count) {
    const std::size_t chunkCount = (count + kChunkNodes - 1) / kChunkNodes;
    const std::size_t bytes = (chunkCount == 0 ? 1 : chunkCount) * kChunkBytes + kChunkBytes;
    if (blockBytes < bytes) {
      block.reset();
      block.reset(new unsigned char[bytes]);
      blockBytes = bytes;
    }
    auto at = reinterpret_cast<std::uintptr_t>(block.get());
    at = (at + kChunkBytes - 1) & ~std::uintptr_t(kChunkBytes - 1);
    chunks = reinterpret_cast<unsigned char*>(at);
    for (std::size_t c = 0; c * kChunkNodes < count || c == 0; ++c) {
      FbsStorage* self = this;
      std::memcpy(chunks + c * kChunkBytes, &self, sizeof self);
    }
  }

  // The slot of node i (a node once the parser has made one there).
  FbsNode* Slot(std::size_t i) const {
    return reinterpret_cast<FbsNode*>(chunks + (i / kChunkNodes) * kChunkBytes +
                                      (1 + i % kChunkNodes) * sizeof(FbsNode));
  }
  const FbsNode& Node(std::size_t i) const { return *Slot(i); }

  std::size_t Footprint() const {
    return text.capacity() + blockBytes + ranges.capacity() * sizeof(std::uint32_t);
  }
};

static_assert(sizeof(FbsNode) == 8, "a node is two words");
static_assert(sizeof(FbsStorage*) <= sizeof(FbsNode), "a chunk's first slot names its storage");

// ---- FbsNode ----

const FbsStorage& FbsNode::Storage() const {
  const auto chunk = reinterpret_cast<std::uintptr_t>(this) & ~std::uintptr_t(FbsStorage::kChunkBytes - 1);
  const FbsStorage* storage;
  std::memcpy(&storage, reinterpret_cast<const void*>(chunk), sizeof storage);
  return *storage;
}

std::string_view FbsNode::TokenAt(std::uint32_t offset, std::size_t limit) const {
  const std::vector<unsigned char>& text = Storage().text;
  const char* begin = reinterpret_cast<const char*>(text.data());
  const std::size_t size = text.size();
  const auto first = static_cast<unsigned char>(begin[offset]);
  if (first == '"') {
    // The lexer has seen the closing quote; only the first limit + 1 bytes matter here.
    const std::size_t from = offset + 1;
    const std::size_t span = std::min(size - from, limit == SIZE_MAX ? limit : limit + 1);
    const void* close = std::memchr(begin + from, '"', span);
    const std::size_t length = close ? std::size_t(static_cast<const char*>(close) - (begin + from)) : limit;
    return {begin + from, std::min(length, limit)};
  }
  if (!IsWordByte(first)) return {begin + offset, 1};
  std::size_t end = offset + 1;
  const std::size_t stop = limit >= size - offset ? size : offset + limit;
  while (end < stop && IsWordByte(static_cast<unsigned char>(begin[end]))) ++end;
  return {begin + offset, end - offset};
}

std::string_view FbsNode::name() const {
  return name_ == kNoName ? std::string_view() : TokenAt(name_, SIZE_MAX);
}

std::string_view FbsNode::value() const {
  if (IsContainer() || GetType() == FbsType::None) return {};
  return TokenAt(value_ & kPayloadMask, SIZE_MAX);
}

std::size_t FbsNode::GetChildCount() const {
  if (!IsContainer()) return 0;
  const std::vector<std::uint32_t>& ranges = Storage().ranges;
  const std::uint32_t k = value_ & kPayloadMask;
  return ranges[k + 1] - ranges[k];
}

const FbsNode* FbsNode::GetChild(std::size_t index) const {
  if (!IsContainer()) return nullptr;
  const FbsStorage& storage = Storage();
  const std::uint32_t k = value_ & kPayloadMask;
  const std::uint32_t first = storage.ranges[k];
  if (index >= storage.ranges[k + 1] - first) return nullptr;
  return &storage.Node(first + index);
}

const FbsNode* FbsNode::Find(std::string_view name) const {
  if (GetType() != FbsType::Block) return nullptr;
  const FbsStorage& storage = Storage();
  const std::uint32_t k = value_ & kPayloadMask;
  for (std::uint32_t i = storage.ranges[k]; i < storage.ranges[k + 1]; ++i) {
    const FbsNode& child = storage.Node(i);
    if (child.name_ != kNoName && NamesEqual(child.TokenAt(child.name_, kScalarChars), name)) return &child;
  }
  return nullptr;
}

int FbsNode::AsInt() const {
  if (!IsNumber(GetType())) return -1;
  std::string_view v = TokenAt(value_ & kPayloadMask, kScalarChars);
  // Decimal digits convert exactly as strtol reads them (it stops where from_chars does);
  // anything else, an overflow among them, goes through strtol itself.
  long parsed = 0;
  if (auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), parsed, 10); ec == std::errc()) {
    (void)ptr;
    return static_cast<int>(parsed);
  }
  ScalarText s(v);
  // atoi's result is strtol's, truncated to int.
  return static_cast<int>(std::strtol(s.text, nullptr, 10));
}

double FbsNode::AsFloat() const {
  if (!IsNumber(GetType())) return 0.0;
  std::string_view v = TokenAt(value_ & kPayloadMask, kScalarChars);
  // Plain decimal words take the fast exact conversion; anything atof reads differently
  // (leading blanks or '+', hexadecimal, out of range) goes through atof itself.
  if (!v.empty() && (v[0] == '-' || v[0] == '.' || (v[0] >= '0' && v[0] <= '9'))) {
    double result = 0.0;
    auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), result);
    bool hex = ptr < v.data() + v.size() && (*ptr == 'x' || *ptr == 'X');
    if (ec == std::errc() && !hex) return result;
  }
  ScalarText s(v);
  return std::atof(s.text);
}

void FbsNode::AsString(char* dst, std::size_t capacity) const {
  if (GetType() != FbsType::String || !dst || capacity == 0) return;
  CopyCut(dst, capacity, TokenAt(value_ & kPayloadMask, capacity - 1));
}

std::string FbsNode::AsStdString(std::string_view fallback) const {
  return std::string(GetType() == FbsType::String ? value() : fallback);
}

// ---- Parser ----

// Builds the tree in two passes over the tokens, without recursion and without keeping
// them: the first checks the structure and counts every block's and list's children,
// which gives each its range of node slots (children of one parent are consecutive);
// the second fills the slots. Blocks and lists are numbered in the order they open, the
// root being 0, and are never nested deeper than kMaxDepth.
class FbsParser {
 public:
  FbsParser(FbsFile& file, FbsStorage& storage) : file_(file), storage_(storage) {}

  bool Run(std::size_t opens) {
    const char* text = reinterpret_cast<const char*>(storage_.text.data());
    const std::size_t length = storage_.text.size();
    storage_.ranges.assign(opens + 1, 0);
    Pass<false> count(*this);
    const char* error = nullptr;
    Lex(text, length, &count, &error, nullptr);
    if (!count.rooted) {
      // No "[" first: the root is a None node of no children.
      storage_.MakeNodes(1);
      file_.root_ = new (storage_.Slot(0)) FbsNode();
      return true;
    }
    if (count.failed) return false;
    if (!count.closed) return Fail(L"ERROR Block or list not closed at the end of the document");

    // Child counts become where each range starts; the fill pass moves every start on
    // to its end, which is where the next range starts.
    std::vector<std::uint32_t>& ranges = storage_.ranges;
    ranges.resize(containers_ + 1);
    std::uint32_t next = 1;  // node 0 is the root
    for (std::size_t k = 0; k < containers_; ++k) {
      const std::uint32_t children = ranges[k + 1];
      ranges[k + 1] = next;
      next += children;
    }
    ranges[0] = 1;
    storage_.MakeNodes(next);
    containers_ = 0;
    Pass<true> fill(*this);
    Lex(text, length, &fill, &error, nullptr);
    file_.root_ = storage_.Slot(0);
    return true;
  }

 private:
  struct Frame {
    std::uint32_t container;
    bool list;
    std::uint32_t current;  // a block's last named child, kNoNode before the first
  };
  static constexpr std::uint32_t kNoNode = 0xFFFFFFFFu;

  // kFill false: checks and counts; true: places the nodes into their slots.
  template <bool kFill>
  struct Pass {
    explicit Pass(FbsParser& p) : parser(p) {}

    bool Done() const { return finished; }

    void Token(std::uint32_t offset, std::string_view token) {
      if (finished) return;
      if (!rooted) {
        if (token != "[") {
          finished = true;
          return;
        }
        rooted = true;
        stack.reserve(FbsFile::kMaxDepth);
        if (kFill) {
          new (parser.storage_.Slot(0)) FbsNode();
          SetContainer(0, false, 0);
        }
        stack.push_back({parser.containers_++, false, kNoNode});
        return;
      }
      Frame& frame = stack.back();
      const bool opener = token == "[" || token == "(";
      if (!frame.list) {
        if (!token.empty() && token[0] == '.') {
          frame.current = NewChild(frame.container);
          if (kFill) parser.storage_.Slot(frame.current)->name_ = offset;
        } else if (opener) {
          if (frame.current == kNoNode) return Fail(L"ERROR Block or list before any name in a block");
          Open(frame.current, token == "(");
        } else if (token == "]") {
          stack.pop_back();
          if (stack.empty()) {  // whatever follows the root is ignored
            closed = true;
            finished = true;
          }
        } else {
          if (frame.current == kNoNode) return Fail(L"ERROR Value before any name in a block");
          if (kFill) SetScalar(frame.current, offset, token);  // a second value replaces the first
        }
      } else if (token == ")") {
        stack.pop_back();
      } else if (opener) {
        Open(NewChild(frame.container), token == "(");
      } else {
        const std::uint32_t child = NewChild(frame.container);
        if (kFill) SetScalar(child, offset, token);
      }
    }

    // The next slot of the container's range (its count, while counting).
    std::uint32_t NewChild(std::uint32_t container) {
      std::uint32_t& cursor = parser.storage_.ranges[container + 1];
      if (!kFill) {
        ++cursor;
        return 0;  // any value but kNoNode: the node exists
      }
      new (parser.storage_.Slot(cursor)) FbsNode();
      return cursor++;
    }

    void Open(std::uint32_t node, bool list) {
      if (stack.size() >= static_cast<std::size_t>(FbsFile::kMaxDepth)) {
        WriteLog(L"FBS", L"ERROR Document nested deeper than %d levels", FbsFile::kMaxDepth);
        failed = finished = true;
        return;
      }
      const std::uint32_t container = parser.containers_++;
      if (kFill) SetContainer(node, list, container);
      stack.push_back({container, list, kNoNode});
    }

    void SetContainer(std::uint32_t node, bool list, std::uint32_t container) {
      parser.storage_.Slot(node)->value_ =
          (std::uint32_t(list ? FbsType::List : FbsType::Block) << FbsNode::kPayloadBits) | container;
    }

    void SetScalar(std::uint32_t node, std::uint32_t offset, std::string_view token) {
      parser.storage_.Slot(node)->value_ = (std::uint32_t(Classify(token)) << FbsNode::kPayloadBits) | offset;
    }

    void Fail(const wchar_t* message) {
      parser.Fail(message);
      failed = finished = true;
    }

    FbsParser& parser;
    std::vector<Frame> stack;
    bool rooted = false;    // the first token opened the root
    bool closed = false;    // the root's "]" came
    bool finished = false;  // nothing more to read
    bool failed = false;
  };

  bool Fail(const wchar_t* message) {
    if (file_.source_.empty()) {
      WriteLog(L"FBS", L"%ls", message);
    } else {
      WriteLog(L"FBS", L"%ls (%ls)", message, Widen(file_.source_).c_str());
    }
    return false;
  }

  FbsFile& file_;
  FbsStorage& storage_;
  std::uint32_t containers_ = 0;
};

// ---- FbsFile ----

FbsFile::FbsFile() = default;

FbsFile::~FbsFile() {
  Clear();
}

void FbsFile::Clear() {
  root_ = nullptr;
  tokenizer_.Clear();
  storage_.reset();
}

bool FbsFile::Parse() {
  std::vector<unsigned char>& text = storage_->text;
  bool ok = false;
  std::size_t count = 0, opens = 0;
  if (text.size() > kMaxDocumentBytes) {
    WriteLog(L"FBS", L"ERROR Document too large: %zu bytes", text.size());
  } else {
    ok = tokenizer_.Check(reinterpret_cast<const char*>(text.data()), text.size(), &count, &opens) &&
         FbsParser(*this, *storage_).Run(opens);
  }
  if (!ok) {
    // Nothing half-built stays behind; the tokenizer keeps only its message.
    Clear();
  }
  return ok;
}

bool FbsFile::Load(const std::string& path) {
  Clear();
  storage_ = std::make_unique<FbsStorage>();
  WriteLog(L"FBS", L"Loading fbs file: %ls", Widen(path).c_str());
  source_ = path;
  Vfs* vfs = GetVfs();
  std::unique_ptr<Vfs> local;  // tools and tests may read documents without the process-wide VFS
  if (!vfs) vfs = (local = std::make_unique<Vfs>()).get();
  if (!vfs->ReadAll(path, &storage_->text)) {
    Clear();
    return false;
  }
  return Parse();
}

bool FbsFile::LoadFromMemory(std::string_view text, std::string_view source) {
  Clear();
  source_ = source;
  storage_ = std::make_unique<FbsStorage>();
  storage_->text.assign(text.begin(), text.end());
  return Parse();
}
