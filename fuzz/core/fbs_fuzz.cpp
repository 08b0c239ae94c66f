// FBS documents from anywhere: the tokenizer must agree with the plain lexical rules,
// and loading plus walking the tree must never crash, hang or read out of bounds.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/fbs.h"
#include "core/fbs_plain_lexer.h"  // tests/core

namespace {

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
  if (ok != fbs_plain::PlainTokens(text, &plain, Tokenizer::kMaxTokens)) std::abort();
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
