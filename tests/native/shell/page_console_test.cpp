/*
 * Checks how console messages from the page become lines of the program's own output. Two helpers
 * build the JSON message and pass it on with the app's origin, so each test only states what
 * differs. A message gives either one finished line, ending in a newline, or nothing when its
 * source or form is wrong.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/page_console.hpp"

namespace varqo::shell {
namespace {

using nlohmann::json;

std::string message(const std::string& level, const std::string& text,
                    const std::string& origin = "varqo://app") {
  return json{{"origin", origin}, {"level", level}, {"text", text}}.dump();
}

// The default view is a page of the app; a test passes another address to play an outside page.
std::optional<std::string> line(const std::string& m, const std::string& view = "varqo://app/x") {
  return page_console_line(m, view, "varqo://app");
}

TEST(PageConsole, LinesOfTheAppsOwnPages) {
  // The UTF-8 bytes of U+FFFD, the replacement character.
  const std::string replacement = "\xEF\xBF\xBD";
  // Newlines and tabs pass through, and an unlisted level such as "trace" is written as "log". In
  // the control character row, ESC, DEL and NUL each become one replacement, and so does the
  // two-byte C2 9B, which makes four. The NUL is added as a separate string because a literal
  // would end at it.
  const std::pair<std::string, std::string> cases[] = {
      {message("error", "[varqo] close handler: {\"kind\":\"server\"}"),
       "page console.error: [varqo] close handler: {\"kind\":\"server\"}\n"},
      {message("warn", "two\nlines\tand a tab"), "page console.warn: two\nlines\tand a tab\n"},
      {message("trace", "x"), "page console.log: x\n"},
      // Nothing that could steer a terminal: ESC, NUL, DEL, CSI as a C1 control.
      {message("log", "a\x1b[31mb\x7f" + std::string(1, '\0') +
                          "\xC2\x9B"
                          "1m"),
       "page console.log: a" + replacement + "[31mb" + replacement + replacement + replacement +
           "1m\n"},
      {message("log", "caf\xC3\xA9"), "page console.log: caf\xC3\xA9\n"},
  };
  for (const auto& [m, expected] : cases) EXPECT_EQ(line(m), expected) << m;
}

TEST(PageConsole, LongTextsAreCut) {
  // Ten bytes over the limit, so the line keeps max_console_text letters and then says how many
  // bytes were dropped.
  const auto cut = line(message("info", std::string(max_console_text + 10, 'a')));
  ASSERT_TRUE(cut);
  EXPECT_EQ(*cut,
            "page console.info: " + std::string(max_console_text, 'a') + " [10 more bytes]\n");
}

TEST(PageConsole, OtherPagesAndMalformedMessagesWriteNothing) {
  // The view and the sender are checked separately: each of these two calls has just one of them
  // wrong.
  EXPECT_FALSE(line(message("error", "x"), "https://example.com/"));
  EXPECT_FALSE(line(message("error", "x", "https://example.com")));
  // Covers empty input, JSON that is not an object, a missing text, a text of the wrong type and a
  // missing origin. None may throw or write a partial line.
  for (const char* malformed :
       {"", "[]", "\"text\"", R"({"origin":"varqo://app","level":"log"})",
        R"({"origin":"varqo://app","level":"log","text":5})", R"({"level":"log","text":"x"})"})
    EXPECT_FALSE(line(malformed)) << malformed;
}

}  // namespace
}  // namespace varqo::shell
