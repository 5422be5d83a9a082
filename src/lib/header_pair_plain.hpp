#pragma once

// The header pair alone, without its JSON readers and writers (header_pair.hpp),
// for code that only carries pairs.

#include <string>

namespace varqo {

// One text pair: an HTTP header, and the same shape wherever the page keeps
// key/value lists. Written as {"key":...,"value":...}.
struct HeaderPair {
  std::string key;
  std::string value;

  bool operator==(const HeaderPair&) const = default;
};

}  // namespace varqo
