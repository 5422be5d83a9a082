// The router: the route a request takes, the refusal of what that route
// cannot read, and the handler's answer.

#include "http/server/router.hpp"

#include <algorithm>

#include <boost/asio/use_awaitable.hpp>

#include "lib/text.hpp"
#include "lib/utf8.hpp"

namespace varqo::http {
namespace {

Response plain(std::uint16_t status, std::string text) {
  Response response;
  response.status = status;
  response.set_header("content-type", "text/plain; charset=utf-8");
  response.body = std::move(text);
  return response;
}

// The query as a map; false when a decoded key or value is not UTF-8.
bool parse_query(std::string_view query, std::map<std::string, std::string>& out) {
  // Splits at each "&" and then at the first "=": "a=1&&b&a=2" skips the empty pair and gives a =
  // "2" and b = "", since a later value replaces an earlier one. On false, `out` keeps the pairs
  // read so far.
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    const auto eq = pair.find('=');
    std::string key = percent_decode(pair.substr(0, eq), true);
    std::string value =
        eq == std::string_view::npos ? std::string() : percent_decode(pair.substr(eq + 1), true);
    if (!is_valid_utf8(key) || !is_valid_utf8(value)) return false;
    out.insert_or_assign(std::move(key), std::move(value));
  }
  return true;
}

}  // namespace

void Router::add(std::string path, Extract extract, Handler handler) {
  add(std::move(path), {}, extract, std::move(handler));
}

void Router::add(std::string path, std::vector<std::string> methods, Extract extract,
                 Handler handler) {
  exact_.push_back({std::move(path), std::move(methods), extract, std::move(handler)});
}

void Router::add_catch_all(Extract extract, Handler handler) {
  // The empty path is not compared with anything; a second call replaces the first catch-all.
  catch_all_ = Route{"", {}, extract, std::move(handler)};
}

boost::asio::awaitable<Response> Router::route(Request request) const {
  const Route* route = nullptr;
  // There is no early exit, so among routes with the same path the one added last is taken, along
  // with its method list.
  for (const auto& candidate : exact_)
    if (candidate.path == request.path) route = &candidate;
  // The catch-all is tried only when no exact path matched, and "/" alone falls through to 404.
  // For "/a%20b" the capture is "a b".
  if (!route && catch_all_ && request.path.size() > 1 && request.path.front() == '/') {
    request.capture = percent_decode(std::string_view(request.path).substr(1), false);
    if (!is_valid_utf8(request.capture)) co_return plain(400, "Invalid URL: the path is not UTF-8");
    route = &*catch_all_;
  }
  if (!route) co_return Response{404, {}, {}, {}, {}, {}};
  const auto& methods = route->methods;
  // The method is checked before the query and body, so a wrong method gets 405 even when those
  // are unreadable.
  if (!methods.empty() &&
      std::find(methods.begin(), methods.end(), request.method) == methods.end()) {
    std::string allow;
    for (const auto& method : methods) allow += (allow.empty() ? "" : ",") + method;
    co_return Response{405, {{"allow", std::move(allow)}}, {}, {}, {}, {}};
  }
  if (route->extract.query && !parse_query(request.query, request.params))
    co_return plain(400, "Failed to deserialize query string: invalid UTF-8");
  if (route->extract.body && !is_valid_utf8(request.body))
    co_return plain(400, "Request body didn't contain valid UTF-8: invalid utf-8 sequence");
  // The handler takes the request by reference; it lives in this coroutine's frame, which lasts
  // until the handler has finished. `route` points into the router, so the router must stay alive
  // and unchanged until then.
  co_return co_await route->handler(request);
}

}  // namespace varqo::http
