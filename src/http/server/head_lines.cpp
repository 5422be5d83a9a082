/*
 * Decides which of a handler's headers may go out and writes them as text, silently skipping the
 * rest, while a separate check tells whether the list suits the quick writer at all.
 */
#include "http/server/head_lines.hpp"

#include <cstdint>
#include <limits>

#include "http/http_text.hpp"

namespace varqo::http {

bool sendable_header(std::string_view name, std::string_view value) {
  // A handler's Content-Length or Transfer-Encoding would contradict what is
  // actually sent.
  return is_token(name) && is_header_value(value) &&
         !equals_ignore_ascii_case(name, "content-length") &&
         !equals_ignore_ascii_case(name, "transfer-encoding");
}

bool quick_headers(const Headers& headers) {
  // 65535 - 2 = 65533 bytes, applied to name and value separately and before trimming; a longer
  // one sends the whole list to the general writer.
  constexpr std::size_t line_limit = std::numeric_limits<std::uint16_t>::max() - 2;
  for (const auto& [name, value] : headers)
    if (equals_ignore_ascii_case(name, "connection") || name.size() > line_limit ||
        value.size() > line_limit)
      return false;
  return true;
}

void append_header_lines(std::string& out, const Headers& headers) {
  for (const auto& [name, value] : headers) {
    if (!sendable_header(name, value)) continue;
    out += name;
    out += ": ";
    out += trim_blanks(value);
    out += "\r\n";
  }
}

}  // namespace varqo::http
