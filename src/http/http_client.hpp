#pragma once

// The HTTP client behind `make_request`: libcurl transfers driven by one
// process-wide transfer thread, so a waiting request never holds a worker of
// the runtime. Every transfer is independent: a new connection, no cookie
// store, no DNS or TLS session carried over from an earlier call.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "lib/header_pair.hpp"

namespace varqo::http_client {

struct ClientRequest {
  std::string method;  // sent byte for byte; the caller has checked it is a token
  std::string url;
  std::vector<HeaderPair> headers;  // in wire order; names are sent in lower case
  std::optional<std::string> body;
  std::chrono::milliseconds limit{30'000};  // connect to end of body, redirects included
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
  // response body error".
  std::string text;
};

using ClientOutcome = std::variant<ClientResponse, ClientFailure>;

// Sends one request and reads the whole response. Completes on the awaiting
// coroutine's executor.
boost::asio::awaitable<ClientOutcome> perform(ClientRequest request);

}  // namespace varqo::http_client
