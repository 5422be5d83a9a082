#pragma once

// The HTTP/1.1 server core shared by every local server of the app (mock
// servers, sign-in callback servers): a listener and one task per connection
// on the server loops, a small router of exact paths (each for all methods or
// a list of them) and one catch-all, and handlers that are plain functions of
// a request. Beast and Asio's sockets stay inside this folder's sources.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/system/error_code.hpp>

#include "http/http_text.hpp"
#include "http/server/response.hpp"

namespace varqo::http {

struct Request {
  std::string method;   // as sent, letter case kept
  std::string path;     // the target's path, still percent-encoded
  std::string query;    // the target's query without "?", still encoded
  std::string capture;  // catch-all routes: the path after its first "/", decoded
  std::map<std::string, std::string> params;  // the decoded query (last value of a key wins)
  std::string body;
};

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

struct Limits {
  std::size_t header_bytes = 16 * 1024;
  std::size_t body_bytes = 2 * 1024 * 1024;
  // Bytes held from the socket at once (never less than `header_bytes`):
  // what a chunk line with its extensions or the trailer block must fit in.
  std::size_t read_buffer_bytes = 64 * 1024;
  // From the start of a request (or the end of the previous answer on a
  // kept-alive connection) until its header is complete.
  std::chrono::milliseconds header_timeout{30'000};
  // From the end of the header until the body is complete.
  std::chrono::milliseconds body_timeout{60'000};
  // From the first byte of an answer (or of a "100 Continue") until its
  // last is taken, however steadily the peer reads: a client that takes a
  // large answer a trickle at a time holds its connection no longer.
  std::chrono::milliseconds answer_timeout{60'000};
  // After a refusal, how long the rest of the request is read and dropped
  // before the connection closes. Closing on unread bytes would reset the
  // connection, and a client still sending would lose the answer.
  std::chrono::milliseconds linger_timeout{2'000};
  // Connections open at once. A server that has this many closes, for a new
  // one, the connection that has gone longest without progress: one waiting
  // for its next request at once, one whose body is still arriving or whose
  // answer is still being taken once it has been so for `slow_peer_grace`.
  // A connection whose request is with its handler (a mock's delay) is the
  // server's own doing and is never closed; when every connection is in one
  // of these states, new connections wait in the system's queue.
  std::size_t max_connections = 128;
  std::chrono::milliseconds slow_peer_grace{500};
};

// One listening server. Serving runs on the server loops until `shutdown`;
// the object lives while its accept task or any connection still runs.
class Server : public std::enable_shared_from_this<Server> {
 public:
  // Binds a listener on 127.0.0.1:port (0 = any free port). On failure,
  // `reading_address` (when given) tells a bound listener whose address could
  // not be read from one that could not be bound.
  static std::shared_ptr<Server> bind(std::uint16_t port, Limits limits,
                                      boost::system::error_code& error,
                                      bool* reading_address = nullptr);
  ~Server();

  std::uint16_t port() const { return port_; }
  // Starts serving with `router`; called once.
  void start(Router router);
  // Stops accepting and closes the listening socket at once; idle
  // connections close, a request being handled is answered first.
  void shutdown();
  // Completes once an earlier `shutdown` has closed the listening socket, so
  // that a new connection to the port is refused.
  boost::asio::awaitable<void> listener_closed();
  bool stopping() const;
  std::size_t open_connections() const;

  struct Impl;

 private:
  explicit Server(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  std::uint16_t port_ = 0;
};

}  // namespace varqo::http
