/*
 * Checks the readers that fill C++ values from parsed JSON and answer with an error text, or with
 * nothing on success. A small record read through a field table covers objects, arrays and wrong
 * types, and the lists follow the same convention. Messages are compared in full, so rewording one
 * in the reader fails these tests.
 */
#include <gtest/gtest.h>

#include "lib/json_read.hpp"

namespace varqo::json {
namespace {

struct Sample {
  std::string name;
  std::optional<std::string> note;
  std::uint16_t port = 7;
};

ReadResult read_sample(const Value& v, Sample& out) {
  // The order here is also the order of the array form: in `["a",null,9]` the 9 goes to `port`.
  static const Field<Sample> fields[] = {
      {"name", Presence::required, [](const Value& m, Sample& s) { return read(m, s.name); }},
      {"note", Presence::optional, [](const Value& m, Sample& s) { return read(m, s.note); }},
      {"port", Presence::defaulted, [](const Value& m, Sample& s) { return read(m, s.port); }},
  };
  return read_record(v, out, "Sample", fields);
}

TEST(Describe, NamesFoundValues) {
  EXPECT_EQ(describe(Value(nullptr)), "null");
  EXPECT_EQ(describe(Value(true)), "boolean `true`");
  EXPECT_EQ(describe(Value(5)), "integer `5`");
  EXPECT_EQ(describe(Value(-5)), "integer `-5`");
  // The `.0` stays, so a float is told apart from the integer 200.
  EXPECT_EQ(describe(Value(200.0)), "floating point `200.0`");
  EXPECT_EQ(describe(Value("x\"y")), "string \"x\\\"y\"");
  EXPECT_EQ(describe(Value::array()), "sequence");
  EXPECT_EQ(describe(Value::object()), "map");
}

TEST(ReadRecord, ObjectAndArrayForms) {
  struct Case {
    const char* input;
    std::optional<std::string> error;
  };
  // The two forms differ in strictness. An object may omit `note` and carry unknown members; an
  // array needs `null` in the place of `note`, may drop only the defaulted last element, and fails
  // on a fourth. 70000 is an integer but above 65535, hence "invalid value" and not "invalid
  // type".
  const Case cases[] = {
      {R"({"name":"a"})", std::nullopt},
      {R"({"name":"a","note":null,"extra":[1]})", std::nullopt},
      {R"({"note":"n"})", "missing field `name`"},
      {R"({})", "missing field `name`"},
      // members are visited in key order: "name" fails before "port" is looked at
      {R"({"port":"x","name":3})", "invalid type: integer `3`, expected a string"},
      {R"({"name":"a","port":70000})", "invalid value: integer `70000`, expected u16"},
      {R"({"name":"a","note":1})", "invalid type: integer `1`, expected a string"},
      {R"(["a",null])", std::nullopt},
      {R"(["a",null,9])", std::nullopt},
      {R"(["a"])", "invalid length 1, expected struct Sample with 3 elements"},
      {R"([])", "invalid length 0, expected struct Sample with 3 elements"},
      {R"(["a",null,9,1])", "invalid length 4, expected fewer elements in array"},
      {R"("a")", "invalid type: string \"a\", expected struct Sample"},
      {R"(null)", "invalid type: null, expected struct Sample"},
  };
  for (const auto& c : cases) {
    Sample s;
    EXPECT_EQ(read_sample(Value::parse(c.input), s), c.error) << c.input;
  }
}

TEST(ReadRecord, RepeatedKeyKeepsTheLastValue) {
  Sample s;
  ASSERT_EQ(read_sample(Value::parse(R"({"name":"first","name":"last","port":9})"), s), std::nullopt);
  EXPECT_EQ(s.name, "last");
  EXPECT_EQ(s.port, 9);
  EXPECT_FALSE(s.note);
}

TEST(ReadList, RequiresASequence) {
  std::vector<std::string> items;
  EXPECT_EQ(read(Value::parse(R"({"a":1})"), items), "invalid type: map, expected a sequence");
  EXPECT_EQ(read(Value::parse(R"(["a",2])"), items), "invalid type: integer `2`, expected a string");
  EXPECT_EQ(read(Value::parse(R"(["a","b"])"), items), std::nullopt);
  // The vector has been through two failed reads, so a size of 2 shows that no earlier "a" is left
  // in front.
  EXPECT_EQ(items.size(), 2u);
}

}  // namespace
}  // namespace varqo::json
