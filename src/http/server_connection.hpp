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

#include "http/server.hpp"
#include "http/server_socket.hpp"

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

  // Marks the connection as waiting for its next request, from now on.
  void wait_for_request();
  // Closes the connection unless a request has begun on it meanwhile; runs
  // on the connection's loop.
  void close_if_waiting();
  // A request is being read past its header, handled or answered. Read by
  // the listener from its own thread.
  bool busy() const { return busy_.load(std::memory_order_relaxed); }
  // Since when the connection has been waiting for its next request.
  Clock::rep waiting_since() const { return waiting_since_.load(std::memory_order_relaxed); }
  LoopExecutor executor() { return socket_.get_executor(); }

 private:
  using Buffer = boost::beast::basic_flat_buffer<std::allocator<char>>;

  void expires_after(std::chrono::milliseconds limit);
  void no_deadline() { deadline_ = Clock::time_point::max(); }
  void watch();
  void fired();
  void end();

  boost::asio::awaitable<boost::system::error_code> read(Buffer& buffer, RequestReader& parser,
                                                         bool whole);
  template <class Buffers>
  std::optional<std::size_t> send_now(const Buffers& buffers);
  template <class Buffers>
  boost::asio::awaitable<bool> write(const Buffers& buffers, std::chrono::milliseconds limit,
                                     std::optional<std::size_t> sent = std::nullopt);
  boost::asio::awaitable<bool> send(std::string_view body, std::chrono::milliseconds limit);
  boost::asio::awaitable<bool> send_stream(BodyStream& body, std::chrono::milliseconds limit);
  boost::asio::awaitable<void> drop_rest(std::chrono::milliseconds limit);

  Socket socket_;
  Timer timer_;
  Clock::time_point deadline_ = Clock::time_point::max();
  Clock::time_point armed_ = Clock::time_point::max();
  std::atomic<bool> busy_{false};
  std::atomic<Clock::rep> waiting_since_{0};
  bool ended_ = false;  // the timer must not wait again
  std::string head_;    // the answer's header block, reused
};

}  // namespace varqo::http::server_detail
