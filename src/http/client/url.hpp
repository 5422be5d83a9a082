#pragma once

// The client's URL handling in libcurl's URL parser, on whichever thread drives a transfer.

#include <optional>
#include <string>

namespace varqo::http_client {

// `text` in libcurl's normalised form (characters a URL may not hold are
// percent-encoded); nothing when it is no URL.
std::optional<std::string> normalised_url(const std::string& text);

// `reference` (a Location value) resolved against `base`, in libcurl's
// normalised form; nothing when it is no URL.
std::optional<std::string> resolve(const std::string& base, const std::string& reference);

// "scheme|host|port|" in lower case with the scheme's default port filled
// in: equal for two URLs of the same origin.
std::string origin_of(const std::string& url);

}  // namespace varqo::http_client
