#pragma once

// A connection's socket and its draining read, on the connection's server
// loop: the only place that reaches into Asio's internals.

#include <chrono>
#include <memory>
#include <type_traits>
#include <utility>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/basic_stream_socket.hpp>
#include <boost/asio/basic_waitable_timer.hpp>
#include <boost/asio/detail/bind_handler.hpp>
#include <boost/asio/detail/fenced_block.hpp>
#include <boost/asio/detail/handler_alloc_helpers.hpp>
#include <boost/asio/detail/handler_work.hpp>
#include <boost/asio/detail/reactor.hpp>
#include <boost/asio/detail/reactor_op.hpp>
#include <boost/asio/detail/socket_ops.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace varqo::http::server_detail {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;
// Everything of a connection runs on one server loop, so its parts are
// typed with that loop's executor.
using LoopExecutor = asio::io_context::executor_type;
using StreamSocket = asio::basic_stream_socket<asio::ip::tcp, LoopExecutor>;
using Acceptor = asio::basic_socket_acceptor<asio::ip::tcp, LoopExecutor>;
using Timer = asio::basic_waitable_timer<Clock, asio::wait_traits<Clock>, LoopExecutor>;
inline constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

// A read from a socket that tells the loop's reactor when it emptied the
// socket. The reactor tries each read at once before waiting for the socket
// to become readable, and (in the Boost this builds with) keeps trying first
// even after a read came back short, so on a keep-alive connection nearly
// every request cost a receive that failed with EAGAIN. A read that gets
// fewer bytes than it asked for has drained the socket: the next read waits
// until the reactor sees new data arrive, as it then tries at once again.
template <class Handler>
class DrainingRead : public asio::detail::reactor_op {
 public:
  BOOST_ASIO_DEFINE_HANDLER_PTR(DrainingRead);

  DrainingRead(asio::detail::socket_type socket, asio::mutable_buffer buffer, Handler& handler,
               const asio::any_io_executor& io_executor)
      : reactor_op(boost::system::error_code(), &DrainingRead::perform_read,
                   &DrainingRead::complete_read),
        socket_(socket),
        buffer_(buffer),
        handler_(std::move(handler)),
        work_(handler_, io_executor) {}

 private:
  static status perform_read(reactor_op* base) {
    auto* op = static_cast<DrainingRead*>(base);
    if (!asio::detail::socket_ops::non_blocking_recv1(op->socket_, op->buffer_.data(),
                                                      op->buffer_.size(), 0, true, op->ec_,
                                                      op->bytes_transferred_))
      return not_done;
    return op->bytes_transferred_ < op->buffer_.size() ? done_and_exhausted : done;
  }

  // As Asio completes its own reads: the operation's memory goes back to
  // the handler's allocator before the handler runs.
  static void complete_read(void* owner, asio::detail::operation* base,
                            const boost::system::error_code&, std::size_t) {
    auto* op = static_cast<DrainingRead*>(base);
    ptr p = {std::addressof(op->handler_), op, op};
    asio::detail::handler_work<Handler, asio::any_io_executor> work(std::move(op->work_));
    asio::detail::binder2<Handler, boost::system::error_code, std::size_t> handler(
        op->handler_, op->ec_, op->bytes_transferred_);
    p.h = std::addressof(handler.handler_);
    p.reset();
    if (owner) {
      asio::detail::fenced_block fence(asio::detail::fenced_block::half);
      work.complete(handler, handler.handler_);
    }
  }

  asio::detail::socket_type socket_;
  asio::mutable_buffer buffer_;
  Handler handler_;
  // Typed as the coroutines' executor, so that a handler bound to this
  // socket's loop is recognised as such and resumed directly instead of
  // through a dispatch that takes work and wraps the completion.
  asio::detail::handler_work<Handler, asio::any_io_executor> work_;
};

// A connection's socket, with the read above.
class Socket : public StreamSocket {
 public:
  explicit Socket(StreamSocket&& socket)
      : StreamSocket(std::move(socket)),
        reactor_(asio::use_service<asio::detail::reactor>(
            asio::query(get_executor(), asio::execution::context))) {}

  template <class Token>
  auto async_read_draining(asio::mutable_buffer buffer, Token&& token) {
    return asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
        [this](auto&& handler, asio::mutable_buffer into) { start_read(handler, into); }, token,
        buffer);
  }

 private:
  template <class Handler>
  void start_read(Handler& handler, asio::mutable_buffer buffer) {
    using Read = DrainingRead<std::decay_t<Handler>>;
    auto& impl = impl_.get_implementation();
    // A blocking socket or an empty buffer takes Asio's own path.
    if (!(impl.state_ & asio::detail::socket_ops::non_blocking) || buffer.size() == 0) {
      async_read_some(buffer, std::move(handler));
      return;
    }
    typename Read::ptr p = {std::addressof(handler), Read::ptr::allocate(handler), nullptr};
    p.p = new (p.v) Read(impl.socket_, buffer, handler, asio::any_io_executor(get_executor()));
    reactor_.start_op(asio::detail::reactor::read_op, impl.socket_, impl.reactor_data_, p.p, false,
                      true);
    p.v = p.p = nullptr;
  }

  asio::detail::reactor& reactor_;
};

}  // namespace varqo::http::server_detail
