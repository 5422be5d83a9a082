#pragma once

// An answer's header list and its lines as the server writes them, without
// Beast: shared by the server and by answers prepared once (which the request
// handlers build, also where no server runs).

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varqo::http {

// Name and value pairs in the order they go out.
using Headers = std::vector<std::pair<std::string, std::string>>;

// A handler's header that may go out: a valid name and value, and not one
// of the framing headers, which are the server's own.
bool sendable_header(std::string_view name, std::string_view value);

// Whether the quick head writer takes these headers. It leaves a Connection
// header of the handler's, which must be merged with the keep-alive marking,
// and an overlong line, which must be refused, to the general one.
bool quick_headers(const Headers& headers);

// "name: value\r\n" for each sendable header, in order, values trimmed.
void append_header_lines(std::string& out, const Headers& headers);

}  // namespace varqo::http
