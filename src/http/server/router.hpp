#pragma once

// The router of a server: exact paths (each for all methods or a list of
// them) and one catch-all, each with a handler, a plain function of the
// request.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "http/server/request.hpp"
#include "http/server/response.hpp"

namespace varqo::http {

using Handler = std::function<boost::asio::awaitable<Response>(Request&)>;

// What a route needs from the request before its handler runs. A request
// whose query or body cannot be read as such is refused by the router.
struct Extract {
  bool query = false;  // the query as a map of UTF-8 texts
  bool body = false;   // the body as UTF-8 text
};

class Router {
 public:
  // A route for every method.
  void add(std::string path, Extract extract, Handler handler);
  // A route for the listed methods only (matched exactly, letter case kept);
  // other methods on the path get 405 with an "allow" header.
  void add(std::string path, std::vector<std::string> methods, Extract extract, Handler handler);
  // Every path with at least one character after the leading "/".
  void add_catch_all(Extract extract, Handler handler);

  // The route's answer, the router's refusal, or 404 / 405 with an empty
  // body.
  boost::asio::awaitable<Response> route(Request request) const;

 private:
  struct Route {
    std::string path;
    std::vector<std::string> methods;  // empty: every method
    Extract extract;
    Handler handler;
  };
  std::vector<Route> exact_;
  std::optional<Route> catch_all_;
};

}  // namespace varqo::http
