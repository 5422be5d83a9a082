#pragma once

#include <cstddef>
#include <string_view>

namespace varqo {

// One step of UTF-8 decoding at text[i]: a well-formed sequence and its
// length, or an ill-formed one and the length of its maximal subpart (the
// bytes that one U+FFFD stands for when decoding lossily).
struct Utf8Step {
  bool valid;
  std::size_t length;
};
Utf8Step utf8_step(std::string_view text, std::size_t i);

bool is_valid_utf8(std::string_view text);

}  // namespace varqo
