#pragma once

// Readers for the JSON values that cross the command bridge. Every reader
// answers nothing on success or the failure text the page receives, in the
// wording of the reader the bridge has always used ("invalid type: integer
// `5`, expected a string", "missing field `url`", ...).
//
// Records that cross the bridge (here, in lib/header_pair.hpp,
// lib/command_error.hpp and each feature's records header) follow one rule:
// the record has the name the page's record has (`RequestInput`,
// `MockConfig`), each member the name of its JSON key (`bodyType`,
// `durationMs`), so the C++ record, its field table and the page's type read
// alike. `read(const json::Value&, Record&)` reads one; `write(std::string&,
// const Record&)` appends one as compact JSON, members in declared order;
// `to_json(const Record&)` answers a command's whole reply.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace varqo::json {

using Value = nlohmann::json;
using ReadResult = std::optional<std::string>;

// How a value that did not fit is named in failure texts: "null", "boolean
// `true`", "integer `5`", "floating point `200.0`", "string \"x\"",
// "sequence", "map".
std::string describe(const Value& found);

std::string invalid_type(const Value& found, std::string_view expected);
std::string invalid_value(const Value& found, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string missing_field(std::string_view key);

// Deepest nesting of arrays and objects a reader takes: nesting is parsed
// and written recursively, and a hostile text nested a million deep would
// hold a thread for seconds or exhaust its stack.
inline constexpr int max_depth = 128;

// Whether the arrays and objects of `text` (JSON or not) nest no deeper than
// `limit`, brackets inside strings aside. Linear, without parsing.
bool nesting_within(std::string_view text, int limit = max_depth);

ReadResult read(const Value& v, std::string& out);                 // a string
ReadResult read(const Value& v, std::optional<std::string>& out);  // null or absent = none
ReadResult read(const Value& v, bool& out);
ReadResult read(const Value& v, std::uint16_t& out);
ReadResult read(const Value& v, std::uint64_t& out);
ReadResult read(const Value& v, std::optional<std::uint16_t>& out);
ReadResult read(const Value& v, std::optional<std::uint64_t>& out);
ReadResult read(const Value& v, std::map<std::string, std::string>& out);

// A list whose elements are read by `read_element(const Value&, T&)`.
template <class T, class ElementReader>
ReadResult read_list(const Value& v, std::vector<T>& out, ElementReader read_element) {
  if (!v.is_array()) return invalid_type(v, "a sequence");
  std::vector<T> items;
  items.reserve(v.size());
  for (const auto& element : v) {
    T item{};
    if (auto error = read_element(element, item)) return error;
    items.push_back(std::move(item));
  }
  out = std::move(items);
  return std::nullopt;
}

template <class T>
ReadResult read(const Value& v, std::vector<T>& out) {
  return read_list(v, out, [](const Value& e, T& item) { return read(e, item); });
}

// How a record field behaves when it is not given.
enum class Presence {
  required,  // missing from an object: "missing field `key`"; must be in the array form
  optional,  // may be missing from an object; must be in the array form (null there)
  defaulted  // may be missing from an object and may be left off the end of the array form
};

template <class Record>
struct Field {
  std::string_view key;
  Presence presence;
  ReadResult (*read)(const Value&, Record&);
};

// Reads a record given as an object (members visited in ascending byte order
// of the key, unknown keys ignored, the first failure ends the read, then the
// first missing required field in declaration order) or as an array of its
// fields in declaration order. `name` is the record's name in failure texts.
template <class Record, std::size_t N>
ReadResult read_record(const Value& v, Record& out, std::string_view name,
                       const Field<Record> (&fields)[N]) {
  Record record{};
  if (v.is_object()) {
    bool seen[N] = {};
    for (const auto& [key, member] : v.items()) {
      for (std::size_t i = 0; i < N; ++i) {
        if (fields[i].key != key) continue;
        if (auto error = fields[i].read(member, record)) return error;
        seen[i] = true;
        break;
      }
    }
    for (std::size_t i = 0; i < N; ++i)
      if (!seen[i] && fields[i].presence == Presence::required) return missing_field(fields[i].key);
    out = std::move(record);
    return std::nullopt;
  }
  if (v.is_array()) {
    const std::size_t size = v.size();
    for (std::size_t i = 0; i < N; ++i) {
      if (i >= size) {
        if (fields[i].presence == Presence::defaulted) continue;
        return invalid_length(size, "struct " + std::string(name) + " with " + std::to_string(N) +
                                        (N == 1 ? " element" : " elements"));
      }
      if (auto error = fields[i].read(v[i], record)) return error;
    }
    if (size > N) return invalid_length(size, "fewer elements in array");
    out = std::move(record);
    return std::nullopt;
  }
  return invalid_type(v, "struct " + std::string(name));
}

}  // namespace varqo::json
