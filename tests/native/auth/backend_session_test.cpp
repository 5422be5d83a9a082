/*
 * Exercises two ways a sign-in brings back its userId and secret pair. In the first, a local
 * server stores the pair from its callback under its port in OAuthState, and wait_oauth_callback
 * polls that entry, takes it and ends the server. In the second, a login window's navigations are
 * watched, and the pair is read from the return address when the backend's redirect leads there.
 * The tests use real loopback connections for the server and FakeWindows in place of real windows,
 * and text_of turns each result into one comparable string.
 */
#include <gtest/gtest.h>

#include <regex>

#include "auth/backend_session.hpp"
#include "auth/callbacks.hpp"
#include "auth/fake_providers.hpp"
#include "support/fetch.hpp"
#include "support/raw_client.hpp"
#include "support/run_task.hpp"

namespace varqo::auth {
namespace {

using namespace std::chrono_literals;
using namespace testing;
using varqo::testing::fetch;
using Clock = std::chrono::steady_clock;

template <class T>
std::string text_of(const Result<T>& result) {
  // A success becomes its JSON and a failure becomes "kind: message", so one string comparison
  // covers either outcome.
  return result.ok() ? to_json(result.value())
                     : std::string(kind_name(result.error().kind)) + ": " + result.error().message;
}

// The two optionals differ: an empty outer one means no entry for the port, an empty inner one
// means a registered slot that still waits for its pair.
std::optional<std::optional<OAuthCallbackOutput>> entry(const std::shared_ptr<OAuthState>& oauth,
                                                        std::uint16_t port) {
  // The state and the port are coroutine parameters, which the coroutine's frame keeps. Captures
  // would live in the lambda object instead.
  return varqo::testing::run(
      [](std::shared_ptr<OAuthState> o, std::uint16_t p)
          -> boost::asio::awaitable<std::optional<std::optional<OAuthCallbackOutput>>> {
        // Server and waiting command share this map, so it is read under its lock.
        auto guard = co_await o->mutex.lock();
        const auto found = o->results.find(p);
        if (found == o->results.end()) co_return std::nullopt;
        co_return found->second;
      }(oauth, port));
}

// Whether connections to `port` are refused within a second.
bool refused_soon(std::uint16_t port) {
  // A hundred tries, 10 ms apart, give a server that is still shutting down time to close its
  // port.
  for (int i = 0; i < 100; ++i) {
    if (!varqo::testing::RawClient(port).connected()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// Used both for a server wait whose polls run out and for a login window that reaches its
// deadline.
const std::string timed_out = "not_found: Tiempo de espera agotado para el inicio de sesión";

// Gives each test a freshly started callback server, with the port and state needed to address it.
class BackendServer : public ::testing::Test {
 protected:
  std::shared_ptr<OAuthState> oauth = std::make_shared<OAuthState>();
  CallbackServers servers;  // stops the servers when the test ends
  OAuthServerOutput server;

  void SetUp() override {
    const auto started = finish(start_oauth_server(oauth, servers));
    // A fatal failure in SetUp keeps the test body from running with an unset port.
    ASSERT_TRUE(started.ok()) << text_of(started);
    server = started.value();
  }
  std::string callback(const std::string& query) const {
    return "http://127.0.0.1:" + std::to_string(server.port) + "/callback?" + query;
  }
};

TEST_F(BackendServer, PairArrivesThroughTheCallbackAndTheWait) {
  EXPECT_EQ(text_of(Result<OAuthServerOutput>(server)),
            "{\"port\":" + std::to_string(server.port) + ",\"state\":\"" + server.state + "\"}");
  EXPECT_TRUE(std::regex_match(server.state, std::regex("[A-Za-z0-9]{16}")));
  EXPECT_EQ(entry(oauth, server.port),
            std::optional<std::optional<OAuthCallbackOutput>>(std::optional<OAuthCallbackOutput>()))
      << "an empty slot is registered";

  // A pair that arrives while the wait sleeps is answered at the next poll.
  auto waiting = start(wait_oauth_callback(oauth, servers, server.port));
  // Gives the wait time to find the slot empty and go to sleep before the pair is sent.
  std::this_thread::sleep_for(700ms);
  // In a query %2B decodes to a plus and a bare plus to a space, so the pair read back is "u+1"
  // and "s 2".
  const auto page = fetch("GET", callback("state=" + server.state + "&userId=u%2B1&secret=s+2"));
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, backend_success_page());
  EXPECT_EQ(*page.header("content-type"), "text/html; charset=utf-8");
  // The limit turns a wait that never ends into a failure here, before get() could block.
  ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(text_of(waiting.get()), R"({"userId":"u+1","secret":"s 2"})");
  // Taking the pair removes the whole entry, not just its content.
  EXPECT_EQ(entry(oauth, server.port), std::nullopt);
  EXPECT_TRUE(refused_soon(server.port)) << "the server ends once its pair is taken";
}

TEST_F(BackendServer, HostileCallbackRequests) {
  struct Case {
    std::string method, query;
    long status;
    std::string body;
  };
  const std::string right = "state=" + server.state;
  // Decoding comes first: bytes that are not UTF-8 give their own text even when they stand in the
  // state. The state is checked next, and one extra character is enough to refuse it. With the
  // right state, an empty secret gets the error page. The HEAD case has no secret either and gets
  // the same status without a body.
  const std::vector<Case> cases = {
      {"GET", "", 400, "State inválido"},
      {"GET", "state=", 400, "State inválido"},
      {"GET", "userId=u&secret=s&state=" + server.state + "x", 400, "State inválido"},
      {"GET", right + "&userId=u&secret=", 400, std::string(callback_error_page())},
      {"GET", right + "&userId=%ff&secret=s", 400,
       "Failed to deserialize query string: invalid UTF-8"},
      {"GET", "state=%C0%80&userId=u&secret=s", 400,
       "Failed to deserialize query string: invalid UTF-8"},
      {"GET", right + "&userId=" + std::string(20000, 'u') + "&secret=s", 431,
       "Request header fields too large"},
      {"POST", right + "&userId=u&secret=s", 405, ""},
      {"HEAD", right + "&userId=u", 400, ""},
  };
  for (const auto& c : cases) {
    const auto answer = fetch(c.method, callback(c.query));
    EXPECT_EQ(answer.status, c.status) << c.method << " " << c.query.substr(0, 80);
    EXPECT_EQ(answer.body, c.body) << c.method << " " << c.query.substr(0, 80);
    if (c.status == 405) EXPECT_EQ(*answer.header("allow"), "GET,HEAD");
  }
  // The route reads only the query: a body beyond a few KiB is refused.
  const auto heavy =
      fetch("GET", callback(right + "&userId=u&secret=s"), std::string(8 * 1024, 'x'));
  // State and pair are right here, so the refusal comes from the 8 KiB body alone.
  EXPECT_EQ(heavy.status, 413);
  EXPECT_EQ(entry(oauth, server.port),
            std::optional<std::optional<OAuthCallbackOutput>>(std::optional<OAuthCallbackOutput>()))
      << "no refused request stored anything";

  // Of a key given twice the last value counts; HEAD stores as GET does.
  const auto head = fetch("HEAD", callback("state=wrong&" + right + "&userId=a&userId=b&secret=s"));
  EXPECT_EQ(head.status, 200);
  EXPECT_TRUE(head.body.empty());
  // The right state came second and so did userId b, which is why the request passed and b was
  // stored.
  EXPECT_EQ(entry(oauth, server.port)->value(), (OAuthCallbackOutput{"b", "s"}));
}

TEST_F(BackendServer, TwoWaitsForOnePortCompete) {
  // Thirty polls 50 ms apart last about 1.5 s, well beyond the 200 ms after which the pair is
  // sent, so both waits are still polling then.
  const WaitPolls polls{30, 50ms};
  auto first = start(wait_oauth_callback(oauth, servers, server.port, polls));
  auto second = start(wait_oauth_callback(oauth, servers, server.port, polls));
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(fetch("GET", callback("state=" + server.state + "&userId=u&secret=s")).status, 200);
  // Either wait may reach the pair first, so the answers are counted, not matched by position. The
  // loser finds the entry gone and polls on until its time runs out.
  const std::vector<std::string> answers = {text_of(finish(first)), text_of(finish(second))};
  EXPECT_EQ(std::count(answers.begin(), answers.end(), R"({"userId":"u","secret":"s"})"), 1);
  EXPECT_EQ(std::count(answers.begin(), answers.end(), timed_out), 1);
}

TEST_F(BackendServer, WaitWithoutAPairTimesOutAndLeavesNoEntry) {
  const auto began = Clock::now();
  EXPECT_EQ(text_of(finish(wait_oauth_callback(oauth, servers, server.port, {4, 50ms}))),
            timed_out);
  // Four polls with 50 ms after each make at least 200 ms.
  EXPECT_GE(Clock::now() - began, 200ms) << "four sleeps, the last after the last poll";
  EXPECT_EQ(entry(oauth, server.port), std::nullopt);
  // No server was started on port 1, yet the wait ends with the same text as for a known port.
  EXPECT_EQ(text_of(finish(wait_oauth_callback(oauth, servers, 1, {2, 10ms}))), timed_out);

  // A pair stored after the last poll re-creates the entry and stays.
  EXPECT_EQ(fetch("GET", callback("state=" + server.state + "&userId=u&secret=s")).status, 200);
  // The request was answered, so a wait that timed out has not ended the server.
  EXPECT_EQ(entry(oauth, server.port)->value(), (OAuthCallbackOutput{"u", "s"}));
}

TEST(BackendServers, EachCallHasItsOwnPortAndState) {
  auto oauth = std::make_shared<OAuthState>();
  CallbackServers servers;
  const auto a = finish(start_oauth_server(oauth, servers));
  const auto b = finish(start_oauth_server(oauth, servers));
  EXPECT_EQ(varqo::testing::run(servers.running()), 2u);
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_NE(a.value().port, b.value().port);
  // Both servers share one OAuthState, so it is the port and state of each that keep two sign-ins
  // apart.
  EXPECT_NE(a.value().state, b.value().state);
  // A's state does not open B's door.
  const auto crossed =
      fetch("GET", "http://127.0.0.1:" + std::to_string(b.value().port) +
                       "/callback?state=" + a.value().state + "&userId=u&secret=s");
  EXPECT_EQ(crossed.body, "State inválido");
}

// Servers nobody waits on do not pile up: starting one more stops the
// oldest, and each stops at the end of its lifetime.
TEST(BackendServers, OnlyAFewRunAndNoneForever) {
  auto oauth = std::make_shared<OAuthState>();
  // Small limits keep the test short: two servers at a time, each for one second.
  CallbackServers servers({.lifetime = 1s, .open = 2});
  std::vector<std::uint16_t> ports;
  for (int k = 0; k < 3; ++k) {
    const auto started = finish(start_oauth_server(oauth, servers));
    ASSERT_TRUE(started.ok()) << text_of(started);
    ports.push_back(started.value().port);
  }
  // The third start pushed out the first server, so two are left of the three.
  EXPECT_EQ(varqo::testing::run(servers.running()), 2u);
  EXPECT_TRUE(refused_soon(ports[0])) << "the oldest made room";
  // A callback without a state is answered with 400, which is enough to show that the server still
  // listens.
  for (const auto port : {ports[1], ports[2]})
    EXPECT_EQ(fetch("GET", "http://127.0.0.1:" + std::to_string(port) + "/callback").status, 400);
  // Longer than the one-second lifetime, so both remaining servers are due to have stopped.
  std::this_thread::sleep_for(1200ms);
  EXPECT_TRUE(refused_soon(ports[1]));
  EXPECT_TRUE(refused_soon(ports[2]));
  EXPECT_EQ(varqo::testing::run(servers.running()), 0u);
}

TEST(LoginNavigation, TakesTheAnswerOnlyFromTheBackendsRedirect) {
  // An origin is reduced to scheme, lower-case host and explicit port, and the path is dropped.
  // Without this, the default port or capitals in an address would make equal origins look
  // different.
  const std::string backend = address_origin("https://Cloud.Example.io/v1");
  EXPECT_EQ(backend, "https://cloud.example.io:443");
  // The state is part of the return address, so an address with the right path but another state
  // does not count as a return.
  const SignInReturn returns{"http://localhost/varqo-sign-in/success?state=S1",
                             "http://localhost/varqo-sign-in/failure?state=S1"};
  const std::string success = returns.success + "&userId=u1&secret=s1";
  const std::string from_backend = "https://cloud.example.io/v1/account/sessions/oauth2/x/redirect";
  struct Case {
    shell::LoginNavigation navigation;
    // False cancels the navigation. That happens at a return address whoever leads there, while
    // the origin of the page before decides whether anything is sent.
    bool allowed;
    // Holds the pair as JSON or the error text; nullopt means that nothing is sent and the sender
    // stays in place.
    std::optional<std::string> outcome;  // what the command receives
  };
  const std::vector<Case> cases = {
      {{success, from_backend}, false, R"({"userId":"u1","secret":"s1"})"},
      {{returns.success + "&secret=s%2F1&userId=u+1", "https://CLOUD.example.io:443/v1/x"},
       false,
       R"({"userId":"u 1","secret":"s/1"})"},
      {{"HTTP://LOCALHOST:80/varqo-sign-in/success?userId=u&state=S1&secret=s", from_backend},
       false,
       R"({"userId":"u","secret":"s"})"},
      {{returns.failure + "&error=" +
            "%7B%22message%22%3A%22Access%20denied%22%2C%22type%22%3A%22x%22%2C%22code%22%3A401%7D",
        from_backend},
       false,
       "server: El inicio de sesión no se completó: Access denied"},
      {{returns.success + "&userId=u1", from_backend},
       false,
       "server: El servidor de cuentas no entregó la sesión"},
      // Nothing from pages that link, script or redirect there themselves.
      {{success, ""}, false, std::nullopt},
      {{success, "https://evil.example/next"}, false, std::nullopt},
      {{success, "https://cloud.example.io.evil.com/v1"}, false, std::nullopt},
      {{success, "http://cloud.example.io/v1"}, false, std::nullopt},
      {{success, "https://cloud.example.io:8443/v1"}, false, std::nullopt},
      // Not the return address: allowed, nothing sent.
      {{"http://localhost/varqo-sign-in/success?state=S2&userId=u&secret=s", from_backend},
       true,
       std::nullopt},
      {{"http://localhost/varqo-sign-in/success?userId=u&secret=s", from_backend},
       true,
       std::nullopt},
      {{"http://localhost:8080/varqo-sign-in/success?state=S1&userId=u&secret=s", from_backend},
       true,
       std::nullopt},
      {{"https://localhost/varqo-sign-in/success?state=S1&userId=u&secret=s", from_backend},
       true,
       std::nullopt},
      {{"http://localhost/varqo-sign-in/success/?state=S1&userId=u&secret=s", from_backend},
       true,
       std::nullopt},
      {{"https://evil.example/?next=" + success, from_backend}, true, std::nullopt},
      {{"https://cloud.example.io/console/auth/oauth2/success?key=a&secret=b", from_backend},
       true,
       std::nullopt},
      {{"about:blank", ""}, true, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto& url = c.navigation.url;
    auto [sender, receiver] = one_shot<WindowOutcome>();
    PairHandOver hand_over;
    // The handler can send once: it takes the sender out of this slot when it does.
    hand_over.sender.emplace(std::move(sender));
    EXPECT_EQ(login_navigation_handler(c.navigation, returns, backend, hand_over), c.allowed)
        << url;
    // An empty slot shows that something was sent, so it must be full exactly where no outcome is
    // expected.
    EXPECT_EQ(hand_over.sender.has_value(), !c.outcome) << url;
    // Nothing was sent, so receiving would just wait out its full second.
    if (!c.outcome) continue;
    auto received = varqo::testing::run(receiver.receive(1s));
    const auto& outcome = std::get<WindowOutcome>(received);
    EXPECT_EQ(std::holds_alternative<OAuthCallbackOutput>(outcome)
                  ? to_json(std::get<OAuthCallbackOutput>(outcome))
                  : "server: " + std::get<CommandError>(outcome).message,
              *c.outcome)
        << url;
    // A second arrival is cancelled too and sends nothing.
    EXPECT_FALSE(login_navigation_handler(c.navigation, returns, backend, hand_over));
  }
}

// Stands in for the shell: records the windows and lets the test navigate,
// fail and close the newest one.
class FakeWindows {
 public:
  // When set, the factory returns this text as its error and records no window.
  std::optional<std::string> failure;
  // Guards the two lists, which the sign-in changes while the test's thread looks at them.
  std::mutex mutex;
  std::vector<shell::LoginWindowRequest> opened;
  std::vector<std::string> closed;

  shell::LoginWindowFactory factory() {
    // The return type is written out because one path returns a string and the other a window,
    // which cannot be deduced as one type.
    return [this](shell::LoginWindowRequest request) -> shell::LoginWindowFactory::result_type {
      std::lock_guard lock(mutex);
      if (failure) return *failure;
      opened.push_back(std::move(request));
      // The window keeps its index, not a pointer to its request, since the vector may move its
      // elements as it grows.
      return std::make_unique<Window>(*this, opened.size() - 1);
    };
  }
  // The newest window's request once it exists (`count` windows opened).
  shell::LoginWindowRequest& window(std::size_t count = 1) {
    // Up to 500 tries 10 ms apart, about five seconds, because the sign-in opens its window at its
    // own pace.
    for (int i = 0; i < 500; ++i) {
      {
        // The inner block frees the lock before the sleep; otherwise the factory could hardly get
        // in to add the window.
        std::lock_guard lock(mutex);
        // The count starts at 1. The reference points into the vector, so it must not be kept once
        // another window opens.
        if (opened.size() >= count) return opened[count - 1];
      }
      std::this_thread::sleep_for(10ms);
    }
    throw std::runtime_error("no window");
  }
  bool navigate(const std::string& url, const std::string& from = "") {
    // The handler runs without the mutex, so a close that follows from it can take the lock.
    return window().allow_navigation({url, from});
  }
  // As in the shell, a window closes once and then tells its sign-in;
  // closing it again does nothing.
  void close(std::size_t index) {
    // The callback is moved out under the lock and called after it. It may lead back to close(),
    // and std::mutex must not be locked twice by one thread.
    std::function<void()> closed;
    {
      std::lock_guard lock(mutex);
      auto& request = opened[index];
      // An empty callback marks a window that has already closed, so each label is recorded once.
      if (!request.closed) return;
      // The local variable hides the member of the same name, hence this->.
      this->closed.push_back(request.label);
      closed = std::exchange(request.closed, nullptr);
    }
    closed();
  }

 private:
  struct Window : shell::LoginWindow {
    Window(FakeWindows& owner, std::size_t index) : owner(owner), index(index) {}
    void close() override { owner.close(index); }
    // A plain reference, so the FakeWindows must outlive the windows it hands out.
    FakeWindows& owner;
    std::size_t index;
  };
};

const std::string backend = "https://cloud.example.io:443";
const std::string token_url =
    "https://cloud.example.io/v1/account/tokens/oauth2/github?project=p"
    "&success=http%3A%2F%2Flocalhost%2Fback%3Fstate%3DS&failure=http%3A%2F%2Flocalhost%2Ffail";

TEST(LoginWindow, CapturesThePairAndClosesTheWindow) {
  FakeWindows windows;
  LoginWindows open;
  // Only started, not finished, so that the test can navigate while the sign-in waits.
  auto answer = start(start_oauth_webview(token_url, windows.factory(), backend, open));
  EXPECT_TRUE(windows.navigate("https://provider.example/consent"));
  // A provider page that goes there on its own hands over nothing.
  EXPECT_FALSE(windows.navigate("http://localhost/back?state=S&userId=x&secret=y"));
  EXPECT_FALSE(
      windows.navigate("http://localhost/back?state=S&userId=u1&secret=s1", backend + "/v1/r"));
  EXPECT_EQ(text_of(finish(answer)), R"({"userId":"u1","secret":"s1"})");

  std::lock_guard lock(windows.mutex);
  ASSERT_EQ(windows.opened.size(), 1u);
  const auto& request = windows.opened[0];
  // Nanoseconds since 1970 have 19 digits today, which the pattern asks for as a minimum.
  EXPECT_TRUE(std::regex_match(request.label, std::regex("oauth_[1-9][0-9]{18,}")))
      << request.label;
  EXPECT_EQ(request.url, token_url);
  EXPECT_EQ(request.width, 800);
  EXPECT_EQ(request.height, 700);
  EXPECT_EQ(request.title, "Varqo — Iniciar sesión");
  // One entry shows that the sign-in closed its own window, and did so once.
  EXPECT_EQ(windows.closed, std::vector<std::string>{request.label});
}

TEST(LoginWindow, EndsAtOnceWhenTheSignInCannotGoOn) {
  struct Case {
    std::string what;
    // Plays the event that ends the sign-in; it gets the windows and the registry of open
    // sign-ins.
    std::function<void(FakeWindows&, LoginWindows&)> act;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {"the backend cannot be reached",
       [](FakeWindows& w, LoginWindows&) {
         // The failed address has the backend's origin, so the message speaks of the account
         // server and leaves out the technical reason.
         w.window().load_failed("https://cloud.example.io/v1/account/tokens/oauth2/github?x",
                                "Could not connect: Connection refused");
       },
       "network: No se pudo conectar con el servidor de cuentas"},
      {"the provider's page cannot be reached",
       [](FakeWindows& w, LoginWindows&) {
         // For another origin the message names the host, in lower case and without the path.
         w.window().load_failed("https://Accounts.Provider.example/login", "Could not connect");
       },
       "network: No se pudo conectar con accounts.provider.example"},
      {"the provider refuses",
       [](FakeWindows& w, LoginWindows&) {
         // The error parameter decodes to {"message":"Denied"}, and its message ends up in the
         // answer.
         w.navigate("http://localhost/fail?error=%7B%22message%22%3A%22Denied%22%7D",
                    backend + "/v1/redirect");
       },
       "server: El inicio de sesión no se completó: Denied"},
      {"the person closes the window",
       [](FakeWindows& w, LoginWindows&) {
         // Called for its waiting: close(0) needs a first window to exist.
         w.window();
         w.close(0);
       },
       "not_found: Inicio de sesión cancelado"},
      {"the page gives up",
       [](FakeWindows& w, LoginWindows& open) {
         // Waits for the window, so that close_all() has an open one to close.
         w.window();
         open.close_all();
       },
       "not_found: Inicio de sesión cancelado"},
  };
  for (const auto& c : cases) {
    FakeWindows windows;
    LoginWindows open;
    auto answer = start(start_oauth_webview(token_url, windows.factory(), backend, open));
    c.act(windows, open);
    EXPECT_EQ(text_of(finish(answer)), c.answer) << c.what;
    std::lock_guard lock(windows.mutex);
    // One close each, even when the person closed the window first, since a repeated close is not
    // recorded.
    EXPECT_EQ(windows.closed.size(), 1u) << c.what;
  }
}

TEST(LoginWindow, ANewSignInClosesTheWindowOfTheOneBefore) {
  FakeWindows windows;
  LoginWindows open;
  auto first = start(start_oauth_webview(token_url, windows.factory(), backend, open));
  // Makes sure the first window is open before the second sign-in starts, which fixes their order.
  windows.window(1);
  auto second = start(start_oauth_webview(token_url, windows.factory(), backend, open));
  // The first sign-in ends as cancelled without any act on its window by the test.
  EXPECT_EQ(text_of(finish(first)), "not_found: Inicio de sesión cancelado");
  windows.window(2).allow_navigation(
      {"http://localhost/back?state=S&userId=u2&secret=s2", backend + "/v1/r"});
  EXPECT_EQ(text_of(finish(second)), R"({"userId":"u2","secret":"s2"})");
  std::lock_guard lock(windows.mutex);
  // The first window closes when the second sign-in takes over, the second when its own pair
  // arrives.
  EXPECT_EQ(windows.closed,
            (std::vector<std::string>{windows.opened[0].label, windows.opened[1].label}));
}

TEST(LoginWindow, FailuresBeforeAndAfterTheWindowOpens) {
  FakeWindows windows;
  LoginWindows open;
  // Runs one sign-in to its end on the shared registry, so it suits just those cases that end
  // without a navigation.
  const auto run = [&](const std::string& url, const shell::LoginWindowFactory& factory,
                       WebviewLimits limits = {}) {
    return text_of(finish(start_oauth_webview(url, factory, backend, open, limits)));
  };
  EXPECT_EQ(run("/relative/path", windows.factory()),
            "server: URL inválida: relative URL without a base");
  EXPECT_EQ(run("https://", windows.factory()), "server: URL inválida: empty host");
  EXPECT_EQ(run("https://p.example/", windows.factory()),
            "server: URL inválida: no return address (`success`)");
  EXPECT_EQ(run("https://p.example/?success=javascript%3Aalert(1)", windows.factory()),
            "server: URL inválida: a return address is not an http or https address");
  // The four addresses above were refused before the factory was asked for a window.
  EXPECT_TRUE(windows.opened.empty());

  windows.failure = "cannot open display";
  EXPECT_EQ(run(token_url, windows.factory()),
            "server: Error al crear la ventana de inicio de sesión: cannot open display");
  // A nullptr makes an empty factory, which must be reported as an error and not called.
  EXPECT_EQ(run(token_url, nullptr),
            "server: Error al crear la ventana de inicio de sesión: no window system");
  EXPECT_TRUE(windows.closed.empty());

  // Nobody comes back: the window is closed at the deadline.
  windows.failure.reset();
  // With a deadline of 300 ms and no navigation, the wait itself has to end the sign-in.
  EXPECT_EQ(run(token_url, windows.factory(), {300ms}), timed_out);
  ASSERT_EQ(windows.opened.size(), 1u);
  EXPECT_EQ(windows.closed, std::vector<std::string>{windows.opened[0].label});
}

TEST(LoginWindow, LabelsCountNanosecondsSince1970) {
  using namespace std::chrono;
  EXPECT_EQ(login_window_label(system_clock::time_point(seconds(1'700'000'000))),
            "oauth_1700000000000000000");
  // Five seconds before 1970 would be a negative count; the label stops at 0 instead.
  EXPECT_EQ(login_window_label(system_clock::time_point(-seconds(5))), "oauth_0");
}

}  // namespace
}  // namespace varqo::auth
