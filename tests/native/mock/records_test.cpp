/*
 * Checks how `read` turns a JSON value into a `MockConfig`, in object form and in positional array
 * form, and how `to_json` prints the answer record. `read` fills the config passed to it and
 * returns an optional error text, so `nullopt` means success. The helpers start from a small valid
 * value and change one member of a copy, which ties each expected message to a single cause.
 * `failure` runs the reader on the result and hands back the text to compare.
 */
#include <gtest/gtest.h>

#include "mock/mock_records.hpp"

namespace varqo::mock {
namespace {

using nlohmann::json;

// A braced list becomes a JSON object when each element is itself a two-element list that starts
// with a string, otherwise an array. That is why the outer braces give an object while `{"GET"}`
// gives a one-element array.
json minimal() {
  return {{"path", "users"},
          {"methods", {"GET"}},
          {"status", 200},
          {"headers", json::array()},
          {"body", ""}};
}

// The same values by position: path, methods, status, headers, body, then a null in the port slot.
json::array_t minimal_array() { return {"users", {"GET"}, 200, json::array(), "", nullptr}; }

// Success and an empty error text both come back as "", so expecting "" below means the value was
// accepted.
std::string failure(const json& value) {
  MockConfig config;
  auto error = read(value, config);
  return error ? *error : "";
}

// `base` is taken by value, so the caller's JSON stays as it was. An existing key is overwritten
// and a new one is added.
json with(json base, const std::string& key, json value) {
  base[key] = std::move(value);
  return base;
}

json without(json base, const std::string& key) {
  base.erase(key);
  return base;
}

TEST(MockConfigReader, MinimalObjectTakesDefaults) {
  MockConfig config;
  ASSERT_EQ(read(minimal(), config), std::nullopt);
  EXPECT_EQ(config.path, "users");
  EXPECT_EQ(config.methods, std::vector<std::string>{"GET"});
  EXPECT_EQ(config.status, 200);
  // Tests whether a port is present, not whether it is zero. An absent port and port 0 are
  // different results, as the next test shows.
  EXPECT_FALSE(config.port);
  EXPECT_EQ(config.delayMs, 0u);
  EXPECT_TRUE(config.methodConfigs.empty() && config.fields.empty() && config.sampleData.empty());
  EXPECT_EQ(config.rateLimit, 0u);
  EXPECT_TRUE(config.envVars.empty());

  MockConfig from_array;
  ASSERT_EQ(read(json(minimal_array()), from_array), std::nullopt);
  // The six-element array must give the same config as the object, so the null in the port slot
  // reads as no port and the slots after it take their defaults.
  EXPECT_EQ(from_array, config);
}

TEST(MockConfigReader, FullObjectWithNestedRecordsInBothForms) {
  json value = minimal();
  value["port"] = 0;
  // The largest unsigned 64-bit number. It does not fit a signed integer, so it proves the reader
  // keeps the full unsigned range.
  value["delayMs"] = 18446744073709551615ull;
  // Mixes an object record and a positional record in one list, since each element may take either
  // form.
  value["headers"] = {{{"key", "A"}, {"value", "1"}}, {"B", "2"}};
  // The first record has an unknown `extra` member, which is ignored, and its method keeps its
  // lower case.
  value["methodConfigs"] = {{{"method", "post"},
                             {"status", 201},
                             {"headers", json::array()},
                             {"body", "x"},
                             {"extra", 1}},
                            {"PUT", 200, json::array(), "y"}};
  // Three ways to give a field's value: null and a missing third element both read as no value,
  // while "" is a present but empty string. The unknown `maxLength` is ignored.
  value["fields"] = {{{"name", "age"}, {"type", "int"}, {"value", nullptr}, {"maxLength", 3}},
                     {"name", "string", ""},
                     {"n", "bool"}};
  value["sampleData"] = {{{"age", "30"}}};
  value["rateLimit"] = 2;
  value["envVars"] = {{"host", "apihost"}};
  value["Path"] = 5;  // other letter case: not the field
  MockConfig config;
  ASSERT_EQ(read(value, config), std::nullopt);
  EXPECT_EQ(config.port, std::optional<std::uint16_t>(0));
  EXPECT_EQ(config.delayMs, 18446744073709551615ull);
  EXPECT_EQ(config.headers, (std::vector<HeaderPair>{{"A", "1"}, {"B", "2"}}));
  ASSERT_EQ(config.methodConfigs.size(), 2u);
  EXPECT_EQ(config.methodConfigs[0], (MethodConfig{"post", 201, {}, "x"}));
  ASSERT_EQ(config.fields.size(), 3u);
  EXPECT_EQ(config.fields[0].value, std::nullopt);
  EXPECT_EQ(config.fields[1].value, std::optional<std::string>(""));
  EXPECT_EQ(config.fields[2].value, std::nullopt);
  EXPECT_EQ(config.sampleData.at(0).at("age"), "30");
  EXPECT_EQ(config.envVars.at("host"), "apihost");
}

TEST(MockConfigReader, FailureTexts) {
  struct Case {
    json value;
    std::string text;
  };
  // The first row shows that missing fields are named in record order: `methods` comes before
  // `body`, though `body` sorts first. Wrong values behave differently: with both status and body
  // wrong, the body is reported, which fits the sorted key order of nlohmann objects. Numbers fail
  // in two ways: 70000 is an integer outside u16, so the value is invalid, but 200.0 is a floating
  // point number and so has the wrong type even though it is whole.
  const std::vector<Case> cases = {
      {without(without(minimal(), "methods"), "body"), "missing field `methods`"},
      {without(minimal(), "path"), "missing field `path`"},
      {with(without(minimal(), "path"), "Path", "users"), "missing field `path`"},
      {with(minimal(), "delayMs", nullptr), "invalid type: null, expected u64"},
      {with(minimal(), "delayMs", -1), "invalid value: integer `-1`, expected u64"},
      {with(minimal(), "delayMs", 1.5), "invalid type: floating point `1.5`, expected u64"},
      {with(minimal(), "status", "200"), "invalid type: string \"200\", expected u16"},
      {with(minimal(), "status", 200.0), "invalid type: floating point `200.0`, expected u16"},
      {with(minimal(), "status", 70000), "invalid value: integer `70000`, expected u16"},
      {with(minimal(), "status", -1), "invalid value: integer `-1`, expected u16"},
      {with(minimal(), "port", 65536), "invalid value: integer `65536`, expected u16"},
      {with(minimal(), "port", "80"), "invalid type: string \"80\", expected u16"},
      {with(minimal(), "sampleData", {{{"age", 30}}}),
       "invalid type: integer `30`, expected a string"},
      {with(minimal(), "sampleData", {"row"}), "invalid type: string \"row\", expected a map"},
      {with(minimal(), "envVars", json::array()), "invalid type: sequence, expected a map"},
      {with(minimal(), "methods", "GET"), "invalid type: string \"GET\", expected a sequence"},
      {with(minimal(), "fields", nullptr), "invalid type: null, expected a sequence"},
      {with(with(minimal(), "status", "x"), "body", 1),
       "invalid type: integer `1`, expected a string"},
      {with(minimal(), "headers", {{{"key", "a"}}}), "missing field `value`"},
      {with(minimal(), "methodConfigs", {{{"method", "GET"}}}), "missing field `status`"},
      {with(minimal(), "methodConfigs", {{"GET", 200, json::array()}}),
       "invalid length 3, expected struct MethodConfig with 4 elements"},
      {with(minimal(), "methodConfigs", {{"GET", 200, json::array(), "", 1}}),
       "invalid length 5, expected fewer elements in array"},
      {with(minimal(), "fields", {{"a"}}),
       "invalid length 1, expected struct FieldDef with 3 elements"},
      {with(minimal(), "fields", {{"a", "int", "1", 2}}),
       "invalid length 4, expected fewer elements in array"},
      {with(minimal(), "fields", {{{"type", "int"}}}), "missing field `name`"},
      {with(minimal(), "fields", {{{"name", "a"}, {"type", "int"}, {"value", 5}}}),
       "invalid type: integer `5`, expected a string"},
      {with(minimal(), "fields", {true}), "invalid type: boolean `true`, expected struct FieldDef"},
      {"users", "invalid type: string \"users\", expected struct MockConfig"},
      {5, "invalid type: integer `5`, expected struct MockConfig"},
      {false, "invalid type: boolean `false`, expected struct MockConfig"},
      {nullptr, "invalid type: null, expected struct MockConfig"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure(c.value), c.text) << c.value.dump();
}

TEST(MockConfigReader, ArrayLengths) {
  // Five elements are too few although the port may be null: the array form needs its slot filled,
  // so six is the shortest length accepted here.
  auto five = minimal_array();
  five.pop_back();
  EXPECT_EQ(failure(five), "invalid length 5, expected struct MockConfig with 12 elements");

  json::array_t twelve = minimal_array();
  // Fills slots 6 to 11 after the six of the minimal array: delay, method configs, fields, sample
  // data, rate limit and environment variables, twelve in total.
  for (json extra : {json(0), json::array(), json::array(), json::array(), json(0), json::object()})
    twelve.push_back(extra);
  EXPECT_EQ(failure(twelve), "");
  auto thirteen = twelve;
  thirteen.push_back(1);
  EXPECT_EQ(failure(thirteen), "invalid length 13, expected fewer elements in array");
  // Element failures come before the length check.
  thirteen[6] = "slow";
  // Slot 6 is the delay, so the text is refused as a u64 before the reader notices the thirteenth
  // element.
  EXPECT_EQ(failure(thirteen), "invalid type: string \"slow\", expected u64");

  auto port_missing_from_object = minimal_array();
  // Slot 5 is the port, null in the minimal array.
  port_missing_from_object[5] = 8080;
  MockConfig config;
  ASSERT_EQ(read(json(port_missing_from_object), config), std::nullopt);
  EXPECT_EQ(config.port, std::optional<std::uint16_t>(8080));
}

TEST(MockServerOutputWriter, UrlThenIdCompact) {
  // The quote inside the URL is escaped, the space is left alone, and there is no whitespace
  // between members.
  EXPECT_EQ(to_json(MockServerOutput{"http://127.0.0.1:1/a b\"", "mock_1"}),
            R"({"url":"http://127.0.0.1:1/a b\"","id":"mock_1"})");
}

}  // namespace
}  // namespace varqo::mock
