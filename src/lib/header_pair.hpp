#pragma once

#include <string>
#include <vector>

#include "lib/json_read.hpp"

namespace varqo {

// One text pair: an HTTP header, and the same shape wherever the page keeps
// key/value lists. Written as {"key":...,"value":...}.
struct HeaderPair {
  std::string key;
  std::string value;

  bool operator==(const HeaderPair&) const = default;
};

json::ReadResult read(const json::Value& v, HeaderPair& out);
json::ReadResult read(const json::Value& v, std::vector<HeaderPair>& out);
void write(std::string& out, const HeaderPair& pair);
void write(std::string& out, const std::vector<HeaderPair>& pairs);

}  // namespace varqo
