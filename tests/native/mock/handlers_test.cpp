/*
 * Drives the mock request handler directly, without a socket: a test builds a MockConfig, wraps it
 * in a Fixture that owns the server state and a settable clock, and checks the response. The tests
 * fix the order of the handler's steps: preflight, method check, rate limit, logging, then the
 * configured delay. History and inspect read back what earlier calls logged, so the order of calls
 * within a test matters. The log tests also run requests on chosen server loops, as the state
 * keeps several logs and merges them when read.
 */
#include <gtest/gtest.h>

#include <future>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include "mock/mock_handlers.hpp"
#include "support/run_task.hpp"

namespace varqo::mock {
namespace {

using testing::run;
using Clock = std::chrono::steady_clock;

// The state's clock reads now through the captured this, so a test moves time by assigning now.
// For the same reason a Fixture must stay where it was built: the clock of a copy would still read
// the original.
struct Fixture {
  explicit Fixture(MockConfig config, std::string path = "users")
      : state(std::make_shared<MockServerState>(config, std::move(path), 4321,
                                                [this] { return now; })) {}

  // Blocks until the handler's coroutine has finished, including any configured delay.
  http::Response call(std::string method, std::string capture, std::string body = {},
                      std::map<std::string, std::string> params = {}) {
    http::Request request;
    request.method = std::move(method);
    request.capture = std::move(capture);
    request.body = std::move(body);
    request.params = std::move(params);
    return run(handle_mock_request(state, request)).sent();
  }

  // Declared before state, so it already has a value should the state's constructor ask the clock.
  Clock::time_point now = Clock::now();
  std::shared_ptr<MockServerState> state;
};

// With no fields and no rows, answers fall back to the plain body B; tests add data, limits or
// headers as they need.
MockConfig config(std::vector<std::string> methods = {"GET", "POST", "PUT", "DELETE"}) {
  MockConfig c;
  c.path = "users";
  c.methods = std::move(methods);
  c.status = 200;
  c.body = "B";
  return c;
}

// Keeps the order in which headers go out, so a test can check position as well as presence.
std::vector<std::string> names(const http::Response& r) {
  std::vector<std::string> out;
  for (const auto& [k, v] : r.sent_headers()) out.push_back(k);
  return out;
}

// The streamed history as one text; its announced length must be exact.
std::string history_text(const std::shared_ptr<MockServerState>& state) {
  auto response = run(handle_history(state));
  EXPECT_TRUE(response.stream);
  // A failed EXPECT does not end the function, so this keeps the loop below from using a missing
  // stream.
  if (!response.stream) return response.body;
  std::string out;
  // Each call adds its piece to out, so the loop needs no body.
  while (response.stream->next(out)) {
  }
  EXPECT_EQ(out.size(), response.stream->length);
  return out;
}

// Listed in the order in which they close an answer.
const std::vector<std::string> cors = {
    "access-control-allow-origin", "access-control-allow-methods", "access-control-allow-headers"};

TEST(ResourceIdFromPath, Table) {
  struct Case {
    std::string base, request;
    std::optional<std::string> id;
  };
  // The base is cut off the front as plain text, not by path segment, so users123 gives 123.
  // Slashes at either end of base, path and result are trimmed, while inner ones stay, as in
  // 12/notes. A path that does not start with the base in the same letter case gives no id, and an
  // empty base makes the whole path the id.
  const std::vector<Case> cases = {
      {"api/users/", "api/users", std::nullopt},
      {"api/users/", "API/USERS", std::nullopt},
      {"api/users/", "api/users/7", "7"},
      {"api/users/", "api/users7", "7"},
      {"api/users/", "api/Users/7", std::nullopt},
      {"api/users/", "orders/1", std::nullopt},
      {"users", "users123", "123"},
      {"users", "users/12/notes", "12/notes"},
      {"users", "users///", std::nullopt},
      {"", "orders/5", "orders/5"},
      {"", "///", std::nullopt},
      {"/users/", "/users//9/", "9"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(resource_id_from_path(c.base, c.request), c.id) << c.base << " | " << c.request;
}

TEST(HandleMockRequest, PreflightAndMethodCheck) {
  // The lower-case entry still admits GET, as the method check ignores case. A limit of 1 means
  // the first request already fills the window.
  auto c = config({"get"});
  c.rateLimit = 1;
  Fixture f(c);
  EXPECT_EQ(f.call("GET", "users").status, 200);
  EXPECT_EQ(f.call("GET", "users").status, 429);  // window full
  // Answered with 200 although the window is full, so a preflight is not subject to the rate
  // limit, and its path does not matter.
  const auto preflight = f.call("OPTIONS", "anything");
  EXPECT_EQ(preflight.status, 200);
  EXPECT_EQ(preflight.body, "");
  EXPECT_EQ(names(preflight), cors);
  const auto lower_options = f.call("options", "users");  // not a preflight: method check
  EXPECT_EQ(lower_options.status, 405);
  EXPECT_EQ(names(lower_options), cors);
  // Of the four requests only the admitted GET is logged; the 429, the preflight and the 405 leave
  // no entry.
  EXPECT_EQ(history_text(f.state), R"([{"method":"GET","path":"users","body":""}])");

  Fixture none(config({}));
  for (const char* method : {"GET", "POST", "DELETE"})
    EXPECT_EQ(none.call(method, "users").status, 405);
  // UPDATE does not stand for PUT in the method list, but a request whose own method is update
  // passes and is served.
  Fixture update_only(config({"UPDATE"}));
  EXPECT_EQ(update_only.call("PUT", "users").status, 405);
  EXPECT_EQ(update_only.call("update", "users").status, 200);
}

// The window slides: each admission counts for sixty seconds from its own time, and there is no
// shared reset.
TEST(HandleMockRequest, RateWindowOfSixtySeconds) {
  auto c = config();
  c.rateLimit = 2;
  Fixture f(c);
  const auto start = f.now;
  EXPECT_EQ(*f.call("GET", "users").header("x-ratelimit-remaining"), "1");
  f.now = start + std::chrono::seconds(30);
  EXPECT_EQ(*f.call("GET", "users").header("x-ratelimit-remaining"), "0");
  const auto refused = f.call("GET", "users");
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(refused.body, "");
  std::vector<std::string> expected = {"retry-after", "x-ratelimit-remaining"};
  expected.insert(expected.end(), cors.begin(), cors.end());
  EXPECT_EQ(names(refused), expected);
  EXPECT_EQ(*refused.header("retry-after"), "60");
  // At 59.999 seconds both admissions still count. At 60 the first drops out and the one from
  // second 30 stays, so the new request makes two again and 0 remain.
  f.now = start + std::chrono::milliseconds(59999);
  EXPECT_EQ(f.call("GET", "users").status, 429);
  f.now = start + std::chrono::seconds(60);  // the first admission has aged out
  const auto again = f.call("GET", "users");
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(*again.header("x-ratelimit-remaining"), "0");
  // The opening [{"method": takes 11 characters, so finding "GET" at 11 means it belongs to the
  // first entry.
  EXPECT_EQ(history_text(f.state).find("\"GET\""), 11u);  // refusals not logged
  EXPECT_EQ(run(f.state->history()).size(), 3u);
}

TEST(HandleMockRequest, LogKeepsTheNewestFifty) {
  Fixture f(config());
  // Before any request inspect answers 404, while the history is a valid empty array.
  const auto empty = run(handle_inspect(f.state));
  EXPECT_EQ(empty.status, 404);
  EXPECT_EQ(empty.body, R"({"error":"No requests yet"})");
  EXPECT_EQ(history_text(f.state), "[]");
  // The 51st post pushes out the first, so bodies 2 to 51 remain.
  for (int k = 1; k <= 51; ++k) f.call("POST", "users", std::to_string(k));
  const auto history = nlohmann::json::parse(history_text(f.state));
  ASSERT_EQ(history.size(), 50u);
  EXPECT_EQ(history.front()["body"], "2");
  EXPECT_EQ(history.back()["body"], "51");
  const auto inspect = run(handle_inspect(f.state));
  EXPECT_EQ(inspect.status, 200);
  EXPECT_EQ(inspect.body, R"({"method":"POST","path":"users","body":"51"})");
  EXPECT_EQ(names(inspect)[0], "content-type");
}

// A POST handled on server loop `loop`; the index past the last loop stands
// for a thread that is no server loop.
void post_on_loop(const std::shared_ptr<MockServerState>& state, std::size_t loop,
                  std::string body) {
  const std::size_t loops = server_loop_count();
  auto executor = loop < loops ? server_loop(loop).get_executor() : runtime_executor();
  http::Request request;
  request.method = "POST";
  request.capture = "users";
  request.body = std::move(body);
  auto done = boost::asio::co_spawn(
      executor,
      [&]() -> boost::asio::awaitable<void> {
        // Makes sure the request really runs on the chosen loop, since that decides which log it
        // goes to.
        EXPECT_EQ(current_server_loop(), loop < loops ? std::optional(loop) : std::nullopt);
        co_await handle_mock_request(state, request);
      },
      boost::asio::use_future);
  ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // Rethrows whatever the coroutine threw, so a failure there fails the test.
  done.get();
}

// Sums over all logs. The result can exceed the fifty entries shown, because outdated ones may be
// dropped a little later.
std::size_t entries_held(const MockServerState& state) {
  std::size_t n = 0;
  for (const auto& log : state.logs) n += log->history.size();
  return n;
}

// Each server loop logs on its own; history and inspect still answer the
// newest fifty in the order they were logged, whichever loops took them.
TEST(HandleMockRequest, LogSpansServerLoops) {
  Fixture f(config());
  const std::size_t loops = server_loop_count();
  const auto post_on = [&](std::size_t loop, int k) {
    post_on_loop(f.state, loop, std::to_string(k));
  };
  // Posts 1 to 40 are spread over the logs, 41 to 70 go to one log, and 71 to 100 are spread
  // again. The newest fifty thus take in 20 entries of the single-log run and all of the last
  // phase.
  int k = 0;
  while (k < 40) post_on(static_cast<std::size_t>(k) % (loops + 1), ++k);
  while (k < 70) post_on(loops, ++k);  // a run on one log among the newest
  while (k < 100) post_on(static_cast<std::size_t>(k) % (loops + 1), ++k);
  const auto history = nlohmann::json::parse(history_text(f.state));
  ASSERT_EQ(history.size(), 50u);
  // A wrong number at any position would mean that merging the logs lost the order of logging.
  for (std::size_t i = 0; i < history.size(); ++i)
    EXPECT_EQ(history[i]["body"], std::to_string(51 + i)) << i;
  EXPECT_EQ(run(handle_inspect(f.state)).body, R"({"method":"POST","path":"users","body":"100"})");
}

// What the logs hold follows what the history shows: a loop that stopped
// logging lets go of its entries once fifty newer ones came in elsewhere, at
// once after a large body, else within a few requests.
TEST(HandleMockRequest, LogsHoldWhatTheHistoryShows) {
  Fixture f(config());
  const std::size_t off_loop = server_loop_count();
  // The second run of fifty makes every entry of the first log outdated. Small entries clear other
  // logs only now and then, so up to 15 leftovers are accepted.
  for (int k = 0; k < 50; ++k) post_on_loop(f.state, off_loop, std::string(kLargeLogEntry, 'x'));
  for (int k = 0; k < 50; ++k) post_on_loop(f.state, 0, std::to_string(k));
  EXPECT_LT(entries_held(*f.state), 50u + 16u);
  // A large entry triggers the clearing at once, leaving exactly fifty. It is the 51st since the
  // small ones began, so body 0 drops out and body 1 is the oldest.
  post_on_loop(f.state, 0, std::string(kLargeLogEntry, 'y'));
  EXPECT_EQ(entries_held(*f.state), 50u);
  const auto history = nlohmann::json::parse(history_text(f.state));
  ASSERT_EQ(history.size(), 50u);
  EXPECT_EQ(history.front()["body"], "1");
}

TEST(HandleMockRequest, HeaderOrderAndReplacement) {
  auto c = config();
  c.rateLimit = 5;
  c.fields = {{"n", "int", "1"}};
  // A name already present gets the new value in its old place, and a new name is appended.
  // Entries with an empty or malformed name, or with a line break in the value, are dropped; a tab
  // in a value is allowed.
  c.headers = {{"X-Custom", "1"}, {"Content-Type", "text/plain"},
               {"", "skipped"},   {"Access-Control-Allow-Origin", "evil"},
               {"bad name", "x"}, {"x-split", "a\r\nb"},
               {"x-tab", "a\tb"}, {"x-total-count", "99"}};
  Fixture f(c, "/api/");
  const auto list = f.call("GET", "api");
  // A configured CORS name keeps its place; the CORS pass only replaces its value.
  const std::vector<std::string> expected = {"content-type",
                                             "x-ratelimit-remaining",
                                             "x-total-count",
                                             "link",
                                             "x-custom",
                                             "access-control-allow-origin",
                                             "x-tab",
                                             "access-control-allow-methods",
                                             "access-control-allow-headers"};
  EXPECT_EQ(names(list), expected);
  EXPECT_EQ(*list.header("content-type"), "text/plain");
  EXPECT_EQ(*list.header("x-total-count"), "99");
  EXPECT_EQ(*list.header("access-control-allow-origin"), "*");
  // The link counts the three generated records, not the configured 99, which would make page 10
  // the last. The slashes around /api/ are trimmed from the base.
  EXPECT_EQ(*list.header("link"),
            "<http://127.0.0.1:4321/api?page=1&limit=10>; rel=\"first\", "
            "<http://127.0.0.1:4321/api?page=1&limit=10>; rel=\"last\"");

  const auto item = f.call("GET", "api/2");  // not a list: no paging headers
  EXPECT_FALSE(item.header("link"));
  EXPECT_EQ(*item.header("x-total-count"), "99");  // only the configured one
}

TEST(HandleMockRequest, PagingParametersAndLinkBase) {
  auto c = config();
  for (int k = 0; k < 25; ++k) c.sampleData.push_back({{"n", std::to_string(k)}});
  c.fields = {{"n", "int", std::nullopt}};
  Fixture f(c, "");
  // The value +3 reads as 3, and 25 rows at 10 per page leave 5 for that page. With an empty path
  // the link has no slash before the question mark.
  const auto page = f.call("GET", "", {}, {{"page", "+3"}, {"limit", "10"}});
  EXPECT_EQ(nlohmann::json::parse(page.body).size(), 5u);
  EXPECT_EQ(*page.header("link"),
            "<http://127.0.0.1:4321?page=1&limit=10>; rel=\"first\", "
            "<http://127.0.0.1:4321?page=2&limit=10>; rel=\"prev\", "
            "<http://127.0.0.1:4321?page=3&limit=10>; rel=\"last\"");
  // Unreadable and zero values count as absent.
  const auto all = f.call("GET", "", {}, {{"page", "0"}, {"limit", "x"}});
  EXPECT_EQ(nlohmann::json::parse(all.body).size(), 25u);

  auto one_field = config();
  one_field.fields = {{"n", "int", std::nullopt}};
  // With a control character in the server's path the link is left out, but the total still goes
  // out. The request zzz does not start with that path, so it yields no id and counts as a list.
  Fixture control(one_field, "a\x01");
  const auto no_link = control.call("GET", "zzz");
  EXPECT_TRUE(no_link.header("x-total-count"));
  EXPECT_FALSE(no_link.header("link"));
}

TEST(HandleMockRequest, MethodConfigsAndTemplates) {
  auto c = config({"GET", "POST", "PATCH", "HEAD"});
  c.body = "{{env.host}}";
  c.envVars = {{"host", "apihost"}};
  // The first entry that matches the method without regard to case is used, so "second" is not
  // reached.
  c.methodConfigs = {{"post", 202, {{"X-Post", "1"}}, "P"}, {"POST", 500, {}, "second"}};
  Fixture f(c);
  EXPECT_EQ(f.call("GET", "users").body, "apihost");
  const auto post = f.call("POST", "users", "");
  EXPECT_EQ(post.status, 201);  // POST answers have a fixed status
  EXPECT_EQ(post.body, "P");
  EXPECT_EQ(*post.header("x-post"), "1");
  // Placeholders are expanded in an echoed request body too, not just in configured ones.
  const auto echoed = f.call("POST", "users", "{{$randomWord}} {{env.host}}");
  EXPECT_EQ(echoed.body.find("{{"), std::string::npos);
  EXPECT_TRUE(echoed.body.ends_with(" apihost"));
  EXPECT_EQ(f.call("PATCH", "users/1", "x").body, "x");
  EXPECT_EQ(f.call("HEAD", "users").status, 200);
}

TEST(HandleMockRequest, UnvaryingHeadersFollowTheMethodConfig) {
  auto c = config({"GET", "POST", "PUT", "DELETE", "PATCH"});
  c.headers = {{"X-Custom", "1"}, {"Content-Type", "text/plain"}, {"Connection", "x"}};
  // A matching method entry replaces the general headers instead of adding to them, so POST has
  // x-post but no x-custom. PUT and DELETE have no entry and get the general ones.
  c.methodConfigs = {{"patch", 200, {{"Access-Control-Allow-Origin", "evil"}}, "P"},
                     {"post", 200, {{"X-Post", "1"}}, "P"},
                     {"POST", 200, {{"X-Second", "1"}}, "second"}};
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"POST", {"content-type", "x-post"}},
      {"PATCH", {"content-type", "access-control-allow-origin"}},
      {"PUT", {"content-type", "x-custom", "connection"}},
      {"DELETE", {"content-type", "x-custom", "connection"}},
  };
  for (const std::uint64_t limit : {0u, 100u}) {
    c.rateLimit = limit;
    Fixture f(c);
    for (const auto& [method, first] : cases) {
      const auto answer = f.call(method, "users/1", "x");
      // Under a rate limit each answer carries its own remaining count.
      EXPECT_EQ(bool(answer.shared_headers), limit == 0) << method;
      auto expected = first;
      // The remaining count comes right after content-type, at index 1.
      if (limit > 0) expected.insert(expected.begin() + 1, "x-ratelimit-remaining");
      // A CORS name that is already there keeps its place, as for PATCH, so just the missing ones
      // are appended.
      for (const auto& name : cors)
        if (std::find(expected.begin(), expected.end(), name) == expected.end())
          expected.push_back(name);
      EXPECT_EQ(names(answer), expected) << method << " " << limit;
      EXPECT_EQ(*answer.header("access-control-allow-origin"), "*");
      EXPECT_EQ(*answer.header("content-type"),
                method == "PUT" || method == "DELETE" ? "text/plain" : "application/json");
    }
  }
}

TEST(HandleMockRequest, DelayHoldsNoLock) {
  auto c = config();
  c.delayMs = 400;
  c.rateLimit = 100;
  Fixture f(c);
  std::thread slow([&] { f.call("POST", "users", "slow"); });
  // The request is logged before its delay begins, so inspect can see it while it still waits. The
  // pause gives the thread time to get that far.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  // While the first request waits, the log and the window are free.
  const auto started = Clock::now();
  EXPECT_EQ(run(handle_inspect(f.state)).body, R"({"method":"POST","path":"users","body":"slow"})");
  // About 250 of the 400 milliseconds are left at this point, so a lock held through the delay
  // would push inspect past 200.
  EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(200));
  slow.join();
}

}  // namespace
}  // namespace varqo::mock
