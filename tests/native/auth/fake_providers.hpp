#pragma once

// Fake GitHub and Google on 127.0.0.1, each base address its own server so a
// request sent to the wrong base shows, and a test "browser" that follows the
// authorisation address (the fake answers with a redirect to the callback,
// as the real provider does) the way the system browser would.

#include <curl/curl.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "auth/code_flow.hpp"
#include "http/server/server.hpp"
#include "lib/command_error.hpp"
#include "lib/runtime.hpp"
#include "lib/text.hpp"
#include "support/loopback_server.hpp"
#include "support/run_task.hpp"

namespace varqo::auth::testing {

using varqo::testing::LoopbackServer;
using varqo::testing::ReceivedRequest;
using varqo::testing::ServerReply;

inline ServerReply json_reply(const std::string& body, int status = 200) {
  return varqo::testing::respond(status, status == 200 ? "OK" : "Error",
                                 {"Content-Type: application/json; charset=utf-8"}, body);
}

// The decoded value of `key` in a request target's query (last one wins).
inline std::optional<std::string> query_value(const std::string& target, const std::string& key) {
  const auto mark = target.find('?');
  if (mark == std::string::npos) return std::nullopt;
  std::optional<std::string> found;
  std::string_view query = std::string_view(target).substr(mark + 1);
  while (!query.empty()) {
    const auto amp = query.find('&');
    const auto pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    const auto eq = pair.find('=');
    if (varqo::percent_decode(pair.substr(0, eq), true) != key) continue;
    found = eq == std::string_view::npos ? "" : varqo::percent_decode(pair.substr(eq + 1), true);
  }
  return found;
}

// The query of a target as it was sent ("a=1&b=2").
inline std::string raw_query(const std::string& target) {
  const auto mark = target.find('?');
  return mark == std::string::npos ? "" : target.substr(mark + 1);
}

// What the fake's authorisation page redirects to, given the request's
// redirect_uri and state.
using AuthorizeAnswer =
    std::function<std::string(const std::string& redirect_uri, const std::string& state)>;

inline std::string with_code(const std::string& redirect_uri, const std::string& state) {
  return redirect_uri + "?code=the-code&state=" + state;
}

// Answers are read when a request arrives, so a test sets them before it
// starts the sign-in. `nullopt` replies close the connection unanswered.
struct FakeProviders {
  std::mutex mutex;
  AuthorizeAnswer authorize = with_code;
  std::function<ServerReply()> github_token = [] {
    return json_reply(R"({"access_token":"gho_tok","token_type":"bearer","scope":"user:email"})");
  };
  std::function<ServerReply()> github_emails = [] {
    return json_reply(
        R"([{"email":"other@example.com","primary":false},{"email":"ana@example.com","primary":true}])");
  };
  std::function<ServerReply()> github_user = [] {
    return json_reply(R"({"login":"ana","name":"Ana Pérez"})");
  };
  std::function<ServerReply()> google_token = [] {
    return json_reply(R"({"access_token":"ya29.tok","expires_in":3599,"token_type":"Bearer"})");
  };
  std::function<ServerReply()> google_info = [] {
    return json_reply(R"({"email":"bo@example.com","name":"Bo","given_name":"B"})");
  };

  ServerReply answer_authorize(const ReceivedRequest& r) {
    const auto redirect = query_value(r.target, "redirect_uri").value_or("");
    const auto state = query_value(r.target, "state").value_or("");
    AuthorizeAnswer answer;
    {
      std::lock_guard lock(mutex);
      answer = authorize;
    }
    return varqo::testing::respond(302, "Found", {"Location: " + answer(redirect, state)}, "");
  }
  ServerReply route(const std::function<ServerReply()>& answer) {
    std::function<ServerReply()> copy;
    {
      std::lock_guard lock(mutex);
      copy = answer;
    }
    return copy();
  }
  static ServerReply not_found() { return varqo::testing::respond(404, "Not Found", {}, ""); }

  static std::string path(const ReceivedRequest& r) {
    return r.target.substr(0, r.target.find('?'));
  }

  LoopbackServer github_web{[this](const ReceivedRequest& r) {
    if (path(r) == "/login/oauth/authorize") return answer_authorize(r);
    if (path(r) == "/login/oauth/access_token") return route(github_token);
    return not_found();
  }};
  LoopbackServer github_api{[this](const ReceivedRequest& r) {
    if (path(r) == "/user/emails") return route(github_emails);
    if (path(r) == "/user") return route(github_user);
    return not_found();
  }};
  LoopbackServer google_auth{[this](const ReceivedRequest& r) {
    return path(r) == "/o/oauth2/v2/auth" ? answer_authorize(r) : not_found();
  }};
  LoopbackServer google_token_server{[this](const ReceivedRequest& r) {
    return path(r) == "/token" ? route(google_token) : not_found();
  }};
  LoopbackServer google_api{[this](const ReceivedRequest& r) {
    return path(r) == "/oauth2/v2/userinfo" ? route(google_info) : not_found();
  }};

  ProviderAddresses addresses() const {
    return {github_web.url(""), github_api.url(""), google_auth.url(""),
            google_token_server.url(""), google_api.url("")};
  }
};

// The page a browser ended on.
struct Visit {
  long status = 0;
  std::string url;
  std::string body;
};

inline Visit browse(const std::string& url, bool follow = true) {
  Visit visit;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 20000L);
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(
      curl, CURLOPT_WRITEFUNCTION, +[](char* p, size_t s, size_t n, void* u) {
        static_cast<std::string*>(u)->append(p, s * n);
        return s * n;
      });
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &visit.body);
  curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &visit.status);
  char* effective = nullptr;
  curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
  if (effective) visit.url = effective;
  curl_easy_cleanup(curl);
  return visit;
}

// Stands in for the system browser: opens each address on its own thread,
// following redirects, and keeps what it saw.
class TestBrowser {
 public:
  ~TestBrowser() {
    for (auto& thread : threads_) thread.join();
  }

  OpenBrowser opener() {
    return [this](const std::string& url) -> std::optional<std::string> {
      std::lock_guard lock(mutex_);
      opened_.push_back(url);
      threads_.emplace_back([this, url] {
        Visit visit = browse(url);
        std::lock_guard inner(mutex_);
        visits_.push_back(std::move(visit));
      });
      return std::nullopt;
    };
  }

  std::vector<std::string> opened() {
    std::lock_guard lock(mutex_);
    return opened_;
  }
  // Waits until `at_least` pages were opened and have finished loading.
  std::vector<Visit> visits(std::size_t at_least = 1) {
    for (int i = 0; i < 1000 && opened().size() < at_least; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(mutex_);
      threads.swap(threads_);
    }
    for (auto& thread : threads) thread.join();
    std::lock_guard lock(mutex_);
    return visits_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> opened_;
  std::vector<Visit> visits_;
  std::vector<std::thread> threads_;
};

template <class T>
boost::asio::awaitable<void> deliver(boost::asio::awaitable<Result<T>> task,
                                     std::shared_ptr<std::promise<Result<T>>> promise) {
  promise->set_value(co_await std::move(task));
}

// Starts a command body on the runtime; its result arrives in the future.
template <class T>
std::future<Result<T>> start(boost::asio::awaitable<Result<T>> task) {
  auto promise = std::make_shared<std::promise<Result<T>>>();
  auto future = promise->get_future();
  boost::asio::co_spawn(runtime_executor(), deliver(std::move(task), promise),
                        boost::asio::detached);
  return future;
}

template <class T>
Result<T> finish(std::future<Result<T>>& future,
                 std::chrono::seconds limit = std::chrono::seconds(60)) {
  if (future.wait_for(limit) != std::future_status::ready) throw std::runtime_error("no answer");
  return future.get();
}

template <class T>
Result<T> finish(boost::asio::awaitable<Result<T>> task) {
  return varqo::testing::run(std::move(task));
}

}  // namespace varqo::auth::testing
