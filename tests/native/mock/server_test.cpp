/*
 * Runs mock servers on real loopback sockets and checks them from outside. The fixture issues
 * commands by name against its own `AppState`, and `start` extracts the URL, id and port from the
 * reply so that `fetch` can send requests to that server. A stop may be answered before the
 * listening socket is gone, so tests that depend on the closing poll for it with a limit. Servers
 * left running are stopped in `TearDown`.
 */
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <regex>
#include <thread>

#include "support/commands.hpp"
#include "support/fetch.hpp"
#include "support/run_task.hpp"

namespace varqo::mock {
namespace {

using nlohmann::json;
using testing::fetch;
using Clock = std::chrono::steady_clock;

struct Started {
  std::string url, id;
  int port = 0;
};

// GoogleTest builds a new fixture object for each test, so servers and ids do not carry over.
// `TearDown` also runs when an `ASSERT` ends a test early.
class MockServers : public ::testing::Test {
 protected:
  AppState state = make_app_state({});

  void TearDown() override { call("stop_all_mock_servers", json::object()); }

  // Passes the current `state` on each call, so a test may replace `state.mocks` before its first
  // command and have the later ones use the new manager.
  Reply call(const std::string& name, json args) {
    return varqo::testing::call_and_wait(name, std::move(args), state);
  }

  Started start(json config) {
    const auto reply = call("start_mock_server", {{"config", std::move(config)}});
    EXPECT_TRUE(reply.ok) << reply.json;
    const auto answer = json::parse(reply.json);
    Started s{answer["url"], answer["id"]};
    std::smatch match;
    // `match` holds iterators into the searched string, so that string must be a named variable
    // that outlives it.
    const std::string url = s.url;
    if (std::regex_search(url, match, std::regex(":(\\d+)"))) s.port = std::stoi(match[1]);
    return s;
  }
};

json config(std::string path, json extra = json::object()) {
  json c = {{"path", std::move(path)},
            {"methods", {"GET", "POST", "PUT", "DELETE"}},
            {"status", 200},
            {"headers", json::array()},
            {"body", "hello"}};
  // Members of `extra` replace those of the same name and add the rest, so `{"status": 204}`
  // changes the status and leaves the other four alone.
  c.update(extra);
  return c;
}

// Leaves out the base path that the server's own URL carries, so each request spells out the path
// it tests.
std::string base(const Started& s) { return "http://127.0.0.1:" + std::to_string(s.port); }

// Reports whether a new socket can take the port. The error code is overwritten at each step, so
// the answer is that of `bind`. Address reuse is set so that connections still winding down do not
// count as busy, while on Linux a socket that is still listening does. The probe socket closes on
// return.
bool port_bindable(int port) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor acceptor(io);
  boost::system::error_code ec;
  acceptor.open(boost::asio::ip::tcp::v4(), ec);
  acceptor.set_option(boost::asio::ip::tcp::acceptor::reuse_address(true), ec);
  acceptor.bind({boost::asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port)},
                ec);
  return !ec;
}

int free_port() {
  boost::asio::io_context io;
  // Port 0 lets the system choose. The acceptor closes on return, which frees the number for the
  // server under test.
  boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address_v4("127.0.0.1"), 0});
  return acceptor.local_endpoint().port();
}

TEST_F(MockServers, UrlCarriesBasePathUnencoded) {
  const int port = free_port();
  // Leading slashes shrink to one and a trailing slash stays, so `//users/` gives `/users/`. A
  // path that is empty or a lone slash adds nothing to the URL. Spaces and non-ASCII letters
  // appear as written, without percent encoding.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"users", "/users"}, {"/users", "/users"}, {"//users/", "/users/"}, {"", ""},
      {"/", ""},           {"a b/ñ", "/a b/ñ"}};
  for (const auto& [path, suffix] : cases) {
    const auto s = start(config(path, {{"port", port}}));
    EXPECT_EQ(s.url, "http://127.0.0.1:" + std::to_string(port) + suffix) << path;
    EXPECT_TRUE(std::regex_match(s.id, std::regex("mock_[1-9][0-9]*")));
    EXPECT_TRUE(call("stop_mock_server", {{"id", s.id}}).ok);
    // The next case starts on the same port, so wait, for about a second at most, until the old
    // listener has let go of it.
    for (int k = 0; k < 100 && !port_bindable(port); ++k)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Null and 0 both ask the system for a port, and the URL must then carry the real number.
  for (json port : {json(nullptr), json(0)}) {
    const auto s = start(config("u", {{"port", port}}));
    EXPECT_GT(s.port, 0);
    EXPECT_EQ(fetch("GET", base(s) + "/u").body, "hello");
  }
}

TEST_F(MockServers, BusyPortFailsAndLeavesTheRunningServer) {
  const auto first = start(config("a"));
  const auto reply = call("start_mock_server", {{"config", config("b", {{"port", first.port}})}});
  EXPECT_FALSE(reply.ok);
  const auto error = json::parse(reply.json);
  EXPECT_EQ(error["kind"], "server");
  EXPECT_TRUE(error["message"].get<std::string>().starts_with("No se pudo iniciar el servidor: "))
      << error;
  EXPECT_EQ(fetch("GET", base(first) + "/a").status, 200);
  // The failed start must leave nothing registered, so the count is still one and the first server
  // still answers.
  EXPECT_EQ(varqo::testing::run(state.mocks->count()), 1u);
}

TEST_F(MockServers, StopFailuresAndStopAll) {
  const auto a = start(config("a"));
  const auto b = start(config("b"));
  EXPECT_EQ(call("stop_mock_server", {{"id", a.id}}).json, "null");
  // An id that was already stopped, a well-formed one and an empty one get the same `not_found`
  // answer.
  for (const auto& id : {a.id, std::string("mock_1"), std::string("")}) {
    const auto again = call("stop_mock_server", {{"id", id}});
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.json, R"({"kind":"not_found","message":"Servidor no encontrado"})");
  }
  const auto all = call("stop_all_mock_servers", {{"extra", 1}});
  EXPECT_TRUE(all.ok);
  EXPECT_EQ(all.json, "null");
  EXPECT_FALSE(call("stop_mock_server", {{"id", b.id}}).ok);
  // Stopping everything when nothing runs is still a success.
  EXPECT_EQ(call("stop_all_mock_servers", json::object()).json, "null");
  // Both listening sockets are closed.
  for (const auto& s : {a, b}) {
    bool closed = false;
    for (int k = 0; k < 100 && !closed; ++k) {
      // An HTTP answer of whatever status leaves `error` empty and counts as open, so asking
      // server b for `/a` works as a probe too.
      closed = !fetch("GET", base(s) + "/a", {}, {}, 500).error.empty();
      if (!closed) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(closed);
  }
}

TEST_F(MockServers, SameIdReplacesAndStopsTheOlderServer) {
  state.mocks = std::make_shared<MockManager>(
      [] { return std::chrono::system_clock::time_point{} - std::chrono::hours(1); });
  const auto older = start(config("a"));
  const auto newer = start(config("b"));
  EXPECT_EQ(older.id, "mock_0");
  EXPECT_EQ(newer.id, "mock_0");
  bool older_closed = false;
  for (int k = 0; k < 100 && !older_closed; ++k) {
    older_closed = !fetch("GET", base(older) + "/a", {}, {}, 500).error.empty();
    if (!older_closed) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(older_closed);
  EXPECT_EQ(fetch("GET", base(newer) + "/b").status, 200);
  // The shared id now belongs to the newer server, so stopping it must succeed.
  EXPECT_TRUE(call("stop_mock_server", {{"id", "mock_0"}}).ok);
}

TEST_F(MockServers, StopDuringDelayClosesListenerButAnswers) {
  const auto s = start(config("slow", {{"delayMs", 800}}));
  std::future<testing::Fetched> pending =
      std::async(std::launch::async, [&] { return fetch("GET", base(s) + "/slow"); });
  // Gives the request time to arrive. The stop then falls about 200 ms into the 800 ms delay, and
  // the 500 ms allowed for the port to become free ends near 700 ms, before the delayed answer is
  // due.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_TRUE(call("stop_mock_server", {{"id", s.id}}).ok);
  const auto stopped = Clock::now();
  bool rebound = false;
  while (!rebound && Clock::now() - stopped < std::chrono::milliseconds(500))
    rebound = port_bindable(s.port);
  EXPECT_TRUE(rebound) << "listening socket still open while a request waits";
  const auto answer = pending.get();
  EXPECT_EQ(answer.status, 200) << answer.error;
  EXPECT_EQ(answer.body, "hello");
  ASSERT_TRUE(answer.header("connection"));
  // The server is stopping, so the waiting client gets its full answer but is told not to reuse
  // the connection.
  EXPECT_EQ(*answer.header("connection"), "close");
}

TEST_F(MockServers, ConcurrentDelayedRequestsAnsweredTogether) {
  // One after the other, the two requests would need 2000 ms. Finishing under 1800 ms means the
  // delays overlapped, and the lower bound of 1000 ms means the delay was not skipped.
  const auto s = start(config("slow", {{"delayMs", 1000}}));
  const auto started = Clock::now();
  auto a = std::async(std::launch::async, [&] { return fetch("GET", base(s) + "/slow"); });
  auto b = std::async(std::launch::async, [&] { return fetch("POST", base(s) + "/slow", "x"); });
  EXPECT_EQ(a.get().status, 200);
  // POST answers 201 although the configured status is 200.
  EXPECT_EQ(b.get().status, 201);
  const auto elapsed = Clock::now() - started;
  EXPECT_GE(elapsed, std::chrono::milliseconds(1000));
  EXPECT_LT(elapsed, std::chrono::milliseconds(1800));
}

TEST_F(MockServers, RoutesOverHttp) {
  const auto s = start(
      config("/api/users/", {{"fields", {{{"name", "age"}, {"type", "int"}, {"value", "42"}}}},
                             {"headers", {{{"key", "X-A"}, {"value", "1"}}}}}));
  // With nothing logged yet the route answers 404. This call must not log itself either, or the
  // history count further down would change.
  const auto inspect_before = fetch("GET", base(s) + "/__inspect?x=1");
  EXPECT_EQ(inspect_before.status, 404);
  EXPECT_EQ(inspect_before.body, R"({"error":"No requests yet"})");

  const auto list = fetch("GET", base(s) + "/api/users");
  EXPECT_EQ(list.status, 200);
  // Without a limit the list has three records. The text "42" comes out as a number because the
  // field's type is `int`.
  EXPECT_EQ(list.body, R"([{"age":42,"id":1},{"age":42,"id":2},{"age":42,"id":3}])");
  // Compares names in order: the configured `x-a` follows the headers made for the list and
  // precedes the cross-origin ones.
  EXPECT_EQ(list.names(),
            (std::vector<std::string>{"content-type", "x-total-count", "link", "x-a",
                                      "access-control-allow-origin", "access-control-allow-methods",
                                      "access-control-allow-headers", "content-length"}));
  EXPECT_EQ(fetch("GET", base(s) + "/api/users/7").body, R"({"age":42,"id":7})");
  // The path is matched without regard to letter case.
  EXPECT_EQ(fetch("GET", base(s) + "/API/USERS").body.front(), '[');
  // The deleted id is echoed as text, unlike the numeric id in a fetched record.
  EXPECT_EQ(fetch("DELETE", base(s) + "/api/users/12").body, R"({"deleted":true,"id":"12"})");
  // `%2F` is decoded before the path is matched, so this is the same as `/api/users/5`.
  EXPECT_EQ(fetch("GET", base(s) + "/api/users%2F5").body, R"({"age":42,"id":5})");

  const auto root = fetch("GET", base(s) + "/");
  EXPECT_EQ(root.status, 404);
  EXPECT_EQ(root.body, "");
  // A path outside the base path gets a bare 404, without the cross-origin headers.
  EXPECT_FALSE(root.header("access-control-allow-origin"));

  const auto bad_body = fetch("POST", base(s) + "/api/users", "\xff\xfe");
  EXPECT_EQ(bad_body.status, 400);
  EXPECT_TRUE(bad_body.body.starts_with("Request body didn't contain valid UTF-8: "));
  const auto bad_query = fetch("GET", base(s) + "/api/users?page=%ff");
  EXPECT_EQ(bad_query.status, 400);
  EXPECT_TRUE(bad_query.body.starts_with("Failed to deserialize query string: "));
  // The body limit is 2 MiB inclusive: 2097152 bytes pass below, and one more is refused with 413.
  const auto too_big = fetch("POST", base(s) + "/api/users", std::string(2 * 1024 * 1024 + 1, 'a'));
  EXPECT_EQ(too_big.status, 413);
  EXPECT_EQ(too_big.body, "Failed to buffer the request body: length limit exceeded");
  EXPECT_EQ(fetch("POST", base(s) + "/api/users", std::string(2 * 1024 * 1024, 'a')).status, 201);

  fetch("POST", base(s) + "/api/users", "x");
  const auto inspect = fetch("PUT", base(s) + "/__inspect");
  EXPECT_EQ(inspect.status, 200);
  EXPECT_EQ(inspect.body, R"({"method":"POST","path":"api/users","body":"x"})");
  const auto history = json::parse(fetch("GET", base(s) + "/__history").body);
  // Logged are the list, record 7, the upper-case list, the delete, record 5 and the two accepted
  // POSTs. The root request and the calls to the special routes are not counted.
  EXPECT_EQ(history.size(), 7u);  // refused requests are not logged
  // Index 4 is the fifth logged request, so the oldest comes first. The path is stored decoded and
  // without its leading slash.
  EXPECT_EQ(history[4]["path"], "api/users/5");

  const auto head = fetch("HEAD", base(s) + "/api/users");
  // HEAD is not among the configured methods and is not answered as if it were GET.
  EXPECT_EQ(head.status, 405);
}

TEST_F(MockServers, ApiWithoutBasePathAnswersAtTheRoot) {
  // An empty path and a lone slash must behave alike, with the API directly at the root.
  for (const char* path : {"", "/"}) {
    const auto s =
        start(config(path, {{"methods", {"GET", "POST"}},
                            {"fields", {{{"name", "age"}, {"type", "int"}, {"value", "42"}}}}}));
    const auto list = fetch("GET", base(s) + "/?page=1&limit=2");
    EXPECT_EQ(list.status, 200) << path;
    EXPECT_EQ(list.body, R"([{"age":42,"id":1},{"age":42,"id":2}])");
    ASSERT_TRUE(list.header("access-control-allow-origin"));
    EXPECT_EQ(fetch("POST", base(s) + "/", "{\"a\":1}").status, 201);
    EXPECT_EQ(fetch("GET", base(s) + "/__inspect").body,
              R"({"method":"POST","path":"","body":"{\"a\":1}"})");
    EXPECT_EQ(fetch("GET", base(s) + "/7").body, R"({"age":42,"id":7})");
    // This config replaces the four default methods with GET and POST, so DELETE is refused.
    EXPECT_EQ(fetch("DELETE", base(s) + "/").status, 405);
  }
}

TEST_F(MockServers, ConfiguredStatusWithoutBodyRoom) {
  // 204 cannot carry a body: it goes out empty and the connection stays usable.
  const auto s = start(config("x", {{"status", 204}}));
  const auto answer = fetch("GET", base(s) + "/x");
  EXPECT_EQ(answer.status, 204);
  EXPECT_EQ(answer.body, "");
}

}  // namespace
}  // namespace varqo::mock
