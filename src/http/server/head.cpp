// The header block of an answer, written on the connection's server loop.

#include "http/server/head.hpp"

#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>

#include "http/server/head_lines.hpp"
#include "lib/text.hpp"

namespace varqo::http {
namespace {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;

// Appends the serialised header block of a Beast message.
template <class Header>
void append_beast_head(std::string& out, const Header& head) {
  // The writer holds storage its buffers point into, so it must outlive the loop. What it yields
  // runs from the status line to the closing blank line.
  typename bhttp::fields::writer writer(head, head.version(), head.result_int());
  const auto buffers = writer.get();
  for (const auto buffer : beast::buffers_range_ref(buffers))
    out.append(static_cast<const char*>(buffer.data()), buffer.size());
}

// Versions are two digits in one number: 11 gives "1.1" by 11 / 10 and 11 % 10. The status must
// have three digits, as 1000 / 100 would add 10 to '0' and print ':'; `serve` turns a status
// outside 100 to 999 into 500 first.
void append_status_line(std::string& out, unsigned version, unsigned status) {
  out += "HTTP/";
  out += static_cast<char>('0' + version / 10);
  out += '.';
  out += static_cast<char>('0' + version % 10);
  out += ' ';
  out += static_cast<char>('0' + status / 100);
  out += static_cast<char>('0' + status / 10 % 10);
  out += static_cast<char>('0' + status % 10);
  out += ' ';
  const auto reason = bhttp::obsolete_reason(static_cast<bhttp::status>(status));
  out.append(reason.data(), reason.size());
  out += "\r\n";
}

// Marks the connection only where it departs from the version's default: HTTP/1.1 stays open
// unless told otherwise, HTTP/1.0 closes. Must come last, since its blank line ends the header
// block. A length of 0 is still written; only nullopt leaves the line out.
void append_framing(std::string& out, unsigned version, bool keep_alive,
                    std::optional<std::uint64_t> content_length) {
  if (version < 11 && keep_alive) out += "Connection: keep-alive\r\n";
  if (version >= 11 && !keep_alive) out += "Connection: close\r\n";
  if (content_length) {
    out += "content-length: ";
    append_decimal(out, *content_length);
    out += "\r\n";
  }
  out += "\r\n";
}

}  // namespace

bool write_head(std::string& out, unsigned version, unsigned status, const Headers& headers,
                bool keep_alive, std::optional<std::uint64_t> content_length) {
  // Checked before anything is appended, so on false the caller can pass the same `out` to
  // `write_head_generally`.
  if (!quick_headers(headers)) return false;
  append_status_line(out, version, status);
  append_header_lines(out, headers);
  append_framing(out, version, keep_alive, content_length);
  return true;
}

void write_head_generally(std::string& out, unsigned version, unsigned status,
                          const Headers& headers, bool keep_alive,
                          std::optional<std::uint64_t> content_length) {
  bhttp::response<bhttp::empty_body> head;
  head.version(version);
  head.result(status);
  // `insert` keeps repeated names, such as two set-cookie headers, as separate lines where `set`
  // would replace the first.
  for (const auto& [name, value] : headers)
    if (sendable_header(name, value)) head.insert(name, value);
  // Needs the version set above, which decides the default, and the handler's headers in place, so
  // that a Connection header among them is merged.
  head.keep_alive(keep_alive);
  // Written by hand to keep every header name in lower case.
  if (content_length) head.insert("content-length", std::to_string(*content_length));
  append_beast_head(out, head.base());
}

void write_head_with_lines(std::string& out, unsigned version, unsigned status,
                           std::string_view lines, bool keep_alive,
                           std::optional<std::uint64_t> content_length) {
  append_status_line(out, version, status);
  // Copied unchecked: each line must already end in CRLF, or the framing would run into it.
  out += lines;
  append_framing(out, version, keep_alive, content_length);
}

void write_refusal_head(std::string& out, unsigned status, std::string_view text) {
  bhttp::response<bhttp::string_body> response{static_cast<bhttp::status>(status), 11};
  response.set("content-type", "text/plain; charset=utf-8");
  response.body() = std::string(text);
  response.keep_alive(false);
  // Takes the content length from the body, so the body must be set first. Only the head is
  // appended; `serve` sends the text itself.
  response.prepare_payload();
  append_beast_head(out, response.base());
}

}  // namespace varqo::http
