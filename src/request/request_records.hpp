#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/header_pair.hpp"
#include "lib/json_read.hpp"

namespace varqo::request {

// The request that `make_request` sends, as the run engine expanded it. The
// member order is the order of the array form and of missing-field reports.
struct RequestInput {
  std::string url;
  std::string method;
  std::vector<HeaderPair> headers;
  std::optional<std::string> body;
  std::optional<std::string> bodyType;
  std::optional<std::string> authType;
  std::optional<std::string> authValue;

  bool operator==(const RequestInput&) const = default;
};

// The answer of `make_request`; the page keeps the same record as a node's
// response.
struct ResponseOutput {
  std::uint16_t status = 0;
  std::string statusText;
  std::vector<HeaderPair> headers;
  std::string body;
  std::uint64_t durationMs = 0;

  bool operator==(const ResponseOutput&) const = default;
};

json::ReadResult read(const json::Value& v, RequestInput& out);

// Compact JSON, members in declared order.
void write(std::string& out, const ResponseOutput& response);
std::string to_json(const ResponseOutput& response);

}  // namespace varqo::request
