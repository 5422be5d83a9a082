#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "lib/command_error.hpp"
#include "request/request_records.hpp"

namespace varqo::request {

// Total time one request may take, from connecting to the end of the body.
inline constexpr std::chrono::milliseconds request_time_limit{30'000};

// Sends the request with a fresh client and answers the whole response.
boost::asio::awaitable<Result<ResponseOutput>> make_request(RequestInput input);
// The same with another limit (tests).
boost::asio::awaitable<Result<ResponseOutput>> make_request(RequestInput input,
                                                            std::chrono::milliseconds limit);

// `url` with "http://" in front unless it starts with "http://" or "https://"
// (case-sensitive: "HTTP://h" becomes "http://HTTP://h").
std::string request_url(std::string_view url);

// The standard reason phrase of `status`, or "Unknown".
std::string_view reason_phrase(std::uint16_t status);

}  // namespace varqo::request
