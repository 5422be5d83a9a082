/*
 * Checks which command names are taken on and how wrong arguments are refused. Names go straight
 * to dispatch_command or is_command, while argument cases run through call_and_wait, which hands
 * back the finished Reply. A refusal is a Reply whose ok is false and whose json is the message as
 * a JSON string, so the exact wording is part of what is tested.
 */
#include <gtest/gtest.h>

#include "app/commands.hpp"
#include "support/commands.hpp"

namespace varqo {
namespace {

using nlohmann::json;
using testing::call_and_wait;

TEST(DispatchCommand, RefusesNamesOutsideTheCommandSet) {
  // Matching is exact: a plural, another letter case, the empty name and a plugin-style name all
  // miss make_request.
  for (const char* name :
       {"make_requests", "Make_Request", "MAKE_REQUEST", "", "plugin:window|close"}) {
    bool replied = false;
    CommandCall call{name, json::object(), [&](Reply) { replied = true; }};
    // A false return goes with an untouched callback, so whoever sees false knows that no answer
    // has been given yet.
    EXPECT_FALSE(dispatch_command(std::move(call), make_app_state({}))) << name;
    EXPECT_FALSE(replied);
  }
  EXPECT_EQ(not_found_text("foo"), "Command foo not found");
  EXPECT_EQ(not_allowed_text("make_request"), "Command make_request not allowed by ACL");
}

TEST(DispatchCommand, AcceptsExactlyTheCommandNames) {
  for (const char* name :
       {"make_request", "start_mock_server", "stop_mock_server", "stop_all_mock_servers",
        "login_with_github", "login_with_google", "start_oauth_server", "wait_oauth_callback",
        "start_oauth_webview", "cancel_oauth_webview"}) {
    EXPECT_TRUE(is_command(name)) << name;
  }
}

struct ArgCase {
  std::string command;
  json args;
  // The whole message, compared character by character.
  std::string refusal;
};

TEST(DispatchCommand, ArgumentRefusals) {
  // A u16 holds 0 to 65535, so 70000 and -1 are refused by value, while 80.0 is refused by type
  // although the number would fit. A null counts as a wrong type; an absent key has a text of its
  // own.
  const std::vector<ArgCase> cases = {
      {"wait_oauth_callback",
       {{"port", 70000}},
       "invalid args `port` for command `wait_oauth_callback`: invalid value: integer `70000`, "
       "expected u16"},
      {"wait_oauth_callback",
       {{"port", -1}},
       "invalid args `port` for command `wait_oauth_callback`: invalid value: integer `-1`, "
       "expected u16"},
      {"wait_oauth_callback",
       {{"port", 80.0}},
       "invalid args `port` for command `wait_oauth_callback`: invalid type: floating point "
       "`80.0`, expected u16"},
      {"wait_oauth_callback",
       {{"port", nullptr}},
       "invalid args `port` for command `wait_oauth_callback`: invalid type: null, expected u16"},
      {"wait_oauth_callback", json::object(),
       "invalid args `port` for command `wait_oauth_callback`: command wait_oauth_callback missing "
       "required key port"},
      {"stop_mock_server",
       {{"id", 5}},
       "invalid args `id` for command `stop_mock_server`: invalid type: integer `5`, expected a "
       "string"},
      {"stop_mock_server",
       {{"id", json::array()}},
       "invalid args `id` for command `stop_mock_server`: invalid type: sequence, expected a "
       "string"},
      {"start_oauth_webview",
       {{"url", true}},
       "invalid args `url` for command `start_oauth_webview`: invalid type: boolean `true`, "
       "expected a string"},
      // clientId is decoded first; clientSecret is not looked at once it fails.
      {"login_with_github",
       {{"clientId", 1}},
       "invalid args `clientId` for command `login_with_github`: invalid type: integer `1`, "
       "expected a string"},
      {"login_with_google",
       {{"clientId", "x"}, {"clientSecret", json::object()}},
       "invalid args `clientSecret` for command `login_with_google`: invalid type: map, expected "
       "a string"},
  };
  for (const auto& c : cases) {
    const Reply reply = call_and_wait(c.command, c.args);
    EXPECT_FALSE(reply.ok) << c.command;
    // Both sides are compared as JSON values, so the way the reply escapes its text does not
    // matter.
    EXPECT_EQ(json::parse(reply.json), json(c.refusal)) << c.command;
  }
}

TEST(DispatchCommand, BytesPayloadIsRefusedWithItsOwnText) {
  // The nullopt takes the place of the argument object and makes this a bytes call. With no object
  // to search, the text differs from the missing-key one.
  const Reply reply = call_and_wait("stop_mock_server", std::nullopt);
  EXPECT_EQ(json::parse(reply.json),
            "invalid args `id` for command `stop_mock_server`: command stop_mock_server expected a "
            "value for key id but the IPC call used a bytes payload");
}

}  // namespace
}  // namespace varqo
