// Names to the position of their first occurrence, compared without regard to ASCII
// case: the answer of a linear "first match wins" search, in constant time. Built once
// while a list is read, so that reading n named items costs n look-ups, not n * n / 2.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

class NameIndex {
 public:
  // Remembers position under name unless an equal name came first; false then.
  bool Add(std::string_view name, int position);
  // The position of the first added name equal to name, or -1.
  int Find(std::string_view name) const;
  std::size_t size() const { return positions_.size(); }
  void Clear() { positions_.clear(); }
  void Reserve(std::size_t count) { positions_.reserve(count); }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const;
  };
  struct Equal {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  std::unordered_map<std::string, int, Hash, Equal> positions_;
};
