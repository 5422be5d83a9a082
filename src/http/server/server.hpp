#pragma once

// One server of the HTTP/1.1 core that every local server of the app runs
// on (mock servers, sign-in callback servers): a listener and one task per
// connection on the server loops, answering through a router. Beast and
// Asio's sockets stay inside this folder's sources.

#include <cstddef>
#include <cstdint>
#include <memory>

#include <boost/asio/awaitable.hpp>
#include <boost/system/error_code.hpp>

#include "http/server/limits.hpp"
#include "http/server/router.hpp"

namespace varqo::http {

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
