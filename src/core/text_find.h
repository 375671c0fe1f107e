#pragma once
// The search every list runs over its records' texts as a person types: one needle looked for in
// many short texts, so the looking itself is what costs.
#include <cstddef>
#include <string>
#include <string_view>

class TextFinder {
public:
  explicit TextFinder(std::string needle) : needle_(std::move(needle)) {}
  const std::string& needle() const { return needle_; }
  // Whether `text` holds the needle (an empty needle is in every text).
  bool in(std::string_view text) const { return find(text, needle_) != std::string_view::npos; }

  // Where `needle` first stands in `text`, as std::string_view::find answers (npos when it does
  // not; 0 for an empty needle). Compares bytes, so a UTF-8 needle finds only whole characters.
  static size_t find(std::string_view text, std::string_view needle);

private:
  std::string needle_;
};
