#include "core/fbs.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__) && !defined(QM_FBS_PORTABLE)
#include <emmintrin.h>
#endif

#include "core/log.h"
#include "core/text.h"
#include "core/vfs.h"

namespace {

// Numbers are converted, and names compared, on at most this many characters.
constexpr std::size_t kScalarChars = 255;
constexpr std::size_t kNodeChunk = 4096;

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
    __m128i word = _mm_or_si128(
        _mm_or_si128(InRange(v, '-', '.'), InRange(v, '0', '9')),
        _mm_or_si128(InRange(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z'), _mm_cmpeq_epi8(v, _mm_set1_epi8('_'))));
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
// quotes, comments and symbols byte by byte. The counting pass (out == nullptr) meets
// every lexical error, so the filling pass never does.
std::size_t Lex(const char* text, std::size_t length, std::vector<std::string_view>* out, const char** error) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  std::size_t count = 0;
  std::size_t pos = 0;        // bytes before pos are consumed by quotes, comments, symbols
  std::size_t wordStart = 0;  // of the word in progress
  bool inWord = false;        // the byte before the current block ends a word in progress
  auto emit = [&](std::size_t from, std::size_t to) {
    if (out) out->emplace_back(text + from, to - from);
    ++count;
  };
  for (std::size_t block = 0; block < length;) {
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
      if (!out) {
        count += std::size_t(__builtin_popcountll(starts));
      } else {
        for (std::uint64_t edges = starts | ends; edges; edges &= edges - 1) {
          std::uint64_t bit = edges & (~edges + 1);
          std::size_t at = block + std::size_t(__builtin_ctzll(bit));
          if (starts & bit) {
            wordStart = at;
          } else {
            emit(wordStart, at);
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
        if (out) out->emplace_back(text + s + 1, q - s - 1);
        ++count;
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
        emit(s, s + 1);  // a symbol, a lone slash among them
        pos = s + 1;
      }
      if (pos >= block + 64) break;
      std::uint64_t keep = ~std::uint64_t(0) << (pos - block);
      m.word &= keep;
      m.special &= keep;
    }
    block = pos > block + 64 ? pos - (pos - block) % 64 : block + 64;
  }
  if (inWord && out) emit(wordStart, length);  // the counting pass counted it at its start
  return count;
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// By the first character only, quoted or not.
FbsType Classify(std::string_view token) {
  if (token.empty() || IsLetter(token[0])) return FbsType::String;
  return token.find('.') == std::string_view::npos ? FbsType::Integer : FbsType::Float;
}

bool IsNumber(FbsType type) { return type == FbsType::Integer || type == FbsType::Float; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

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

bool Tokenizer::Tokenize(const char* text, std::size_t length) {
  tokens_.clear();
  failed_ = false;
  message_.clear();
  const char* error = nullptr;
  if (!text || length == 0) {
    error = kEmptyText;
  } else {
    std::size_t count = Lex(text, length, nullptr, &error);
    if (!error && count > kMaxTokens) error = kTooManyTokens;
    if (!error) {
      if (tokens_.capacity() < count) {
        tokens_ = {};
        tokens_.reserve(count);  // exactly the counted size, allocated once
      }
      Lex(text, length, &tokens_, &error);
    }
  }
  if (error) {
    failed_ = true;
    message_ = error;
    tokens_.clear();
    WriteLog(L"TOKENIZER", L"ERROR: %ls", Widen(message_).c_str());
    return false;
  }
  return true;
}

void Tokenizer::Clear() { tokens_.clear(); }

// ---- FbsNode ----

FbsNode::~FbsNode() = default;

const FbsNode* FbsNode::Find(std::string_view name) const {
  if (type_ != FbsType::Block) return nullptr;
  for (std::size_t i = 0; i < length_; ++i) {
    if (NamesEqual(children_[i]->name(), name)) return children_[i];
  }
  return nullptr;
}

const FbsNode* FbsNode::GetChild(std::size_t index) const {
  return IsContainer() && index < length_ ? children_[index] : nullptr;
}

int FbsNode::AsInt() const {
  if (!IsNumber(type_)) return -1;
  ScalarText s(value());
  // atoi's result is strtol's, truncated to int.
  return static_cast<int>(std::strtol(s.text, nullptr, 10));
}

double FbsNode::AsFloat() const {
  if (!IsNumber(type_)) return 0.0;
  std::string_view v = value().substr(0, kScalarChars);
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
  if (type_ != FbsType::String || !dst || capacity == 0) return;
  CopyCut(dst, capacity, value());
}

std::string FbsNode::AsStdString(std::string_view fallback) const {
  return std::string(type_ == FbsType::String ? value() : fallback);
}

// ---- Storage ----

// Everything a document needs besides its token array. Kept, buffers and all, for the
// thread's next document: on this kind of machine touching fresh pages costs more than
// tokenizing and parsing them.
struct FbsStorage {
  struct Chunk {
    std::unique_ptr<FbsNode[]> nodes;
    std::size_t size = 0;
  };

  std::vector<unsigned char> text;
  std::vector<std::string_view> tokens;  // the token array's capacity between documents
  std::vector<Chunk> chunks;
  std::unique_ptr<FbsNode*[]> childTable;
  std::size_t childTableSize = 0;
  std::vector<FbsNode*> scratch;

  std::size_t Footprint() const {
    std::size_t bytes = text.capacity() + tokens.capacity() * sizeof(std::string_view) +
                        childTableSize * sizeof(FbsNode*) + scratch.capacity() * sizeof(FbsNode*);
    for (const Chunk& c : chunks) bytes += c.size * sizeof(FbsNode);
    return bytes;
  }
};

namespace {

// Spare storage kept only when it is no bigger than this (a large model's worth).
constexpr std::size_t kRetainedBytes = std::size_t(512) << 20;

// Plain thread-locals stay usable while static objects (a module holding a document)
// are destroyed at exit; the closer frees the spare when the thread ends.
thread_local FbsStorage* tSpareStorage = nullptr;
thread_local bool tSpareClosed = false;
struct SpareCloser {
  ~SpareCloser();
};
thread_local SpareCloser tSpareCloser;

void KeepSpare(std::unique_ptr<FbsStorage> storage) {
  if (tSpareClosed || tSpareStorage || storage->Footprint() > kRetainedBytes) return;
  (void)&tSpareCloser;  // registers its destructor for this thread
  tSpareStorage = storage.release();
}

std::unique_ptr<FbsStorage> TakeStorage() {
  if (tSpareStorage) {
    std::unique_ptr<FbsStorage> storage(tSpareStorage);
    tSpareStorage = nullptr;
    return storage;
  }
  return std::make_unique<FbsStorage>();
}

}  // namespace

SpareCloser::~SpareCloser() {
  delete tSpareStorage;
  tSpareStorage = nullptr;
  tSpareClosed = true;
}

// ---- Parser ----

// Builds the tree without recursion: an explicit stack of open blocks and lists, no
// deeper than kMaxDepth. Children collect on a scratch stack and move into the file's
// child table when their parent closes, so every node's children are one range.
class FbsParser {
 public:
  FbsParser(FbsFile& file, FbsStorage& storage) : file_(file), storage_(storage) {}

  bool Run() {
    const std::vector<std::string_view>& tokens = file_.tokenizer_.tokens();
    std::size_t n = tokens.size();
    if (n == 0 || tokens[0] != "[") {
      file_.root_ = NewNode(FbsType::None);
      return true;
    }
    // At most one node per token, and every node but the root is someone's child.
    if (storage_.childTableSize < n) {
      storage_.childTable.reset();
      storage_.childTable.reset(new FbsNode*[n]);
      storage_.childTableSize = n;
    }
    remaining_ = n;
    std::vector<FbsNode*>& scratch = storage_.scratch;
    scratch.clear();
    stack_.reserve(FbsFile::kMaxDepth);
    FbsNode* root = NewNode(FbsType::Block);
    stack_.push_back({root, false, 0, nullptr});

    for (std::size_t i = 1; i < n; ++i) {
      std::string_view token = tokens[i];
      Frame& frame = stack_.back();
      if (!frame.list) {
        if (!token.empty() && token[0] == '.') {
          FbsNode* child = NewNode(FbsType::None);
          child->name_ = token.data();
          child->nameLength_ = std::uint32_t(token.size());
          scratch.push_back(child);
          frame.current = child;
        } else if (token == "[" || token == "(") {
          if (!frame.current) return Fail(L"ERROR Block or list before any name in a block");
          if (!Open(frame.current, token == "(")) return false;
        } else if (token == "]") {
          Close();
          if (stack_.empty()) {  // whatever follows the root is ignored
            file_.root_ = root;
            return true;
          }
        } else {
          if (!frame.current) return Fail(L"ERROR Value before any name in a block");
          SetScalar(frame.current, token);  // a second value replaces the first
        }
      } else if (token == ")") {
        Close();
      } else if (token == "[" || token == "(") {
        FbsNode* child = NewNode(FbsType::None);
        scratch.push_back(child);
        if (!Open(child, token == "(")) return false;
      } else {
        FbsNode* child = NewNode(FbsType::None);
        SetScalar(child, token);
        scratch.push_back(child);
      }
    }
    return Fail(L"ERROR Block or list not closed at the end of the document");
  }

 private:
  struct Frame {
    FbsNode* node;
    bool list;
    std::size_t mark;  // where the node's children begin on the scratch stack
    FbsNode* current;  // a block's last named child
  };

  bool Fail(const wchar_t* message) {
    WriteLog(L"FBS", L"%ls", message);
    return false;
  }

  // Nodes come from chunks, reused from earlier documents where there are any; a new
  // chunk is no bigger than the remaining tokens can fill.
  FbsNode* NewNode(FbsType type) {
    if (chunkUsed_ == chunkSize_) {
      if (chunkIndex_ == storage_.chunks.size()) {
        std::size_t size = std::clamp<std::size_t>(remaining_, 16, kNodeChunk);
        storage_.chunks.push_back({std::unique_ptr<FbsNode[]>(new FbsNode[size]), size});
      }
      current_ = storage_.chunks[chunkIndex_].nodes.get();
      chunkSize_ = storage_.chunks[chunkIndex_].size;
      ++chunkIndex_;
      chunkUsed_ = 0;
    }
    if (remaining_ > 0) --remaining_;
    FbsNode* node = &current_[chunkUsed_++];
    node->type_ = type;
    node->name_ = nullptr;
    node->nameLength_ = 0;
    node->value_ = nullptr;
    node->length_ = 0;
    return node;
  }

  void SetScalar(FbsNode* node, std::string_view token) {
    node->type_ = Classify(token);
    node->value_ = token.data();
    node->length_ = std::uint32_t(token.size());
  }

  bool Open(FbsNode* node, bool list) {
    if (stack_.size() >= static_cast<std::size_t>(FbsFile::kMaxDepth)) {
      WriteLog(L"FBS", L"ERROR Document nested deeper than %d levels", FbsFile::kMaxDepth);
      return false;
    }
    node->type_ = list ? FbsType::List : FbsType::Block;
    node->children_ = nullptr;
    node->length_ = 0;
    stack_.push_back({node, list, storage_.scratch.size(), nullptr});
    return true;
  }

  void Close() {
    Frame frame = stack_.back();
    stack_.pop_back();
    std::vector<FbsNode*>& scratch = storage_.scratch;
    std::size_t count = scratch.size() - frame.mark;
    FbsNode** slots = storage_.childTable.get() + tableUsed_;
    std::copy(scratch.begin() + std::ptrdiff_t(frame.mark), scratch.end(), slots);
    frame.node->children_ = slots;
    frame.node->length_ = std::uint32_t(count);
    tableUsed_ += count;
    scratch.resize(frame.mark);
  }

  FbsFile& file_;
  FbsStorage& storage_;
  std::vector<Frame> stack_;
  std::size_t tableUsed_ = 0;
  std::size_t remaining_ = 1;  // nodes the tokens can still make
  std::size_t chunkIndex_ = 0;
  std::size_t chunkSize_ = 0;
  std::size_t chunkUsed_ = 0;
  FbsNode* current_ = nullptr;
};

// ---- FbsFile ----

namespace {

// Lengths and counts are kept in 32 bits.
constexpr std::size_t kMaxDocumentBytes = 0xFFFFFFFFu;

}  // namespace

FbsFile::FbsFile() = default;

FbsFile::~FbsFile() { Clear(); }

void FbsFile::Clear() {
  root_ = nullptr;
  if (!storage_) {
    tokenizer_.Clear();
    return;
  }
  storage_->tokens = std::move(tokenizer_.tokens_);
  storage_->tokens.clear();
  tokenizer_.tokens_ = {};
  storage_->text.clear();
  KeepSpare(std::move(storage_));
}

bool FbsFile::Parse() {
  std::vector<unsigned char>& text = storage_->text;
  bool ok = false;
  if (text.size() > kMaxDocumentBytes) {
    WriteLog(L"FBS", L"ERROR Document too large: %zu bytes", text.size());
  } else {
    tokenizer_.tokens_ = std::move(storage_->tokens);
    ok = tokenizer_.Tokenize(reinterpret_cast<const char*>(text.data()), text.size()) &&
         FbsParser(*this, *storage_).Run();
  }
  if (!ok) {
    // Nothing half-built stays behind; the tokenizer keeps only its message.
    Clear();
  }
  return ok;
}

bool FbsFile::Load(const std::string& path) {
  Clear();
  storage_ = TakeStorage();
  WriteLog(L"FBS", L"Loading fbs file: %ls", Widen(path).c_str());
  Vfs* vfs = GetVfs();
  std::unique_ptr<Vfs> local;  // tools and tests may read documents without the process-wide VFS
  if (!vfs) vfs = (local = std::make_unique<Vfs>()).get();
  if (!vfs->ReadAll(path, &storage_->text)) {
    Clear();
    return false;
  }
  return Parse();
}

bool FbsFile::LoadFromMemory(std::string_view text) {
  Clear();
  storage_ = TakeStorage();
  storage_->text.assign(text.begin(), text.end());
  return Parse();
}
