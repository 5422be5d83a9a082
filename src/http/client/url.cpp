// The client's URL handling in libcurl's URL parser, on whichever thread drives a transfer.
#include "http/client/url.hpp"

#include <curl/curl.h>

#include <utility>

#include "http/http_text.hpp"

namespace varqo::http_client {

namespace {

// `text` parsed by libcurl, against `base` when there is one, in its
// normalised form.
std::optional<std::string> parse(const std::string* base, const std::string& text) {
  CURLU* url = curl_url();
  if (!url) return std::nullopt;
  char* out = nullptr;
  const bool ok = (!base || curl_url_set(url, CURLUPART_URL, base->c_str(), 0) == CURLUE_OK) &&
                  curl_url_set(url, CURLUPART_URL, text.c_str(),
                               CURLU_URLENCODE | CURLU_ALLOW_SPACE) == CURLUE_OK &&
                  curl_url_get(url, CURLUPART_URL, &out, 0) == CURLUE_OK;
  std::optional<std::string> result;
  // Copied before libcurl's string is freed. Any failed step leaves the result empty.
  if (ok && out) result = out;
  curl_free(out);
  curl_url_cleanup(url);
  return result;
}

}  // namespace

// With no base, a relative reference has no scheme and is refused.
std::optional<std::string> normalised_url(const std::string& text) { return parse(nullptr, text); }

std::optional<std::string> resolve(const std::string& base, const std::string& reference) {
  return parse(&base, reference);
}

std::string origin_of(const std::string& url) {
  CURLU* parsed = curl_url();
  if (!parsed) return {};
  std::string out;
  if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    for (const auto& [part, flags] :
         {std::pair{CURLUPART_SCHEME, 0u}, std::pair{CURLUPART_HOST, 0u},
          std::pair{CURLUPART_PORT, unsigned(CURLU_DEFAULT_PORT)}}) {
      char* text = nullptr;
      if (curl_url_get(parsed, part, &text, flags) == CURLUE_OK && text)
        out += http::to_ascii_lower(text);
      out += '|';
      curl_free(text);
    }
  }
  curl_url_cleanup(parsed);
  return out;
}

}  // namespace varqo::http_client
