#pragma once

// The client's request, answer and failure records and limits: plain data, on any thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lib/header_pair_plain.hpp"

namespace varqo::http_client {

// The largest response body a request may receive: far more than anyone
// reads in the response viewer, far less than would exhaust memory when an
// answer never ends.
inline constexpr std::size_t max_body_bytes = 64 * 1024 * 1024;

// The most trailer bytes after a chunked body (the lines after its last
// chunk), as much as a local server reads: libcurl keeps every line it is
// handed, and a peer could send them without end.
inline constexpr std::size_t max_trailer_bytes = 64 * 1024;

struct ClientRequest {
  std::string method;  // sent byte for byte; the caller has checked it is a token
  std::string url;
  // In wire order; names are sent in lower case. The client owns the
  // framing: a Content-Length that is not the body's real length and any
  // Transfer-Encoding are left out, and the body goes out with its length.
  std::vector<HeaderPair> headers;
  std::optional<std::string> body;
  std::chrono::milliseconds limit{30'000};  // connect to end of body, redirects included
  std::size_t max_body = max_body_bytes;
};

struct ClientResponse {
  std::uint16_t status = 0;
  // The final response's header lines in order of arrival, names in lower
  // case, values as received (without surrounding blanks).
  std::vector<HeaderPair> headers;
  std::string body;  // raw bytes, never decompressed
};

struct ClientFailure {
  enum class Stage {
    build,  // the client itself could not be set up
    send,   // before the final response head was complete
    body    // while the final response body arrived
  };
  Stage stage = Stage::send;
  // The client's wording: "builder error", "error sending request for url
  // (http://host/)", "error following redirect for url (...)", "request or
  // response body error", "response body larger than 64 MiB", "response
  // trailers larger than 64 KiB".
  std::string text;
};

using ClientOutcome = std::variant<ClientResponse, ClientFailure>;

}  // namespace varqo::http_client
