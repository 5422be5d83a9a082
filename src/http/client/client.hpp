#pragma once

// The HTTP client behind `make_request`: perform, awaited on a runtime worker.
//
// libcurl transfers start on the awaiting coroutine's thread and, unless
// they end within a millisecond or so, move to one process-wide transfer
// thread, so a waiting request holds a worker of the runtime only briefly.
// Every transfer is independent: a new connection, no cookie store, no DNS
// or TLS session carried over from an earlier call.

#include <boost/asio/awaitable.hpp>

#include "http/client/records.hpp"

namespace varqo::http_client {

// Sends one request and reads the whole response, following up to ten
// redirects the way browsers and common HTTP libraries do: 301, 302 and 303
// turn every method but GET and HEAD into a GET without body or content
// headers; 307 and 308 repeat the method and the body. Credentials are not
// carried to another origin. Completes on the awaiting coroutine's executor.
boost::asio::awaitable<ClientOutcome> perform(ClientRequest request);

}  // namespace varqo::http_client
