/*
 * Plain value types for a mock server's configuration and its start answer, with the functions
 * that read the first from JSON and write the second. MockConfig holds the other two configuration
 * records in lists, and its defaulted equality compares through them member by member. The numbers
 * start at zero, so a fresh record has no indeterminate values.
 */
#pragma once

// The records that cross the bridge for the mock servers: the configuration
// the page sends to `start_mock_server` and the answer it gets back.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lib/header_pair.hpp"
#include "lib/json_read.hpp"

namespace varqo::mock {

using TextMap = std::map<std::string, std::string>;

struct MethodConfig {
  std::string method;
  std::uint16_t status = 0;
  std::vector<HeaderPair> headers;
  std::string body;

  bool operator==(const MethodConfig&) const = default;
};

struct FieldDef {
  std::string name;
  std::string type;
  // No value and an empty text are different states, and equality tells them apart.
  std::optional<std::string> value;

  bool operator==(const FieldDef&) const = default;
};

struct MockConfig {
  std::string path;
  std::vector<std::string> methods;
  std::uint16_t status = 0;
  std::vector<HeaderPair> headers;
  std::string body;
  // Unset stays distinct from an explicit port 0.
  std::optional<std::uint16_t> port;
  std::uint64_t delayMs = 0;
  std::vector<MethodConfig> methodConfigs;
  std::vector<FieldDef> fields;
  std::vector<TextMap> sampleData;
  std::uint64_t rateLimit = 0;
  TextMap envVars;

  bool operator==(const MockConfig&) const = default;
};

struct MockServerOutput {
  std::string url;
  std::string id;
};

json::ReadResult read(const json::Value& v, MethodConfig& out);
json::ReadResult read(const json::Value& v, FieldDef& out);
json::ReadResult read(const json::Value& v, MockConfig& out);

// {"url":...,"id":...}
std::string to_json(const MockServerOutput& output);

}  // namespace varqo::mock
