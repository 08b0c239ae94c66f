#include "core/fbs.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "core/text.h"
#include "core/vfs.h"

namespace {

// Numbers are converted, and names compared, on at most this many characters.
constexpr std::size_t kScalarChars = 255;
constexpr std::size_t kNodeChunk = 4096;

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

const char kEmptyText[] = "No se pueden procesar textos de tama\xf1o 0";
const char kTruncatedString[] = "Cadena truncada en el final del fichero";
const char kTruncatedComment[] = "Comentario truncado en el final del fichero";

// One pass over the text. The counting pass (out == nullptr) finds every lexical error,
// so the filling pass never meets one.
std::size_t Lex(const char* text, std::size_t length, std::vector<std::string_view>* out, const char** error) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* end = p + length;
  std::size_t count = 0;
  while (p < end) {
    switch (kBytes.cls[*p]) {
      case kSpace:
        ++p;
        break;
      case kWord: {
        const unsigned char* start = p++;
        while (p < end && kBytes.cls[*p] == kWord) ++p;
        if (out) out->emplace_back(reinterpret_cast<const char*>(start), std::size_t(p - start));
        ++count;
        break;
      }
      case kQuote: {
        const unsigned char* start = p + 1;
        const void* close = std::memchr(start, '"', std::size_t(end - start));
        if (!close) {
          *error = kTruncatedString;
          return count;
        }
        const auto* q = static_cast<const unsigned char*>(close);
        // An empty string's view rests on its closing quote.
        if (out) out->emplace_back(reinterpret_cast<const char*>(start), std::size_t(q - start));
        ++count;
        p = q + 1;
        break;
      }
      case kSlash:
        if (p + 1 < end && p[1] == '/') {
          p += 2;
          while (p < end && *p != '\r' && *p != '\n') ++p;
          break;
        }
        if (p + 1 < end && p[1] == '*') {
          std::string_view rest(reinterpret_cast<const char*>(p + 2), std::size_t(end - p - 2));
          std::size_t close = rest.find("*/");
          if (close == std::string_view::npos) {
            *error = kTruncatedComment;
            return count;
          }
          p += 2 + close + 2;
          break;
        }
        [[fallthrough]];  // a lone slash is a symbol
      default:
        if (out) out->emplace_back(reinterpret_cast<const char*>(p), 1);
        ++count;
        ++p;
        break;
    }
  }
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
  tokens_ = {};
  failed_ = false;
  message_.clear();
  const char* error = nullptr;
  if (!text || length == 0) {
    error = kEmptyText;
  } else {
    std::size_t count = Lex(text, length, nullptr, &error);
    if (!error) {
      tokens_.reserve(count);  // exactly the counted size, allocated once
      Lex(text, length, &tokens_, &error);
    }
  }
  if (error) {
    failed_ = true;
    message_ = error;
    tokens_ = {};
    WriteLog(L"TOKENIZER", L"ERROR: %ls", Widen(message_).c_str());
    return false;
  }
  return true;
}

void Tokenizer::Clear() { tokens_ = {}; }

// ---- FbsNode ----

FbsNode::~FbsNode() = default;

const FbsNode* FbsNode::Find(std::string_view name) const {
  if (type_ != FbsType::Block) return nullptr;
  for (std::size_t i = 0; i < childCount_; ++i) {
    if (NamesEqual(children_[i]->name_, name)) return children_[i];
  }
  return nullptr;
}

const FbsNode* FbsNode::GetChild(std::size_t index) const {
  return index < childCount_ ? children_[index] : nullptr;
}

int FbsNode::AsInt() const {
  if (!IsNumber(type_)) return -1;
  ScalarText s(value_);
  // atoi's result is strtol's, truncated to int.
  return static_cast<int>(std::strtol(s.text, nullptr, 10));
}

double FbsNode::AsFloat() const {
  if (!IsNumber(type_)) return 0.0;
  std::string_view v = value_.substr(0, kScalarChars);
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
  CopyCut(dst, capacity, value_);
}

std::string FbsNode::AsStdString(std::string_view fallback) const {
  return std::string(type_ == FbsType::String ? value_ : fallback);
}

// ---- Parser ----

// Builds the tree without recursion: an explicit stack of open blocks and lists, no
// deeper than kMaxDepth. Children collect on a scratch stack and move into the file's
// child table when their parent closes, so every node's children are one range.
class FbsParser {
 public:
  explicit FbsParser(FbsFile& file) : file_(file) {}

  bool Run() {
    const std::vector<std::string_view>& tokens = file_.tokenizer_.tokens();
    std::size_t n = tokens.size();
    remaining_ = n + 1;
    if (n == 0 || tokens[0] != "[") {
      file_.root_ = NewNode(FbsType::None);
      return true;
    }
    file_.childTable_.reset(new FbsNode*[n]);
    scratch_.reserve(std::min<std::size_t>(n, 1u << 16));
    stack_.reserve(FbsFile::kMaxDepth);
    FbsNode* root = NewNode(FbsType::Block);
    stack_.push_back({root, false, 0, nullptr});

    for (std::size_t i = 1; i < n; ++i) {
      std::string_view token = tokens[i];
      Frame& frame = stack_.back();
      if (!frame.list) {
        if (!token.empty() && token[0] == '.') {
          FbsNode* child = NewNode(FbsType::None);
          child->name_ = token;
          scratch_.push_back(child);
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
        scratch_.push_back(child);
        if (!Open(child, token == "(")) return false;
      } else {
        FbsNode* child = NewNode(FbsType::None);
        SetScalar(child, token);
        scratch_.push_back(child);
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

  // Nodes come from chunks; the last chunk is no bigger than the tokens can still fill.
  FbsNode* NewNode(FbsType type) {
    if (chunkUsed_ == chunkSize_) {
      chunkSize_ = std::clamp<std::size_t>(remaining_, 1, kNodeChunk);
      file_.nodeChunks_.emplace_back(new FbsNode[chunkSize_]);
      chunkUsed_ = 0;
    }
    if (remaining_ > 0) --remaining_;
    FbsNode* node = &file_.nodeChunks_.back()[chunkUsed_++];
    node->type_ = type;
    return node;
  }

  void SetScalar(FbsNode* node, std::string_view token) {
    node->type_ = Classify(token);
    node->value_ = token;
    node->children_ = nullptr;
    node->childCount_ = 0;
  }

  bool Open(FbsNode* node, bool list) {
    if (stack_.size() >= static_cast<std::size_t>(FbsFile::kMaxDepth)) {
      WriteLog(L"FBS", L"ERROR Document nested deeper than %d levels", FbsFile::kMaxDepth);
      return false;
    }
    node->type_ = list ? FbsType::List : FbsType::Block;
    node->value_ = {};
    node->children_ = nullptr;
    node->childCount_ = 0;
    stack_.push_back({node, list, scratch_.size(), nullptr});
    return true;
  }

  void Close() {
    Frame frame = stack_.back();
    stack_.pop_back();
    std::size_t count = scratch_.size() - frame.mark;
    FbsNode** slots = file_.childTable_.get() + tableUsed_;
    std::copy(scratch_.begin() + std::ptrdiff_t(frame.mark), scratch_.end(), slots);
    frame.node->children_ = slots;
    frame.node->childCount_ = count;
    tableUsed_ += count;
    scratch_.resize(frame.mark);
  }

  FbsFile& file_;
  std::vector<Frame> stack_;
  std::vector<FbsNode*> scratch_;
  std::size_t tableUsed_ = 0;
  std::size_t remaining_ = 0;  // nodes the tokens can still make
  std::size_t chunkSize_ = 0;
  std::size_t chunkUsed_ = 0;
};

// ---- FbsFile ----

FbsFile::FbsFile() = default;
FbsFile::~FbsFile() = default;

void FbsFile::Clear() {
  root_ = nullptr;
  nodeChunks_.clear();
  childTable_.reset();
}

bool FbsFile::Parse() {
  if (!tokenizer_.Tokenize(reinterpret_cast<const char*>(text_.data()), text_.size()) ||
      !FbsParser(*this).Run()) {
    // Nothing half-built stays behind; the tokenizer keeps only its message.
    Clear();
    tokenizer_.Clear();
    text_ = {};
    return false;
  }
  return true;
}

bool FbsFile::Load(const std::string& path) {
  Clear();
  tokenizer_.Clear();
  text_ = {};
  WriteLog(L"FBS", L"Loading fbs file: %ls", Widen(path).c_str());
  Vfs* vfs = GetVfs();
  Vfs local;  // tools and tests may read documents without the process-wide VFS
  if (!(vfs ? vfs : &local)->ReadAll(path, &text_)) {
    text_ = {};
    return false;
  }
  return Parse();
}

bool FbsFile::LoadFromMemory(std::string_view text) {
  Clear();
  tokenizer_.Clear();
  text_.assign(text.begin(), text.end());
  return Parse();
}
