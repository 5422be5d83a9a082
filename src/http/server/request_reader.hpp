#pragma once

// Reads one request from a connection's bytes into the parts the router
// needs, on the connection's server loop.

#include <cstddef>
#include <cstdint>
#include <string>

#include <boost/beast/http/basic_parser.hpp>
#include <boost/system/error_code.hpp>

namespace varqo::http::server_detail {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;

// Bytes that are not HTTP, as opposed to a peer that went away or was slow.
bool is_parse_error(const boost::system::error_code& error);

// The parts of a request the router needs, without keeping its header
// fields.
class RequestReader : public bhttp::basic_parser<true> {
 public:
  std::string method;
  std::string target;
  std::string body;
  unsigned version = 11;
  bool expects_continue = false;
  // Only "chunked", alone, is a transfer coding this server can read. Any
  // other (gzip, "chunked, gzip", "gzip, chunked") would leave the body's end
  // unknown, and what follows would be taken for the next request.
  bool unreadable_coding = false;
  // Set once the body's buffer is large enough that the memory it leaves
  // behind should go back to the system.
  bool* held_large = nullptr;

  // Whether the connection stays open after the answer, judged by the first
  // Connection field as a message's own `keep_alive` judges it.
  bool wants_keep_alive() const {
    return version < 11 ? connection_keep_alive_ : !connection_close_;
  }

 private:
  void on_request_impl(bhttp::verb, beast::string_view method_text, beast::string_view target_text,
                       int v, boost::system::error_code&) override;
  void on_response_impl(int, beast::string_view, int, boost::system::error_code&) override {}
  void on_field_impl(bhttp::field name, beast::string_view, beast::string_view value,
                     boost::system::error_code&) override;
  void on_header_impl(boost::system::error_code&) override;
  void on_body_init_impl(const boost::optional<std::uint64_t>& length,
                         boost::system::error_code&) override;
  std::size_t on_body_impl(beast::string_view piece, boost::system::error_code&) override;
  void on_chunk_header_impl(std::uint64_t, beast::string_view,
                            boost::system::error_code&) override {}
  std::size_t on_chunk_body_impl(std::uint64_t, beast::string_view piece,
                                 boost::system::error_code&) override;
  void on_finish_impl(boost::system::error_code&) override {}

  void note_size();

  bool header_done_ = false;
  bool expect_seen_ = false;
  bool connection_seen_ = false;
  bool connection_close_ = false;
  bool connection_keep_alive_ = false;
  bool any_coding_ = false;
  std::size_t codings_ = 0;
  bool chunked_ = false;
};

}  // namespace varqo::http::server_detail
