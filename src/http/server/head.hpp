#pragma once

// The header block of an answer, written on the connection's server loop:
// status line, the headers that may be sent (valid, not framing) in order
// with their values trimmed, the connection marking, then content-length
// when given.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "http/server/head_lines.hpp"

namespace varqo::http {

// The quick form: declines (writing nothing) where the general one must
// merge the marking into a Connection header of the handler's or refuse an
// overlong line.
bool write_head(std::string& out, unsigned version, unsigned status, const Headers& headers,
                bool keep_alive, std::optional<std::uint64_t> content_length);
void write_head_generally(std::string& out, unsigned version, unsigned status,
                          const Headers& headers, bool keep_alive,
                          std::optional<std::uint64_t> content_length);
// With header lines written out before (`PreparedHeaders::lines`).
void write_head_with_lines(std::string& out, unsigned version, unsigned status,
                           std::string_view lines, bool keep_alive,
                           std::optional<std::uint64_t> content_length);
// The head of a refusal: `text` as plain text, and the connection closes.
void write_refusal_head(std::string& out, unsigned status, std::string_view text);

}  // namespace varqo::http
