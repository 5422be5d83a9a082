#pragma once

// One connection's loop, on the server loop its socket belongs to: reads
// requests, hands them to the router, writes the answers, refuses what it
// cannot read, and closes the socket when a deadline passes.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "http/server/limits.hpp"
#include "http/server/response.hpp"
#include "http/server/router.hpp"
#include "http/server/socket.hpp"

namespace boost::beast {
template <class Allocator>
class basic_flat_buffer;
}

namespace varqo::http::server_detail {

class RequestReader;

// Its timer is armed lazily: each operation only moves the deadline, and
// the timer, when it fires early, waits again for the deadline then in
// force. A deadline that passes closes the socket, which ends any operation
// under way (and any that a composed read or write starts next).
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  explicit Connection(StreamSocket socket);

  // Serves requests until the peer leaves, a refusal or a deadline ends the
  // connection, or `stopping` is set; then closes the socket. `router` and
  // `limits` must outlive the call.
  boost::asio::awaitable<void> serve(const Router& router, const Limits& limits,
                                     const std::atomic<bool>& stopping);

  // Where a connection's time goes. Only `handling` is the server's own.
  enum class Phase : unsigned char {
    waiting,    // for its next request, or for the rest of its header
    receiving,  // the rest of its body
    handling,   // the router and the handler have the request
    answering,  // the peer is still taking the answer
  };

  // Marks the connection as waiting for its next request, from now on.
  void wait_for_request() { enter(Phase::waiting); }
  // Closes the connection unless a request has begun on it meanwhile; runs
  // on the connection's loop.
  void close_if_waiting();
  // Closes the connection unless it has made progress since `since` or its
  // request is with its handler; runs on the connection's loop.
  void close_if_stalled(Clock::rep since);
  // Read by the listener from its own thread.
  Phase phase() const { return phase_.load(std::memory_order_relaxed); }
  // Since when the connection has been in its phase.
  Clock::rep phase_since() const { return since_.load(std::memory_order_relaxed); }
  LoopExecutor executor() { return socket_.get_executor(); }

 private:
  using Buffer = boost::beast::basic_flat_buffer<std::allocator<char>>;

  void enter(Phase phase) {
    since_.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
    phase_.store(phase, std::memory_order_relaxed);
  }
  void expires_at(Clock::time_point deadline);
  void expires_after(std::chrono::milliseconds limit) { expires_at(Clock::now() + limit); }
  void no_deadline() { deadline_ = Clock::time_point::max(); }
  void watch();
  void fired();
  void end();

  boost::asio::awaitable<boost::system::error_code> read(Buffer& buffer, RequestReader& parser,
                                                         bool whole);
  template <class Buffers>
  std::optional<std::size_t> send_now(const Buffers& buffers);
  template <class Buffers>
  boost::asio::awaitable<bool> write(const Buffers& buffers, Clock::time_point deadline,
                                     std::optional<std::size_t> sent = std::nullopt);
  boost::asio::awaitable<bool> send(std::string_view body, std::chrono::milliseconds limit);
  boost::asio::awaitable<bool> send_stream(BodyStream& body, std::chrono::milliseconds limit);
  boost::asio::awaitable<void> drop_rest(std::chrono::milliseconds limit);

  Socket socket_;
  Timer timer_;
  Clock::time_point deadline_ = Clock::time_point::max();
  Clock::time_point armed_ = Clock::time_point::max();
  std::atomic<Phase> phase_{Phase::waiting};
  std::atomic<Clock::rep> since_{0};
  bool ended_ = false;  // the timer must not wait again
  std::string head_;    // the answer's header block, reused
};

}  // namespace varqo::http::server_detail
