/*
 * Drives the bridge that carries calls from the page to native code, with a fake window and
 * recording callbacks in place of the real ones. The fixture wraps a call in the JSON message the
 * page would send, passes it to handle_bridge_message and waits for the reply. A call is first
 * checked for size, form, origin and grant; after that it is either handled by the shell itself or
 * passed to dispatch. The tests therefore look at two things: the reply, and whether the window,
 * dispatch or opener was touched.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "shell/app_config.hpp"
#include "shell/assets.hpp"
#include "shell/bridge.hpp"

namespace varqo::shell {
namespace {

using nlohmann::json;

// Stands in for a real window and only records what was asked of it. Tests change uri and name to
// play an outside page or another window, then read the flag and counters.
class FakeWindow : public WindowPort {
 public:
  std::string uri = "varqo://app/";
  std::string name = "main";
  bool listening = false;
  int close_requests = 0;
  int destroys = 0;
  std::string label() const override { return name; }
  std::string current_uri() const override { return uri; }
  void set_close_listener(bool on) override { listening = on; }
  void request_close() override { ++close_requests; }
  void destroy() override { ++destroys; }
};

// Replies may come from runtime threads.
struct Answer {
  // Guards replies, which may be written by one thread while the test waits on another.
  std::mutex mutex;
  std::condition_variable ready;
  std::vector<std::string> replies;
  // The returned function keeps a pointer to this Answer, so the Answer must outlive the last
  // reply sent through it.
  std::function<void(std::string)> sink() {
    return [this](std::string text) {
      std::lock_guard lock(mutex);
      replies.push_back(std::move(text));
      ready.notify_all();
    };
  }
  json wait() {
    std::unique_lock lock(mutex);
    // The condition is tested before sleeping, so a reply that came before wait() was called is
    // not missed. The 20 seconds only bound a test that would otherwise hang.
    EXPECT_TRUE(ready.wait_for(lock, std::chrono::seconds(20), [&] { return !replies.empty(); }));
    // After a timeout there is no first reply to read, so a null value is returned and the
    // caller's comparison fails as well.
    return replies.empty() ? json() : json::parse(replies.front());
  }
};

// Holds the state for one test. The context points at config and its callbacks capture this, so
// both belong to the same fixture object; a test may replace a callback or rename the window
// before it calls.
class Bridge : public testing::Test {
 protected:
  void SetUp() override {
    // If the embedded configuration did not parse, std::get throws here and the test fails before
    // any call is made.
    config = std::get<AppConfig>(parse_app_config(embedded_config()));
    context.config = &config;
    context.app_origin = "varqo://app";
    context.dispatch = [this](CommandCall call) {
      // The name is recorded before it is judged, so dispatched also lists names that were turned
      // down here. An empty list proves that the bridge stopped the call earlier.
      dispatched.push_back(call.name);
      // Returning false means the command is unknown, which the bridge reports as "not found"; no
      // reply may be sent in that case.
      if (call.name != "make_request") return false;
      call.reply(Reply{true, "{\"status\":200}"});
      return true;
    };
    context.open_url = [this](const std::string& url) -> std::optional<std::string> {
      opened.push_back(url);
      // No value means the address was opened; a text would be the reason it was not.
      return std::nullopt;
    };
  }

  static std::string message(const std::string& name, const std::string& args = "{}",
                             const std::string& origin = "varqo://app") {
    // The message is nested text: args is a JSON text inside the call object, and the call is
    // itself dumped to a string inside the outer object. With the defaults, args travels as the
    // string "{}", not as an object, so the bridge has to parse three times.
    const json call = {{"id", 1}, {"name", name}, {"args", args}};
    return json{{"origin", origin}, {"call", call.dump()}}.dump();
  }

  json call(const std::string& text) {
    // Each call gets its own Answer, and waiting before the return keeps it alive until the reply
    // has arrived.
    Answer answer;
    handle_bridge_message(context, window, text, answer.sink());
    return answer.wait();
  }

  static json refused(const std::string& text) { return {{"ok", false}, {"value", text}}; }

  AppConfig config;
  BridgeContext context;
  FakeWindow window;
  std::vector<std::string> dispatched;
  std::vector<std::string> opened;
};

TEST_F(Bridge, CommandsFromTheAppOriginReachTheDispatch) {
  EXPECT_EQ(call(message("make_request", R"({"input":{}})")),
            (json{{"ok", true}, {"value", {{"status", 200}}}}));
  // Names are case-sensitive. The changed spelling passes the origin check and gets as far as
  // dispatch, so the refusal says "not found", not "not allowed".
  EXPECT_EQ(call(message("Make_Request")), refused("Command Make_Request not found"));
  EXPECT_EQ(dispatched, (std::vector<std::string>{"make_request", "Make_Request"}));
}

TEST_F(Bridge, OtherOriginsAreRefusedAndNothingRuns) {
  const struct {
    const char* view_uri;
    const char* sender;
  } cases[] = {
      {"http://127.0.0.1:8080/page", "http://127.0.0.1:8080"},  // an outside page
      {"varqo://app/", "http://127.0.0.1:8080"},                // view mid-navigation
      {"http://127.0.0.1:8080/", "varqo://app"},
      {"varqo://app.evil/", "varqo://app.evil"},
      {"about:blank", "null"},
  };
  for (const auto& c : cases) {
    window.uri = c.view_uri;
    // An app command, a plugin command and an unknown name get the same refusal, so an outside
    // page can't learn which commands exist.
    for (const char* name : {"make_request", "plugin:credentials|read", "unknown_thing"})
      EXPECT_EQ(call(message(name, R"({"name":"varqo-ai-key"})", c.sender)),
                refused(std::string("Command ") + name + " not allowed by ACL"))
          << c.view_uri << " " << name;
  }
  EXPECT_TRUE(dispatched.empty());
}

TEST_F(Bridge, MalformedCallsGetAClearRefusal) {
  EXPECT_EQ(call("not json"), refused("Command bridge received a malformed call"));
  EXPECT_EQ(call(R"({"origin":"varqo://app","call":"{\"id\":1}"})"),
            refused("Command bridge received a malformed call"));
  const std::string not_object =
      "invalid args for command `make_request`: the arguments must be a JSON object of valid "
      "UTF-8 text";
  EXPECT_EQ(call(message("make_request", "[1,2]")), refused(not_object));
  // The escape is plain ASCII while it travels in the outer layers. Only parsing args reveals half
  // a surrogate pair, which has no UTF-8 form; the next check places the same text inside an
  // object.
  EXPECT_EQ(call(message("make_request", "\"\\ud800\"")), refused(not_object));
  EXPECT_EQ(call(message("make_request", "{\"a\":\"\\ud800\"}")), refused(not_object));
  // One byte over the limit, and all spaces: this is not valid JSON either, so getting the size
  // refusal shows that the size is checked before parsing.
  EXPECT_EQ(call(std::string(max_call_bytes + 1, ' ')),
            refused("Command bridge refused a call larger than 64 MiB"));
  EXPECT_TRUE(dispatched.empty());
}

TEST_F(Bridge, ShellCommandsOfWindowMain) {
  // These commands act on the window port directly, which is why dispatched must still be empty at
  // the end.
  EXPECT_EQ(call(message("plugin:event|listen", R"({"event":"close-requested"})"))["ok"], true);
  EXPECT_TRUE(window.listening);
  EXPECT_EQ(call(message("plugin:event|unlisten", R"({"event":"close-requested"})"))["ok"], true);
  EXPECT_FALSE(window.listening);
  EXPECT_EQ(call(message("plugin:window|close"))["ok"], true);
  EXPECT_EQ(window.close_requests, 1);
  EXPECT_EQ(call(message("plugin:window|destroy"))["ok"], true);
  EXPECT_EQ(window.destroys, 1);
  // The default arguments are "{}", so the required key is absent; the refusal names both the key
  // and the command.
  EXPECT_EQ(call(message("plugin:event|listen")),
            refused("invalid args `event` for command `plugin:event|listen`: command "
                    "plugin:event|listen missing required key event"));
  EXPECT_TRUE(dispatched.empty());
}

TEST_F(Bridge, UngrantedPluginCommandsAndOtherWindowsAreRefused) {
  // The command is refused because the configuration doesn't grant it, although the window and
  // origin are right.
  EXPECT_EQ(call(message("plugin:window|set_title", R"({"title":"x"})")),
            refused("Command plugin:window|set_title not allowed by ACL"));
  // A login window is granted nothing, even on a page of the app's origin.
  window.name = "oauth_1";
  // The same command succeeds for the window named "main", so the grant depends on the label as
  // well as the origin.
  EXPECT_EQ(call(message("plugin:window|close")),
            refused("Command plugin:window|close not allowed by ACL"));
  EXPECT_EQ(call(message("make_request", R"({"input":{}})")),
            refused("Command make_request not allowed by ACL"));
  EXPECT_EQ(window.close_requests, 0);
  EXPECT_TRUE(dispatched.empty());
}

TEST_F(Bridge, OpenerOnlyOpensItsSchemes) {
  EXPECT_EQ(call(message("plugin:opener|open_url", R"({"url":"https://reactflow.dev"})"))["ok"],
            true);
  // The scheme is checked before the callback runs: opened must hold just the first address.
  EXPECT_EQ(call(message("plugin:opener|open_url", R"({"url":"file:///etc/passwd"})")),
            refused("Command plugin:opener|open_url not allowed by ACL"));
  EXPECT_EQ(opened, (std::vector<std::string>{"https://reactflow.dev"}));
  // The replaced callback reports a failure, and its text must reach the page unchanged as the
  // refusal.
  context.open_url = [](const std::string&) -> std::optional<std::string> { return "no handler"; };
  EXPECT_EQ(call(message("plugin:opener|open_url", R"({"url":"mailto:a@b.c"})")),
            refused("no handler"));
}

TEST_F(Bridge, CredentialArgumentsNeverEchoTheSecret) {
  // The value is a number where a string is required. The refusal names the argument and the
  // expected type but leaves out 987654, because error texts may end up in logs.
  EXPECT_EQ(call(message("plugin:credentials|write", R"({"name":"k","value":987654})")),
            refused("invalid args `value` for command `plugin:credentials|write`: expected a "
                    "string"));
}

}  // namespace
}  // namespace varqo::shell
