/*
 * Checks the JSON writer against exact output: number forms, key order, escapes, replacement of
 * invalid UTF-8, and nesting. It also holds the separate length calculation to what the writer
 * really appends.
 */
#include <gtest/gtest.h>

#include "lib/json_write.hpp"

namespace varqo::json {
namespace {

TEST(FormatFloat, ShortestRoundTripInTheRecordsForm) {
  // The rows pin where the form changes: 1e15 and 1e-5 are written out in digits, 1e16 and 1e-6
  // with an exponent. Whole numbers in digits keep a `.0`.
  const std::pair<double, const char*> cases[] = {
      {2.5, "2.5"},
      {100.0, "100.0"},
      {0.0, "0.0"},
      {-1.5, "-1.5"},
      {0.1, "0.1"},
      {1e16, "1e16"},
      {1e15, "1000000000000000.0"},
      {1e-5, "0.00001"},
      {1e-6, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {123.456, "123.456"},
      {1e100, "1e100"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(format_float(value), text) << text;
}

TEST(WriteJson, CompactSortedAndEscaped) {
  const auto value = Value::parse(
      R"({"b": [1, -2, 2.50, 1e2], "a": {"y": null, "x": true}, "s": "q\"\\\n\u0001é/"})");
  EXPECT_EQ(to_text(value),
            R"({"a":{"x":true,"y":null},"b":[1,-2,2.5,100.0],"s":"q\"\\\n\u0001é/"})");
}

TEST(WriteJson, InvalidUtf8BecomesReplacementCharacter) {
  std::string out;
  // The literal is split because a hex escape would swallow the following `b` as another digit.
  // The four bytes are `a`, 0xff, `b` and 0xc3, the last a two-byte lead with nothing after it.
  write_string(out, std::string("a\xff"
                                "b\xc3",
                                4));
  EXPECT_EQ(out,
            "\"a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD\"");
}

TEST(WriteJson, StringLengthIsExact) {
  const std::string cases[] = {"",
                               "plain ascii",
                               "q\"\\\n\t\x01\x1f\x7f",
                               "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
                               std::string("a\0b", 3),
                               "\xff\xc3\xe2\x82 \xed\xa0\x80",
                               std::string(1000, '\x02')};
  for (const auto& text : cases) {
    std::string out = "prefix";
    write_string(out, text);
    // The 6 is the length of "prefix", which the writer must append to. The quotes count too:
    // empty text gives 6 + 2 = 8.
    EXPECT_EQ(out.size(), 6 + string_length(text)) << out;
  }
}

// Values parsed from outside input can be nested far deeper than a thread's
// stack would allow a recursive writer to go.
TEST(WriteJson, DeepNestingIsWrittenWithoutRecursion) {
  constexpr std::size_t depth = 1'000'000;
  std::string text = std::string(depth, '[') + "{\"k\":1}" + std::string(depth, ']');
  const auto value = Value::parse(text);
  EXPECT_EQ(to_text(value), text);
  // Siblings after closed containers, and empty ones, check the commas and brackets that the
  // single chain above cannot.
  const auto objects = Value::parse(R"({"a":{"b":[{},[],{"c":[1,{"d":null}]}]},"e":[]})");
  EXPECT_EQ(to_text(objects), R"({"a":{"b":[{},[],{"c":[1,{"d":null}]}]},"e":[]})");
}

}  // namespace
}  // namespace varqo::json
