/*
 * Checks the conversions between JSON text and the request records, down to the exact wording of
 * failures. The reader tests parse a literal and pass the value to read, which fills a
 * RequestInput and returns nothing on success or an error text on failure. The writer test goes
 * the other way and compares the output of to_json byte for byte. The last test covers utf8_lossy,
 * which turns arbitrary bytes into valid UTF-8. The tests share no state.
 */
#include <gtest/gtest.h>

#include "lib/json_write.hpp"
#include "request/request_records.hpp"

namespace varqo::request {
namespace {

using nlohmann::json;

// Success gives a marker instead of an empty string, so an input that is wrongly accepted shows up
// as a clear mismatch. The decoded record is dropped.
std::string decode_error(const json& v) {
  RequestInput input;
  auto error = read(v, input);
  return error.value_or("<decoded>");
}

TEST(RequestInputReader, ObjectForm) {
  RequestInput input;
  // A key given twice in the text keeps its last value; unknown keys are ignored.
  const auto v = json::parse(R"({"url":"a","url":"h/x","method":"GET","extra":[1],
    "headers":[{"key":"K","value":"V"},["k2","v2"]],
    "body":"{}","bodyType":null,"authType":"Bearer","authValue":"t"})");
  // One header is an object and the other a two-element array, and both forms may stand in the
  // same list. The null bodyType becomes an empty optional.
  ASSERT_EQ(read(v, input), std::nullopt);
  EXPECT_EQ(
      input,
      (RequestInput{"h/x", "GET", {{"K", "V"}, {"k2", "v2"}}, "{}", std::nullopt, "Bearer", "t"}));
}

// Values are taken by position, in the order of the record's fields. Unused trailing ones must
// still be given as null, since an array of six is refused.
TEST(RequestInputReader, ArrayForm) {
  RequestInput input;
  ASSERT_EQ(read(json::parse(R"(["u","GET",[],null,null,null,null])"), input), std::nullopt);
  EXPECT_EQ(input, (RequestInput{"u", "GET", {}, {}, {}, {}, {}}));
}

TEST(RequestInputReader, FailureTexts) {
  // Missing fields are reported only after the present members have been read, so
  // `{"authValue":1}` fails on its type and not on the absent url. The parsed object keeps its
  // keys sorted, so "method" is read before "url" whatever the text's order. Null is refused for
  // url, although the optional fields accept it.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"url":"u","method":"GET"})", "missing field `headers`"},
      {R"({})", "missing field `url`"},
      {R"({"method":"GET","headers":[]})", "missing field `url`"},
      {R"({"url":"u","headers":[]})", "missing field `method`"},
      // Members are read in key order, and the first failure wins over a
      // missing field.
      {R"({"url":5,"method":true,"headers":[]})",
       "invalid type: boolean `true`, expected a string"},
      {R"({"authValue":1})", "invalid type: integer `1`, expected a string"},
      {R"({"url":"u","method":"GET","headers":[],"body":200.0})",
       "invalid type: floating point `200.0`, expected a string"},
      {R"({"url":null,"method":"GET","headers":[]})", "invalid type: null, expected a string"},
      {R"({"url":"u","method":"GET","headers":[],"authType":[]})",
       "invalid type: sequence, expected a string"},
      {R"({"url":"u","method":"GET","headers":{}})", "invalid type: map, expected a sequence"},
      {R"({"url":"u","method":"GET","headers":"x"})",
       "invalid type: string \"x\", expected a sequence"},
      {R"({"url":"u","method":"GET","headers":[5]})",
       "invalid type: integer `5`, expected struct HeaderPair"},
      {R"({"url":"u","method":"GET","headers":[["k"]]})",
       "invalid length 1, expected struct HeaderPair with 2 elements"},
      {R"({"url":"u","method":"GET","headers":[{"key":"a"}]})", "missing field `value`"},
      {R"({"url":"u","method":"GET","headers":[{"key":"a","value":false}]})",
       "invalid type: boolean `false`, expected a string"},
      {R"(["u","GET",[],null,null,null])",
       "invalid length 6, expected struct RequestInput with 7 elements"},
      {R"([])", "invalid length 0, expected struct RequestInput with 7 elements"},
      {R"(["u","GET",[],null,null,null,null,null])",
       "invalid length 8, expected fewer elements in array"},
      {R"([5,"GET",[],null,null,null,null])", "invalid type: integer `5`, expected a string"},
      {R"("x")", "invalid type: string \"x\", expected struct RequestInput"},
      {R"(-3)", "invalid type: integer `-3`, expected struct RequestInput"},
      {R"(null)", "invalid type: null, expected struct RequestInput"},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(decode_error(json::parse(text)), expected) << text;
}

TEST(ResponseOutputWriter, CompactInDeclaredOrder) {
  // The duration is 2^64 - 1, which a signed integer or a double on the way out could not hold
  // exactly.
  const ResponseOutput out{404,
                           "Not Found",
                           {{"set-cookie", "a=1"}, {"x", "\"q\""}},
                           "line\n\xC3\xA9",
                           18446744073709551615ull};
  // Sorted keys would put "body" first, so this order shows that the record's own is used. Quotes
  // and the newline are escaped, while the two bytes of the accented letter pass through
  // unchanged.
  EXPECT_EQ(
      to_json(out),
      R"({"status":404,"statusText":"Not Found","headers":[{"key":"set-cookie","value":"a=1"},)"
      R"({"key":"x","value":"\"q\""}],"body":"line\n)"
      "\xC3\xA9"
      R"(","durationMs":18446744073709551615})");
}

TEST(Utf8Lossy, EachMaximalInvalidSubsequenceBecomesOneReplacement) {
  const std::string r = "\xEF\xBF\xBD";
  // A replacement covers the longest run that could still begin a valid character. E2 82 is such a
  // start and gives one; after ED only 80 to 9F may follow, so ED A0 80 gives three. "a\xFF" and
  // "b" are separate literals because the hex escape would otherwise take in the b.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "plain"},
      {"a\xFF"
       "b",
       "a" + r + "b"},
      {"\xE2\x82\xAC", "\xE2\x82\xAC"},  // euro sign stays
      {"\xE2\x82"
       "x",
       r + "x"},                                 // truncated sequence: one replacement
      {"\xF0\x9F\x98", r},                       // truncated at the end
      {"\xED\xA0\x80", r + r + r},               // surrogate: the lead does not start one
      {"\xC0\xAF", r + r},                       // overlong
      {"\xF4\x90\x80\x80", r + r + r + r},       // beyond U+10FFFF
      {"\x80\x80", r + r},                       // stray continuations
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // emoji stays
  };
  for (const auto& [in, expected] : cases) EXPECT_EQ(varqo::json::utf8_lossy(in), expected);
}

}  // namespace
}  // namespace varqo::request
