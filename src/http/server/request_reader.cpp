// Reads one request from a connection's bytes, on the connection's server
// loop.

#include "http/server/request_reader.hpp"

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/rfc7230.hpp>

namespace varqo::http::server_detail {

bool is_parse_error(const boost::system::error_code& error) {
  return error && error.category() == bhttp::make_error_code(bhttp::error::bad_target).category() &&
         error != bhttp::error::end_of_stream && error != bhttp::error::partial_message;
}

void RequestReader::on_request_impl(bhttp::verb, beast::string_view method_text,
                                    beast::string_view target_text, int v,
                                    boost::system::error_code&) {
  method.assign(method_text.data(), method_text.size());
  target.assign(target_text.data(), target_text.size());
  version = static_cast<unsigned>(v);
}

void RequestReader::on_field_impl(bhttp::field name, beast::string_view, beast::string_view value,
                                  boost::system::error_code&) {
  if (header_done_) return;  // trailers change nothing here
  if (name == bhttp::field::expect && !expect_seen_) {
    expect_seen_ = true;
    expects_continue = beast::iequals(value, "100-continue");
  } else if (name == bhttp::field::connection && !connection_seen_) {
    connection_seen_ = true;
    bhttp::token_list tokens(value);
    connection_close_ = tokens.exists("close");
    connection_keep_alive_ = tokens.exists("keep-alive");
  } else if (name == bhttp::field::transfer_encoding) {
    any_coding_ = true;
    for (const auto coding : bhttp::token_list(value)) {
      ++codings_;
      chunked_ = beast::iequals(coding, "chunked");
    }
  }
}

void RequestReader::on_header_impl(boost::system::error_code&) {
  header_done_ = true;
  unreadable_coding = any_coding_ && !(codings_ == 1 && chunked_);
}

void RequestReader::on_body_init_impl(const boost::optional<std::uint64_t>& length,
                                      boost::system::error_code&) {
  // Within the body limit: the parser has checked it.
  if (length) body.reserve(static_cast<std::size_t>(*length));
  note_size();
}

std::size_t RequestReader::on_body_impl(beast::string_view piece, boost::system::error_code&) {
  body.append(piece.data(), piece.size());
  note_size();
  return piece.size();
}

std::size_t RequestReader::on_chunk_body_impl(std::uint64_t, beast::string_view piece,
                                              boost::system::error_code&) {
  body.append(piece.data(), piece.size());
  note_size();
  return piece.size();
}

void RequestReader::note_size() {
  if (held_large && body.capacity() >= 256 * 1024) *held_large = true;
}

}  // namespace varqo::http::server_detail
