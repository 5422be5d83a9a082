#include <gtest/gtest.h>

#include "lib/json_write.hpp"

namespace varqo::json {
namespace {

TEST(FormatFloat, ShortestRoundTripInTheRecordsForm) {
  const std::pair<double, const char*> cases[] = {
      {2.5, "2.5"},       {100.0, "100.0"},     {0.0, "0.0"},         {-1.5, "-1.5"},
      {0.1, "0.1"},       {1e16, "1e16"},       {1e15, "1000000000000000.0"},
      {1e-5, "0.00001"},  {1e-6, "1e-6"},   {1.5e-7, "1.5e-7"},   {123.456, "123.456"},
      {1e100, "1e100"},   {1.7976931348623157e308, "1.7976931348623157e308"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(format_float(value), text) << text;
}

TEST(WriteJson, CompactSortedAndEscaped) {
  const auto value = Value::parse(R"({"b": [1, -2, 2.50, 1e2], "a": {"y": null, "x": true}, "s": "q\"\\\n\u0001é/"})");
  EXPECT_EQ(to_text(value), R"({"a":{"x":true,"y":null},"b":[1,-2,2.5,100.0],"s":"q\"\\\n\u0001é/"})");
}

TEST(WriteJson, InvalidUtf8BecomesReplacementCharacter) {
  std::string out;
  write_string(out, std::string("a\xff" "b\xc3", 4));
  EXPECT_EQ(out, "\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\"");
}

}  // namespace
}  // namespace varqo::json
