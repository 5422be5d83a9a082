/*
 * Pins down how mock answers are built from field definitions, sample rows, request bodies and
 * templates, mostly by comparing whole serialized texts. The cases go from single records to
 * complete GET, POST, update and delete answers, then to the direct text builder, the link header,
 * the number readers and the placeholders. Expected records list their keys in sorted order, as
 * nlohmann::json keeps its objects sorted, so one string comparison covers names, types and
 * values. Where a value is random, the tests check a range or a pattern instead.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "lib/json_write.hpp"
#include "mock/mock_data.hpp"

namespace varqo::mock {
namespace {

std::string text(const nlohmann::json& value) { return varqo::json::to_text(value); }

// Without rows this gives age 42 and, as name has no value of its own, the placeholder text
// "string".
const std::vector<FieldDef> age_and_name = {{"age", "int", "42"}, {"name", "string", std::nullopt}};
const std::vector<TextMap> no_rows;
const std::vector<FieldDef> no_fields;

TEST(RecordFromFields, TypesAndDefaults) {
  struct Case {
    FieldDef field;
    std::string member;
  };
  // The member column is JSON text. An int must fit 64 signed bits: 9223372036854775808 is one
  // past the maximum and gives null, while a leading plus is accepted and dropped. Floats tell two
  // cases apart: text that is no number gives null, but inf, NaN and the overflowing 1e400 give 0.
  // Type names are case sensitive, so "Int" is treated as a string.
  const std::vector<Case> cases = {
      {{"v", "int", "42"}, "42"},
      {{"v", "int", "-7"}, "-7"},
      {{"v", "int", "+7"}, "7"},
      {{"v", "int", "4.5"}, "null"},
      {{"v", "int", ""}, "null"},
      {{"v", "int", std::nullopt}, "null"},
      {{"v", "int", "9223372036854775808"}, "null"},
      {{"v", "float", "3"}, "3.0"},
      {{"v", "float", "2.5"}, "2.5"},
      {{"v", "float", "inf"}, "0"},
      {{"v", "float", "NaN"}, "0"},
      {{"v", "float", "1e400"}, "0"},
      {{"v", "float", "abc"}, "null"},
      {{"v", "float", ".5"}, "0.5"},
      {{"v", "float", "1."}, "1.0"},
      {{"v", "float", std::nullopt}, "null"},
      {{"v", "bool", "True"}, "false"},
      {{"v", "bool", "1"}, "true"},
      {{"v", "bool", "true"}, "true"},
      {{"v", "bool", std::nullopt}, "false"},
      {{"v", "string", "x"}, "\"x\""},
      {{"v", "Int", "5"}, "\"5\""},
      {{"v", "", std::nullopt}, "\"string\""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(text(record_from_fields({c.field}, 1)), "{\"id\":1,\"v\":" + c.member + "}")
        << c.field.type << " " << c.field.value.value_or("<none>");
  // A field named id replaces the generated number 9, and of two fields with the same name the
  // later one wins, so b ends as 2.
  EXPECT_EQ(
      text(record_from_fields({{"id", "string", "x"}, {"b", "int", "1"}, {"b", "int", "2"}}, 9)),
      R"({"b":2,"id":"x"})");
}

// Rows hold plain text, so the field definitions decide each member's type. A column without a
// definition, such as zzz, is dropped.
TEST(RecordFromRow, TypedByFirstDefinition) {
  const std::vector<FieldDef> fields = {{"name", "string", std::nullopt},
                                        {"age", "int", std::nullopt}};
  EXPECT_EQ(text(record_from_row(fields, {{"name", "A"}, {"age", "30"}, {"zzz", "1"}}, 2)),
            R"({"age":30,"id":2,"name":"A"})");
  // Text that does not read as the declared int stays a string here, whereas record_from_fields
  // gives null for it.
  EXPECT_EQ(text(record_from_row(fields, {{"name", "A"}, {"age", "x"}}, 1)),
            R"({"age":"x","id":1,"name":"A"})");
  EXPECT_EQ(text(record_from_row(fields, {{"name", "A"}}, 1)), R"({"age":null,"id":1,"name":"A"})");
  // With p defined twice the first type counts: float turns 2 into 2.0, where int would give 2.
  // Records made from fields alone let the last definition win.
  EXPECT_EQ(text(record_from_row({{"p", "float", std::nullopt}, {"p", "int", std::nullopt}},
                                 {{"p", "2"}}, 1)),
            R"({"id":1,"p":2.0})");
  // A defined id that the row lacks is null like any other missing column, and still overrides the
  // 5 passed in.
  EXPECT_EQ(text(record_from_row({{"id", "int", std::nullopt}}, {}, 5)), R"({"id":null})");
  EXPECT_EQ(text(record_from_row({}, {{"a", "1"}}, 5)), R"({"id":5})");
}

TEST(RespondGet, FieldsListAndItems) {
  const Dataset data{age_and_name, no_rows};
  // Fields without rows give a list of three generated records with ids 1 to 3. The body "B" and
  // the status 500 are ignored once there is data to answer with.
  const auto list = respond_get(data, std::nullopt, "B", 500, std::nullopt, std::nullopt);
  EXPECT_EQ(list.status, 200);
  EXPECT_EQ(
      list.body,
      R"([{"age":42,"id":1,"name":"string"},{"age":42,"id":2,"name":"string"},{"age":42,"id":3,"name":"string"}])");
  EXPECT_EQ(list.totalCount, std::optional<std::uint64_t>(3));
  // An item takes its id from the path when that reads as a number, so 0 stays 0, while abc falls
  // back to 1.
  for (auto [id, expected] :
       std::vector<std::pair<std::string, int>>{{"7", 7}, {"abc", 1}, {"0", 0}}) {
    const auto item = respond_get(data, id, "B", 500, std::nullopt, std::nullopt);
    EXPECT_EQ(item.body, R"({"age":42,"id":)" + std::to_string(expected) + R"(,"name":"string"})");
    EXPECT_FALSE(item.totalCount);
  }
}

// Rows are addressed by one-based position, so 2 picks the second row. Position 0, a number past
// the end and unreadable text give the first row, and the record then carries id 1 instead of the
// one asked for.
TEST(RespondGet, RowsItemsFallBackToFirstRow) {
  const std::vector<FieldDef> fields = {{"n", "string", std::nullopt}};
  const std::vector<TextMap> rows = {{{"n", "a"}}, {{"n", "b"}}, {{"n", "c"}}};
  const Dataset data{fields, rows};
  const std::vector<std::pair<std::string, std::string>> cases = {{"2", R"({"id":2,"n":"b"})"},
                                                                  {"0", R"({"id":1,"n":"a"})"},
                                                                  {"1", R"({"id":1,"n":"a"})"},
                                                                  {"9", R"({"id":1,"n":"a"})"},
                                                                  {"x", R"({"id":1,"n":"a"})"}};
  for (const auto& [id, body] : cases)
    EXPECT_EQ(respond_get(data, id, "", 200, std::nullopt, std::nullopt).body, body) << id;
}

TEST(RespondGet, Paging) {
  const std::vector<FieldDef> fields = {{"n", "int", std::nullopt}};
  std::vector<TextMap> rows;
  for (int k = 1; k <= 25; ++k) rows.push_back({{"n", std::to_string(k)}});
  const Dataset data{fields, rows};
  // Returns the n values of one page, and checks on the way that the total stays at 25, the size
  // of the whole set, whichever page is asked for.
  const auto ids = [&](std::optional<std::uint64_t> page, std::optional<std::uint64_t> limit) {
    const auto answer = respond_get(data, std::nullopt, "", 200, page, limit);
    EXPECT_EQ(answer.totalCount, std::optional<std::uint64_t>(25));
    std::vector<int> out;
    for (const auto& record : nlohmann::json::parse(answer.body))
      out.push_back(record["n"].get<int>());
    return out;
  };
  // Page 3 at 10 per page skips 20 rows and leaves 21 to 25; page 4 starts past the end and is
  // empty.
  EXPECT_EQ(ids(3, 10), (std::vector<int>{21, 22, 23, 24, 25}));
  EXPECT_TRUE(ids(4, 10).empty());
  // A limit alone means page 1, and a page alone means 10 per page, so page 2 starts at 11. With
  // neither there is no paging and all 25 rows come back.
  EXPECT_EQ(ids(std::nullopt, 10).size(), 10u);
  EXPECT_EQ(ids(std::nullopt, 10).front(), 1);
  EXPECT_EQ(ids(std::nullopt, std::nullopt).size(), 25u);
  EXPECT_EQ(ids(2, std::nullopt).front(), 11);
  EXPECT_TRUE(ids(UINT64_MAX, UINT64_MAX).empty());  // no wrap-around
  EXPECT_EQ(ids(1, UINT64_MAX).size(), 25u);
}

TEST(RespondGet, WithoutDataUsesConfiguredStatusInRange) {
  const Dataset none{no_fields, no_rows};
  // The configured status is used from 100 to 999; 42 and 1000 lie outside and become 200. The
  // paging arguments have no effect without data, so no total is reported.
  for (auto [configured, sent] : std::vector<std::pair<int, int>>{
           {42, 200}, {1000, 200}, {100, 100}, {999, 999}, {404, 404}}) {
    const auto answer =
        respond_get(none, std::nullopt, "B", static_cast<std::uint16_t>(configured), 1, 1);
    EXPECT_EQ(answer.status, sent);
    EXPECT_EQ(answer.body, "B");
    EXPECT_FALSE(answer.totalCount);
  }
}

TEST(RespondWrites, PostPutDeleteWithAndWithoutData) {
  const Dataset data{age_and_name, no_rows};
  const Dataset none{no_fields, no_rows};

  // Posted members are laid over the generated record: name is replaced, extra is added and age
  // keeps its default. The id is drawn at random from 1 to 10000, hence the bounds below.
  const auto post = respond_post(data, R"({"name":"Zed","extra":true})", "B");
  EXPECT_EQ(post.status, 201);
  const auto record = nlohmann::json::parse(post.body);
  EXPECT_GE(record["id"].get<int>(), 1);
  EXPECT_LE(record["id"].get<int>(), 10000);
  EXPECT_EQ(record["name"], "Zed");
  EXPECT_EQ(record["extra"], true);
  EXPECT_EQ(record["age"], 42);
  EXPECT_EQ(nlohmann::json::parse(respond_post(data, R"({"id":5})", "B").body)["id"], 5);
  // Bodies that are not a JSON object are ignored, which leaves the three generated members id,
  // age and name.
  for (const char* body : {"", "not json", "[1]", "3"})
    EXPECT_EQ(nlohmann::json::parse(respond_post(data, body, "B").body).size(), 3u) << body;

  // Without data a write echoes the request body and falls back to the configured one when the
  // request is empty.
  EXPECT_EQ(respond_post(none, "echo", "B").body, "echo");
  EXPECT_EQ(respond_post(none, "", "B").body, "B");
  EXPECT_EQ(respond_post(none, "", "B").status, 201);
  EXPECT_EQ(respond_update(none, "1", "echo", "B").body, "echo");
  EXPECT_EQ(respond_update(none, "1", "", "B").status, 200);
  EXPECT_EQ(respond_update(none, "1", "", "B").body, "B");
  EXPECT_EQ(respond_delete(none, "1", "B").body, "B");

  // The outer id is the text from the path, or "unknown" when there is none. The record inside an
  // update carries a number instead, which is 1 in that case.
  EXPECT_EQ(respond_delete(data, "12", "B").body, R"({"deleted":true,"id":"12"})");
  EXPECT_EQ(respond_delete(data, std::nullopt, "B").body, R"({"deleted":true,"id":"unknown"})");
  EXPECT_EQ(respond_update(data, std::nullopt, "", "B").body,
            R"({"data":{"age":42,"id":1,"name":"string"},"id":"unknown","updated":true})");
  // The posted 1.0 keeps its decimal point although age is declared int: the merge takes values as
  // they come.
  EXPECT_EQ(respond_update(data, "4", R"({"age":1.0})", "B").body,
            R"({"data":{"age":1.0,"id":4,"name":"string"},"id":"4","updated":true})");

  const std::vector<TextMap> rows = {{{"name", "first"}}, {{"name", "second"}}};
  const Dataset with_rows{age_and_name, rows};
  // An update starts from the first row even though id 2 is the position of the second, while the
  // record still carries 2. That row has no age, so the member is null and not the field's default
  // 42.
  EXPECT_EQ(respond_update(with_rows, "2", "", "B").body,
            R"({"data":{"age":null,"id":2,"name":"first"},"id":"2","updated":true})");
}

// RecordText writes a posted record straight out as text and must match, byte for byte, what
// posted_record gets through the general merge. For bodies it does not handle itself, posted
// returns an empty optional.
TEST(RecordText, PostedAsTheGeneralMergeWritesIt) {
  const std::vector<FieldDef> with_id = {{"id", "string", "x"}, {"b", "int", "1"}};
  const std::vector<FieldDef> fixed_id = {{"id", "int", "7"}};
  // These fields gather the awkward cases: a non-finite float, one name with two types, and a name
  // that needs escaping in JSON.
  const std::vector<FieldDef> typed = {{"f", "float", "2.5"}, {"g", "float", "inf"},
                                       {"t", "bool", "1"},    {"n", "int", std::nullopt},
                                       {"n", "float", "3"},   {"é\"\x01", "string", "ü"}};
  const std::vector<TextMap> rows = {{{"age", "x"}, {"name", "first"}}, {{"age", "2"}}};
  const std::vector<Dataset> datasets = {{age_and_name, no_rows}, {with_id, no_rows},
                                         {fixed_id, no_rows},     {typed, no_rows},
                                         {age_and_name, rows},    {no_fields, rows}};
  // Bodies written straight out, then bodies only the general merge reads.
  const std::vector<std::string> quick = {
      R"({"name":"Zed","extra":true})",
      R"({"id":5})",
      "{}",
      " \t{ \"a\" : null ,\n\"b\":-12 }\r\n",
      R"({"age":0,"zz":false,"":"empty key"})",
      "{\"é\":\"ü€😀\x7f\"}",
      R"({"b":1,"b":"two","a":3,"b":4})",
      R"({"aa":1,"a":2,"id":"s"})",
      R"({"n":9999999999999999999,"m":-999999999999999999})",
      "",
      "not json",
      "[1]",
      "3",
      R"("x")",
      "null",
      "\t[ {\"a\":1} ]",
  };
  // Declined here are decimal and exponent forms, minus zero, leading zeros, integers such as
  // 10000000000000000000 with its twenty digits, nested values, escapes, a byte order mark, and
  // malformed JSON or UTF-8.
  const std::vector<std::string> general = {
      R"({"a":1.0})",
      R"({"a":1e3})",
      R"({"a":-0})",
      R"({"a":01})",
      R"({"a":10000000000000000000})",
      R"({"a":-9223372036854775808})",
      R"({"a":{"b":1}})",
      R"({"a":[1]})",
      R"({"a\n":1})",
      R"({"a":"x\"y"})",
      R"({"a":1,})",
      R"({"a":1} x)",
      "\xEF\xBB\xBF{\"a\":1}",
      R"({"a":tru})",
      R"({"a":1)",
      "{\"a\":\"\x01\"}",
      "{\"a\":\"\xff\"}",
      "{\"a\":\"\xed\xa0\x80\"}",
  };
  for (const auto& data : datasets) {
    // One builder serves all ids and bodies of a dataset, so anything a call left behind in it
    // would show in a later result.
    const RecordText record(data);
    for (const std::uint64_t id : {1u, 42u, 10000u}) {
      for (const auto* bodies : {&quick, &general}) {
        for (const auto& body : *bodies) {
          const auto made = record.posted(id, body);
          // Checks which path was taken. Without this, a builder that declined everything would
          // pass the next comparison, as both sides would be empty.
          EXPECT_EQ(made.has_value(), bodies == &quick) << body;
          EXPECT_EQ(made.value_or(""), made ? posted_record(data, id, body) : "")
              << body << " with " << data.fields.size() << " fields, id " << id;
        }
      }
    }
  }
}

TEST(PaginationLinkHeader, Relations) {
  const std::string b = "http://127.0.0.1:1/u";
  const auto link = [&](int page, const char* rel) {
    return "<" + b + "?page=" + std::to_string(page) + "&limit=10>; rel=\"" + rel + "\"";
  };
  // 25 entries at 10 per page make 3 pages, so page 2 has a neighbour on both sides.
  EXPECT_EQ(pagination_link_header(b, 25, 2, 10), link(1, "first") + ", " + link(1, "prev") + ", " +
                                                      link(3, "next") + ", " + link(3, "last"));
  // An empty list has no pages, so last points to page 0 and both prev and next are left out.
  EXPECT_EQ(pagination_link_header(b, 0, 1, 10), link(1, "first") + ", " + link(0, "last"));
  // Page 5 lies past the end: prev is still the page before it, 4, although last is 3.
  EXPECT_EQ(pagination_link_header(b, 25, 5, 10),
            link(1, "first") + ", " + link(4, "prev") + ", " + link(3, "last"));
  EXPECT_EQ(pagination_link_header(b, 3, 1, 10), link(1, "first") + ", " + link(1, "last"));
}

// The readers take the whole text or nothing: blanks, a bare sign, a second sign and overflow give
// an empty result.
TEST(NumberReaders, Syntax) {
  EXPECT_EQ(parse_unsigned("+12"), 12u);
  EXPECT_EQ(parse_unsigned("18446744073709551615"), UINT64_MAX);
  for (const char* bad : {"", "+", "-1", " 1", "1 ", "18446744073709551616", "0x1", "++1"})
    EXPECT_FALSE(parse_unsigned(bad)) << bad;
  EXPECT_EQ(parse_signed("-9223372036854775808"), INT64_MIN);
  for (const char* bad : {"", "-", "+-1", "9223372036854775808", "1.0"})
    EXPECT_FALSE(parse_signed(bad)) << bad;
  EXPECT_TRUE(std::isinf(*parse_floating("-Infinity")));
  EXPECT_TRUE(std::isnan(*parse_floating("nAn")));
  EXPECT_EQ(parse_floating("1E3"), 1000.0);
  // A value too small for a double reads as 0 and does not count as a failure.
  EXPECT_EQ(parse_floating("1e-400"), 0.0);
  for (const char* bad : {"", ".", "e5", "1e", "0x10", "nan(1)", "1,5", " 1"})
    EXPECT_FALSE(parse_floating(bad)) << bad;
}

// Form of a version 4 UUID: the third group starts with 4 and the fourth with 8, 9, a or b.
const std::regex uuid_form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

TEST(ExpandTemplates, RepeatedTokensShareOneValue) {
  const auto out = expand_templates("{{$uuid}} {{$uuid}} {{$randomWord}}|{{$randomWord}}");
  std::smatch match;
  // A UUID has 36 characters, so with a blank after each the second starts at 37 and the words at
  // 74.
  const std::string first = out.substr(0, 36);
  EXPECT_TRUE(std::regex_match(first, uuid_form)) << out;
  EXPECT_EQ(out.substr(37, 36), first);
  const auto words = out.substr(74);
  const auto bar = words.find('|');
  EXPECT_EQ(words.substr(0, bar), words.substr(bar + 1));
}

TEST(ExpandTemplates, FakeValueForms) {
  const std::regex timestamp("\\d{4,}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z");
  EXPECT_TRUE(std::regex_match(expand_templates("{{$timestamp}}"), timestamp));
  const auto n = std::stoi(expand_templates("{{$randomInt}}"));
  EXPECT_TRUE(n >= 0 && n <= 9999);
  const auto flag = expand_templates("{{$randomBoolean}}");
  EXPECT_TRUE(flag == "true" || flag == "false");
  EXPECT_TRUE(
      std::regex_match(expand_templates("{{$randomName}}"), std::regex("[A-Z][a-z]+ [A-Z][a-z]+")));
  EXPECT_TRUE(
      std::regex_match(expand_templates("{{$randomEmail}}"),
                       std::regex("[a-z]+@(gmail\\.com|outlook\\.com|example\\.com|test\\.io)")));
  // Left as written: other letter case, blanks inside, unknown tokens.
  for (const char* kept : {"{{$UUID}}", "{{ $uuid }}", "{{$nothing}}", "{{env.x}}", "{{$uuid}"})
    EXPECT_EQ(expand_templates(kept), kept);
}

TEST(ExpandTemplates, RandomNumberRule) {
  struct Case {
    std::string arguments;
    std::int64_t lo, hi;
  };
  // Bounds that cannot be read become 0 for the low end and 100 for the high end, and blanks
  // around a number are ignored. In 1,2,3 the low end is 1 and the rest is unreadable, hence 100.
  // A high end below the low one gives the low one, so 10,5 yields 10.
  const std::vector<Case> ranges = {
      {"1,6", 1, 6},
      {"10,5", 10, 10},
      {",", 0, 100},
      {" -3 , 3 ", -3, 3},
      {"1,2,3", 1, 100},
      {"x,y", 0, 100},
      {"-9223372036854775808,9223372036854775807", INT64_MIN, INT64_MAX}};
  for (const auto& c : ranges)
    for (int k = 0; k < 50; ++k) {
      const auto v = std::stoll(expand_templates("{{$randomNumber(" + c.arguments + ")}}"));
      EXPECT_TRUE(v >= c.lo && v <= c.hi) << c.arguments << " -> " << v;
    }
  // Without a comma or a closing parenthesis no number is drawn: one pair of braces goes and the
  // text inside stays.
  EXPECT_EQ(expand_templates("{{$randomNumber(5)}}"), "$randomNumber(5)");
  EXPECT_EQ(expand_templates("{{$randomNumber(1,5}}"), "$randomNumber(1,5");
  EXPECT_EQ(expand_templates("{{{{$randomNumber(x}}"), "{{$randomNumber(x");
  EXPECT_EQ(expand_templates("a{{$randomNumber(1,1)}}b{{$randomNumber(2,2)}}c"), "a1b2c");

  // Unlike $uuid, each $randomNumber draws afresh. Two draws from 1 to 6 agree one time in six, so
  // a single pair proves nothing, but forty equal pairs in a row are practically impossible.
  std::set<std::string> pairs;
  for (int k = 0; k < 40; ++k)
    pairs.insert(expand_templates("{{$randomNumber(1,6)}}-{{$randomNumber(1,6)}}"));
  bool differ = false;
  for (const auto& pair : pairs) differ |= pair[0] != pair[2];
  EXPECT_TRUE(differ) << "two occurrences never drew different numbers";
}

TEST(ExpandTemplates, UniformDraws) {
  // The fixed seed makes the counts repeat from run to run. Each of the six values should come up
  // 10000 times, with a standard deviation of about 91, so 500 leaves ample room.
  Xoshiro256pp g({1, 2, 3, 4});
  std::array<int, 6> counts{};
  for (int k = 0; k < 60000; ++k) ++counts[g.between(1, 6) - 1];
  for (int c : counts) EXPECT_NEAR(c, 10000, 500);
}

// Keys must match exactly: blanks inside the braces or an unknown key leave the text as written.
TEST(ApplyEnvVars, ReplacesKnownKeysOnly) {
  EXPECT_EQ(apply_env_vars("{{env.host}}/{{env.host}} {{env.port}} {{ env.host }}",
                           {{"host", "apihost"}}),
            "apihost/apihost {{env.port}} {{ env.host }}");
  // Values go in raw, so quotes are not escaped even if the target is JSON.
  EXPECT_EQ(apply_env_vars("{{env.q}}", {{"q", "\"x\""}}), "\"x\"");
}

}  // namespace
}  // namespace varqo::mock
