// One connection's loop, on the server loop its socket belongs to: a
// connection's coroutine, its socket and its deadline timer live on that one
// loop, so nothing of a connection needs a strand.

#include "http/server/connection.hpp"

// GCC 12 pairs Asio's coroutine frame allocator (aligned_alloc inside
// thread_info_base) with its sized delete once `serve` is inlined, and warns
// of a mismatch that is not there: the frame is freed by the same cache
// that allocated it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>

#include <boost/asio/buffer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_suffix.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/read_size.hpp>
#include <boost/beast/http/error.hpp>

#include "http/server/head.hpp"
#include "http/server/request_reader.hpp"
#include "lib/memory.hpp"

namespace varqo::http::server_detail {
namespace {

using asio::awaitable;

const std::optional<std::string> no_lines;

// What a request that cannot be read is answered before the connection
// closes. Any other failure (a peer that left or was too slow) ends the
// connection without an answer.
struct Refusal {
  unsigned status;
  std::string_view text;
};
constexpr Refusal bad_request{400, "Bad Request"};
struct RefusedError {
  bhttp::error error;
  Refusal refusal;
};
constexpr std::array<RefusedError, 2> refused_errors{{
    {bhttp::error::header_limit, {431, "Request header fields too large"}},
    {bhttp::error::body_limit, {413, "Failed to buffer the request body: length limit exceeded"}},
}};

std::optional<Refusal> refusal_for(const boost::system::error_code& error) {
  for (const auto& refused : refused_errors)
    if (error == refused.error) return refused.refusal;
  if (is_parse_error(error)) return bad_request;
  return std::nullopt;
}

}  // namespace

Connection::Connection(StreamSocket socket)
    : socket_(std::move(socket)), timer_(socket_.get_executor()) {}

void Connection::close_if_waiting() {
  if (phase() != Phase::waiting) return;
  boost::system::error_code ignored;
  socket_.close(ignored);
}

void Connection::close_if_stalled(Clock::rep since) {
  if (phase() == Phase::handling || phase_since() != since) return;
  boost::system::error_code ignored;
  socket_.close(ignored);
}

void Connection::expires_at(Clock::time_point deadline) {
  deadline_ = deadline;
  if (deadline_ < armed_) {
    armed_ = deadline_;
    timer_.expires_at(armed_);  // cancels the wait under way, if any
    watch();
  }
}

void Connection::watch() {
  timer_.async_wait([self = shared_from_this()](boost::system::error_code error) {
    if (!error) self->fired();
  });
}

void Connection::fired() {
  armed_ = Clock::time_point::max();
  if (ended_) return;
  if (deadline_ <= Clock::now()) {
    boost::system::error_code ignored;
    socket_.close(ignored);
    return;
  }
  if (deadline_ == Clock::time_point::max()) return;
  armed_ = deadline_;
  timer_.expires_at(armed_);
  watch();
}

void Connection::end() {
  ended_ = true;
  timer_.cancel();
}

// Reads into `parser` until its header (or, when `whole`, the whole message)
// is complete, as http::async_read_header and http::async_read do, but
// parses bytes already buffered at once instead of posting a completion.
awaitable<boost::system::error_code> Connection::read(Buffer& buffer, RequestReader& parser,
                                                      bool whole) {
  boost::system::error_code error;
  while (!(whole ? parser.is_done() : parser.is_header_done())) {
    if (buffer.size() > 0) {
      const auto used = parser.put(buffer.data(), error);
      buffer.consume(used);
      if (error != bhttp::error::need_more) {
        if (error) break;
        continue;
      }
    }
    const auto size = beast::read_size(buffer, 65536);
    if (size == 0 || buffer.max_size() - buffer.size() < size) {
      error = bhttp::error::buffer_overflow;
      break;
    }
    // Only the first read of a request may leave the socket marked as
    // drained: a peer that sent the rest of its request and its end of
    // stream before the read would otherwise never be heard again, as no
    // new data would arrive to wake the next read.
    auto [read_error, n] =
        parser.got_some() ? co_await socket_.async_read_some(buffer.prepare(size), use_tuple)
                          : co_await socket_.async_read_draining(buffer.prepare(size), use_tuple);
    buffer.commit(n);
    if (read_error == asio::error::eof) {
      if (parser.got_some()) {
        error = {};
        parser.put_eof(error);
      } else {
        error = bhttp::error::end_of_stream;
      }
      break;
    }
    if (read_error) {
      error = read_error;
      break;
    }
  }
  co_return error;
}

// Sends at once what the socket takes: how much, or nullopt when the
// connection failed.
template <class Buffers>
std::optional<std::size_t> Connection::send_now(const Buffers& buffers) {
  boost::system::error_code error;
  const std::size_t sent = socket_.send(buffers, 0, error);
  if (error == asio::error::would_block) return 0;
  if (error) return std::nullopt;
  return sent;
}

// Sends at once what the socket takes (unless the caller did, `sent` bytes)
// and waits only for the rest, until `deadline` at the latest: an answer that
// fits the socket's buffer costs no round through the loop.
template <class Buffers>
awaitable<bool> Connection::write(const Buffers& buffers, Clock::time_point deadline,
                                  std::optional<std::size_t> sent) {
  if (!sent) sent = send_now(buffers);
  if (!sent) co_return false;
  beast::buffers_suffix<Buffers> rest(buffers);
  rest.consume(*sent);
  if (beast::buffer_bytes(rest) == 0) co_return true;
  expires_at(deadline);
  auto [write_error, n] = co_await asio::async_write(socket_, rest, use_tuple);
  (void)n;
  co_return !write_error;
}

// The head in `head_` and the body, in one write.
awaitable<bool> Connection::send(std::string_view body, std::chrono::milliseconds limit) {
  const std::array<asio::const_buffer, 2> buffers{asio::buffer(head_), asio::buffer(body)};
  co_return co_await write(buffers, Clock::now() + limit);
}

// The head, then the body piece by piece, so at most one piece is held; the
// whole answer has one deadline, which no piece moves.
awaitable<bool> Connection::send_stream(BodyStream& body, std::chrono::milliseconds limit) {
  enter(Phase::answering);
  const auto deadline = Clock::now() + limit;
  if (!co_await write(asio::buffer(head_), deadline)) co_return false;
  std::uint64_t left = body.length;
  std::string piece;
  for (bool more = true; more;) {
    piece.clear();
    more = body.next(piece);
    if (piece.size() > left) co_return false;
    left -= piece.size();
    if (piece.empty()) continue;
    if (!co_await write(asio::buffer(piece), deadline)) co_return false;
  }
  co_return left == 0;
}

awaitable<void> Connection::drop_rest(std::chrono::milliseconds limit) {
  // One deadline for the whole drain.
  expires_after(limit);
  char sink[16 * 1024];
  for (;;) {
    auto [error, n] = co_await socket_.async_read_some(asio::buffer(sink), use_tuple);
    (void)n;
    if (error) break;
  }
}

awaitable<void> Connection::serve(const Router& router, const Limits& limits,
                                  const std::atomic<bool>& stopping) {
  // Bounded, so a peer cannot make the server hold an endless chunk line or
  // trailer block: such a request fails to parse instead.
  Buffer buffer(std::max(limits.read_buffer_bytes, limits.header_bytes));
  std::optional<Refusal> refusal;  // once set, the request may still be arriving
  bool held_large = false;
  try {
    for (bool first = true; !stopping.load(); first = false) {
      // The listener marked the first wait when it accepted the connection.
      if (!first) wait_for_request();
      RequestReader parser;
      parser.held_large = &held_large;
      parser.header_limit(static_cast<std::uint32_t>(limits.header_bytes));
      parser.body_limit(limits.body_bytes);
      expires_after(limits.header_timeout);
      if (const auto error = co_await read(buffer, parser, false)) {
        refusal = refusal_for(error);
        break;
      }
      if (parser.unreadable_coding) {
        refusal = bad_request;
        break;
      }
      if (!parser.is_done()) {
        enter(Phase::receiving);
        if (parser.expects_continue) {
          static constexpr std::string_view go_on = "HTTP/1.1 100 Continue\r\n\r\n";
          if (!co_await write(asio::buffer(go_on.data(), go_on.size()),
                              Clock::now() + limits.answer_timeout))
            break;
        }
        expires_after(limits.body_timeout);
        if (const auto error = co_await read(buffer, parser, true)) {
          refusal = refusal_for(error);
          break;
        }
      }
      phase_.store(Phase::handling, std::memory_order_relaxed);
      no_deadline();
      const bool head = parser.method == "HEAD";
      const bool keep_alive = parser.wants_keep_alive();
      const unsigned version = parser.version;

      Request request;
      request.method = std::move(parser.method);
      const std::string_view target = parser.target;
      const auto mark = target.find('?');
      request.path = std::string(target.substr(0, mark));
      if (mark != std::string_view::npos) request.query = std::string(target.substr(mark + 1));
      request.body = std::move(parser.body);

      Response routed;
      try {
        routed = co_await router.route(std::move(request));
      } catch (const std::exception&) {
        routed = Response{500, {}, {}, {}, {}, {}};
      }
      const Response& answer = routed.sent();
      unsigned status = answer.status;
      if (status < 100 || status > 999) status = 500;

      // Answers that cannot carry a body go out without one.
      const bool bodiless = status < 200 || status == 204 || status == 304;
      const bool closing = !keep_alive || stopping.load() || status < 200;
      std::optional<std::uint64_t> length;
      if (!bodiless) length = answer.stream ? answer.stream->length : answer.body.size();
      head_.clear();
      const auto& lines = answer.shared_headers ? answer.shared_headers->lines() : no_lines;
      const Headers& headers = answer.sent_headers();
      if (lines) {
        write_head_with_lines(head_, version, status, *lines, !closing, length);
      } else if (!write_head(head_, version, status, headers, !closing, length)) {
        write_head_generally(head_, version, status, headers, !closing, length);
      }
      if (answer.stream && !bodiless && !head) {
        // Prepared answers have no stream: this one is the handler's own.
        if (!co_await send_stream(*routed.stream, limits.answer_timeout)) break;
      } else {
        const std::string_view body = bodiless || head ? std::string_view() : answer.body;
        const std::array<asio::const_buffer, 2> buffers{asio::buffer(head_), asio::buffer(body)};
        // Most answers fit the socket's buffer: sent without a coroutine.
        const auto sent = send_now(buffers);
        if (!sent) break;
        if (*sent < beast::buffer_bytes(buffers)) {
          enter(Phase::answering);
          if (!co_await write(buffers, Clock::now() + limits.answer_timeout, sent)) break;
        }
      }
      if (held_large) {
        held_large = false;
        give_back_freed_memory_soon();
      }
      if (closing) break;
    }
    if (refusal) {
      head_.clear();
      write_refusal_head(head_, refusal->status, refusal->text);
      co_await send(refusal->text, limits.answer_timeout);
    }
  } catch (const std::exception& e) {
    // Memory running out while a large request is read, for one: this
    // connection ends, the server and its other connections go on.
    std::fprintf(stderr, "varqo: a local server's connection ended on an error: %s\n", e.what());
  }
  boost::system::error_code ignored;
  socket_.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  if (refusal) co_await drop_rest(limits.linger_timeout);
  socket_.close(ignored);
  end();
  if (held_large) give_back_freed_memory_soon();
}

}  // namespace varqo::http::server_detail
