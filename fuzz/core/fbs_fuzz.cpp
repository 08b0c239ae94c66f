// FBS documents from anywhere: the tokenizer must agree with the plain lexical rules,
// and loading plus walking the tree must never crash, hang or read out of bounds.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/fbs.h"

namespace {

bool WordByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_';
}

// The lexical rules written the plain way; false on a lexical error.
bool PlainTokens(std::string_view text, std::vector<std::string_view>* out) {
  if (text.empty()) return false;
  std::size_t i = 0, n = text.size();
  while (i < n) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c <= 32) {
      ++i;
    } else if (c == '"') {
      std::size_t close = text.find('"', i + 1);
      if (close == std::string_view::npos) return false;
      out->push_back(text.substr(i + 1, close - i - 1));
      i = close + 1;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
      while (i < n && text[i] != '\r' && text[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      std::size_t close = text.find("*/", i + 2);
      if (close == std::string_view::npos) return false;
      i = close + 2;
    } else if (WordByte(c)) {
      std::size_t start = i;
      while (i < n && WordByte(static_cast<unsigned char>(text[i]))) ++i;
      out->push_back(text.substr(start, i - start));
    } else {
      out->push_back(text.substr(i++, 1));
    }
  }
  return true;
}

void Walk(const FbsNode* root) {
  std::vector<const FbsNode*> pending{root};
  char buffer[1024];
  volatile double sink = 0;
  while (!pending.empty()) {
    const FbsNode* node = pending.back();
    pending.pop_back();
    sink = sink + node->AsFloat() + node->AsInt();
    node->AsString(buffer, sizeof buffer);
    node->Find(".NAME");
    node->Find(node->name());
    for (std::size_t i = 0; i < node->GetChildCount(); ++i) pending.push_back(node->GetChild(i));
    if (node->GetChild(node->GetChildCount()) != nullptr) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Tokenizer tokenizer;
  bool ok = tokenizer.Tokenize(text.data(), text.size());
  std::vector<std::string_view> plain;
  if (ok != PlainTokens(text, &plain)) std::abort();
  if (ok && tokenizer.tokens() != plain) std::abort();
  if (ok && tokenizer.tokens().capacity() != tokenizer.count()) std::abort();  // counted exactly

  FbsFile file;
  if (file.LoadFromMemory(text)) {
    if (!file.GetRoot()) std::abort();
    Walk(file.GetRoot());
  } else if (file.GetRoot()) {
    std::abort();  // a refused document leaves nothing behind
  }
  return 0;
}
