#pragma once

// The headers of a mock server's answers: the configured ones, then CORS,
// and those made once for the answers whose headers never vary.

#include <memory>
#include <vector>

#include "http/server/response.hpp"
#include "lib/header_pair.hpp"
#include "mock/mock_records.hpp"

namespace varqo::mock {

void add_cors_headers(http::Response& response);
// The headers every answer ends with: the configured ones that may go on the
// wire, then CORS.
void add_configured_headers(http::Response& response, const std::vector<HeaderPair>& headers);
// The headers of answers without rate or paging headers, which never vary:
// the first for the configured headers, then one per method configuration.
// None under a rate limit.
std::vector<std::shared_ptr<const http::PreparedHeaders>> constant_headers(
    const MockConfig& config);

}  // namespace varqo::mock
