#pragma once

// Small text rules shared by the servers, the mock answers and the shell.

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace varqo {

// `n` in decimal.
inline void append_decimal(std::string& out, std::uint64_t n) {
  char digits[20];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

// Percent-decoding of a path or query component; '+' means a blank only in
// queries. A malformed escape stays as written.
std::string percent_decode(std::string_view text, bool plus_is_space = false);

}  // namespace varqo
