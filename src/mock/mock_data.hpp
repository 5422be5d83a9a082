#pragma once

// What a mock server answers: records made from field definitions or sample
// rows, the answer of each method, paging links, and the fake-data and
// environment templates expanded in every answer body.

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "mock/mock_random.hpp"
#include "mock/mock_records.hpp"

namespace varqo::mock {

// Number readers for texts that came from the configuration or the request.
std::optional<std::uint64_t> parse_unsigned(std::string_view text);  // [+]digits
std::optional<std::int64_t> parse_signed(std::string_view text);     // [+-]digits
std::optional<double> parse_floating(std::string_view text);         // decimal, inf, nan

// The immutable data a server's answers are made from.
struct Dataset {
  const std::vector<FieldDef>& fields;
  const std::vector<TextMap>& rows;

  bool has_data() const { return !fields.empty() || !rows.empty(); }
};

struct MockAnswer {
  std::uint16_t status = 200;
  std::string body;
  std::optional<std::uint64_t> totalCount;
};

nlohmann::json record_from_fields(const std::vector<FieldDef>& fields, std::uint64_t id);
nlohmann::json record_from_row(const std::vector<FieldDef>& fields, const TextMap& row,
                               std::uint64_t id);

// The record every answer with data starts from: from the first sample row
// when there are rows, else from the field definitions.
nlohmann::json record_for(const Dataset& data, std::uint64_t id);
// Members of a JSON object body replace or join the record's members; any
// other body leaves it as it is.
void merge_body(nlohmann::json& record, const std::string& request_body);
// The 400 answer to a body nested deeper than the readers take, which is
// refused instead of parsed; nothing for any other body.
std::optional<MockAnswer> refuse_deep(const std::string& request_body);

MockAnswer respond_get(const Dataset& data, const std::optional<std::string>& id,
                       const std::string& body, std::uint16_t status,
                       std::optional<std::uint64_t> page, std::optional<std::uint64_t> limit);
MockAnswer respond_post(const Dataset& data, const std::string& request_body,
                        const std::string& body);

// The record a POST answer starts from, written out once: its members in key
// order, the id's value left to each answer.
class RecordText {
 public:
  explicit RecordText(const Dataset& data);

  // The record with `id` and the request body merged in, written straight
  // into text; nullopt for a body only the general merge reads exactly (an
  // object with nested values, escapes or numbers other than plain integers).
  std::optional<std::string> posted(std::uint64_t id, std::string_view request_body) const;

 private:
  struct Member {
    std::string key;
    std::string text;  // "key": and, unless it is the id, the value
    bool id = false;
  };
  std::vector<Member> members_;
  std::size_t length_ = 2;
};

// respond_post's record with a given id, made the general way: the record
// as a JSON value, a JSON object body merged into it.
std::string posted_record(const Dataset& data, std::uint64_t id, const std::string& request_body);
// respond_post, its record written from `record` whenever that can.
MockAnswer respond_post(const Dataset& data, const RecordText& record,
                        const std::string& request_body, const std::string& body);
MockAnswer respond_delete(const Dataset& data, const std::optional<std::string>& id,
                          const std::string& body);
MockAnswer respond_update(const Dataset& data, const std::optional<std::string>& id,
                          const std::string& request_body, const std::string& body);

std::string pagination_link_header(std::string_view base, std::uint64_t total, std::uint64_t page,
                                   std::uint64_t limit);

// The operating system's random source could not seed a generator.
struct RandomSourceError : std::runtime_error {
  RandomSourceError() : std::runtime_error("random source unavailable") {}
};

// One generator per answer, seeded only once a template actually draws.
class LazyRandom {
 public:
  LazyRandom() = default;
  explicit LazyRandom(Xoshiro256pp generator) : generator_(generator) {}
  Xoshiro256pp& get();

 private:
  std::optional<Xoshiro256pp> generator_;
};

std::string fake_value(std::string_view token, LazyRandom& random);
// The value of a "$randomNumber(min,max)" token.
std::string random_number(std::string_view token, LazyRandom& random);
// Throws RandomSourceError when a template needs a draw and no seed is had.
std::string expand_templates(std::string_view text);
std::string expand_templates(std::string_view text, LazyRandom& random);
std::string apply_env_vars(std::string text, const TextMap& env_vars);

// Every occurrence of `pattern` replaced by `value`, left to right.
std::string replace_all(std::string_view text, std::string_view pattern, std::string_view value);

}  // namespace varqo::mock
