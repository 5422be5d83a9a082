#include "mock/mock_handlers.hpp"

#include <algorithm>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "http/http_text.hpp"
#include "mock/mock_data.hpp"
#include "mock/mock_headers.hpp"

namespace varqo::mock {
namespace {

namespace asio = boost::asio;
using asio::awaitable;
using http::Response;

std::string_view trim_slashes(std::string_view text) {
  while (!text.empty() && text.front() == '/') text.remove_prefix(1);
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return text;
}

Response empty_with_cors(std::uint16_t status) {
  Response response;
  response.status = status;
  add_cors_headers(response);
  return response;
}

std::optional<std::uint64_t> paging_value(const std::map<std::string, std::string>& params,
                                          const std::string& key) {
  const auto found = params.find(key);
  if (found == params.end()) return std::nullopt;
  const auto n = parse_unsigned(found->second);
  if (!n || *n == 0) return std::nullopt;
  return n;
}

std::size_t window_size_after_expiry(MockServerState& state,
                                     std::chrono::steady_clock::time_point now) {
  auto& window = state.rateWindow;
  std::erase_if(window, [&](auto point) {
    return std::chrono::duration_cast<std::chrono::seconds>(now - point).count() >= 60;
  });
  return window.size();
}

}  // namespace

std::optional<std::string> resource_id_from_path(std::string_view base, std::string_view request) {
  const std::string_view b = trim_slashes(base), r = trim_slashes(request);
  if (http::equals_ignore_ascii_case(r, b)) return std::nullopt;
  if (!r.starts_with(b)) return std::nullopt;
  std::string_view rest = r.substr(b.size());
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  return std::string(rest);
}

namespace {

// Admits a request under the rate limit, counting it in the window.
awaitable<bool> admit(MockServerState& state) {
  auto guard = co_await state.rate_mutex.lock();
  const auto now = state.now();
  if (window_size_after_expiry(state, now) >= state.config.rateLimit) co_return false;
  state.rateWindow.push_back(now);
  co_return true;
}

Response rate_limited() {
  Response refused;
  refused.status = 429;
  refused.set_header("retry-after", "60");
  refused.set_header("x-ratelimit-remaining", "0");
  add_cors_headers(refused);
  return refused;
}

awaitable<std::size_t> window_size(MockServerState& state) {
  auto guard = co_await state.rate_mutex.lock();
  co_return state.rateWindow.size();
}

awaitable<void> delay(std::uint64_t delay_ms) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  const auto limit = std::chrono::milliseconds::max().count();
  const auto ms = delay_ms > static_cast<std::uint64_t>(limit) / 1000000
                      ? limit / 1000000
                      : static_cast<std::int64_t>(delay_ms);
  timer.expires_after(std::chrono::milliseconds(ms));
  co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
}

// Everything after admission, logging and the delay: no waiting, so it runs
// as a plain function and its many locals stay off the coroutine's frame,
// which then fits the loop's recycled frame memory instead of taking a
// fresh allocation per request. `window` is the rate window's size, read
// under a rate limit.
[[gnu::noinline]] Response answer_admitted(MockServerState& state, const http::Request& request,
                                           const std::string& method,
                                           std::optional<std::size_t> window) {
  std::uint16_t status = state.config.status;
  const std::vector<HeaderPair>* headers = &state.config.headers;
  const std::string* body = &state.config.body;
  std::size_t configured = 0;  // which of `answer_headers`
  for (const auto& per_method : state.config.methodConfigs) {
    ++configured;
    if (http::equals_ignore_ascii_case(per_method.method, method)) {
      status = per_method.status;
      headers = &per_method.headers;
      body = &per_method.body;
      break;
    }
  }
  if (headers == &state.config.headers) configured = 0;

  const auto id = resource_id_from_path(state.path, request.capture);
  const auto page = paging_value(request.params, "page");
  const auto limit = paging_value(request.params, "limit");
  // Without a rate limit, a GET answer depends only on the id and the paging
  // (and on the templates in it, checked below): made once, it is shared.
  const bool preparable = method == "GET" && state.config.rateLimit == 0;
  PreparedAnswers::Key key;
  if (preparable) {
    key = {id, page, limit};
    if (auto made = state.prepared.find(key)) {
      Response shared;
      shared.prepared = std::move(made);
      return shared;
    }
  }
  const Dataset data{state.config.fields, state.config.sampleData};
  MockAnswer answer;
  if (method == "DELETE") {
    answer = respond_delete(data, id, *body);
  } else if (method == "POST") {
    answer = respond_post(data, state.post_record, request.body, *body);
  } else if (method == "GET") {
    answer = respond_get(data, id, *body, status, page, limit);
  } else {
    answer = respond_update(data, id, request.body, *body);
  }

  // Fake-data templates make an answer differ each time.
  const bool draws = answer.body.find("{{$") != std::string::npos;
  Response response;
  response.status = answer.status;
  if (answer.body.find("{{") == std::string::npos) {
    response.body = std::move(answer.body);  // no template to expand
  } else {
    try {
      response.body = apply_env_vars(expand_templates(answer.body), state.config.envVars);
    } catch (const RandomSourceError&) {
      response.status = 500;
      response.body = "{\"error\":\"Fuente aleatoria del sistema no disponible\"}";
    }
  }

  if (!preparable && !answer.totalCount && !state.answer_headers.empty()) {
    // Held without a count: the state outlives the answer as it does this
    // task, and a count would be one more memory line every loop writes.
    response.shared_headers = {std::shared_ptr<void>(), state.answer_headers[configured].get()};
    return response;
  }
  response.set_header("content-type", "application/json");
  if (window) {
    const std::size_t n = *window;
    const std::uint64_t remaining = n > state.config.rateLimit ? 0 : state.config.rateLimit - n;
    response.set_header("x-ratelimit-remaining", std::to_string(remaining));
  }
  if (answer.totalCount) {
    response.set_header("x-total-count", std::to_string(*answer.totalCount));
    std::string base = "http://127.0.0.1:" + std::to_string(state.port);
    const auto trimmed = trim_slashes(state.path);
    if (!trimmed.empty()) {
      base += '/';
      base += trimmed;
    }
    auto link =
        pagination_link_header(base, *answer.totalCount, page.value_or(1), limit.value_or(10));
    if (http::is_header_value(link)) response.set_header("link", std::move(link));
  }
  add_configured_headers(response, *headers);
  if (preparable && !draws && response.body.size() <= PreparedAnswers::kBodyLimit) {
    Response shared;
    shared.prepared = std::make_shared<const http::PreparedResponse>(std::move(response));
    state.prepared.add(std::move(key), shared.prepared);
    return shared;
  }
  return response;
}

}  // namespace

awaitable<Response> handle_mock_request(const std::shared_ptr<MockServerState>& state,
                                        const http::Request& request) {
  if (request.method == "OPTIONS") co_return empty_with_cors(200);

  std::string method = request.method;
  for (char& c : method) c = http::to_ascii_upper(c);
  bool allowed = false;
  for (const auto& configured : state->config.methods)
    if (http::equals_ignore_ascii_case(configured, method)) allowed = true;
  if (!allowed) co_return empty_with_cors(405);

  if (state->config.rateLimit > 0 && !co_await admit(*state)) co_return rate_limited();

  {
    auto entry = std::make_shared<const RequestLogEntry>(
        RequestLogEntry{method, request.capture, request.body});
    MockServerState::Entry dropped;  // freed once the lock is released
    std::uint64_t sequence = 0;
    {
      auto& log = state->own_log();
      auto guard = log.mutex.try_lock();
      if (!guard) guard.emplace(co_await log.mutex.lock());
      sequence = state->log_sequence.fetch_add(1, std::memory_order_relaxed);
      dropped = log.history.push(sequence, std::move(entry));
    }
    // Other loops' logs are looked at only now and then, and after every
    // large body, so that what the logs hold stays near what the history
    // shows without every request touching every loop's lock.
    if (request.body.size() >= kLargeLogEntry || sequence % 16 == 0) state->forget_unseen(sequence);
  }

  if (state->config.delayMs > 0) co_await delay(state->config.delayMs);
  std::optional<std::size_t> window;
  if (state->config.rateLimit > 0) window = co_await window_size(*state);
  co_return answer_admitted(*state, request, method, window);
}

awaitable<Response> handle_inspect(std::shared_ptr<MockServerState> state) {
  const auto history = co_await state->history();
  Response response;
  if (!history.empty()) {
    write(response.body, *history.back());
  } else {
    response.status = 404;
    response.body = "{\"error\":\"No requests yet\"}";
  }
  response.set_header("content-type", "application/json");
  add_cors_headers(response);
  co_return response;
}

awaitable<Response> handle_history(std::shared_ptr<MockServerState> state) {
  auto history = std::make_shared<std::vector<MockServerState::Entry>>(co_await state->history());
  // Fifty bodies of control bytes write out to six times their size; sent
  // one entry at a time, a reader holds one entry's text, not the whole list.
  http::BodyStream stream;
  stream.length = 2 + (history->empty() ? 0 : history->size() - 1);
  for (const auto& entry : *history) stream.length += written_length(*entry);
  stream.next = [history, i = std::size_t{0}](std::string& out) mutable {
    if (i == 0) out += '[';
    if (i < history->size()) {
      if (i > 0) out += ',';
      write(out, *(*history)[i]);
      // Written entries are no longer this reader's to keep.
      (*history)[i++].reset();
    }
    if (i < history->size()) return true;
    out += ']';
    return false;
  };
  Response response;
  response.stream = std::move(stream);
  response.set_header("content-type", "application/json");
  add_cors_headers(response);
  co_return response;
}

http::Router mock_router(std::shared_ptr<MockServerState> state) {
  http::Router router;
  router.add("/__inspect", {}, [state](http::Request&) { return handle_inspect(state); });
  router.add("/__history", {}, [state](http::Request&) { return handle_history(state); });
  const auto mock = [state](http::Request& request) { return handle_mock_request(state, request); };
  router.add_catch_all({.query = true, .body = true}, mock);
  // An API without a base path is its server's root resource: its address
  // ends at "/", so that is where it answers (as the collection).
  if (state->path.find_first_not_of('/') == std::string::npos)
    router.add("/", {.query = true, .body = true}, mock);
  return router;
}

}  // namespace varqo::mock
