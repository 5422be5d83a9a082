/*
 * Puts configured headers and then CORS on mock answers, with the same steps serving answers built
 * per request and the header sets made in advance.
 */
#include "mock/mock_headers.hpp"

#include "http/http_text.hpp"

namespace varqo::mock {

void add_cors_headers(http::Response& response) {
  response.set_header("access-control-allow-origin", "*");
  response.set_header("access-control-allow-methods", "GET, POST, PUT, DELETE, PATCH, OPTIONS");
  response.set_header("access-control-allow-headers", "*");
}

void add_configured_headers(http::Response& response, const std::vector<HeaderPair>& headers) {
  for (const auto& pair : headers) {
    if (pair.key.empty()) continue;
    // A name or value that can't go on the wire is dropped silently; the other pairs still go out.
    if (!http::is_token(pair.key) || !http::is_header_value(pair.value)) continue;
    response.set_header(pair.key, pair.value);
  }
  add_cors_headers(response);
}

std::vector<std::shared_ptr<const http::PreparedHeaders>> constant_headers(
    const MockConfig& config) {
  std::vector<std::shared_ptr<const http::PreparedHeaders>> out;
  if (config.rateLimit > 0) return out;
  const auto add = [&](const std::vector<HeaderPair>& headers) {
    http::Response response;
    response.set_header("content-type", "application/json");
    add_configured_headers(response, headers);
    out.push_back(std::make_shared<const http::PreparedHeaders>(std::move(response.headers)));
  };
  // methodConfigs[k] lands at k + 1, the numbering that answer_admitted's `configured` index
  // follows, so this order must hold.
  add(config.headers);
  for (const auto& per_method : config.methodConfigs) add(per_method.headers);
  return out;
}

}  // namespace varqo::mock
