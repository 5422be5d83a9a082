// A handler's answer: its headers as set and as sent, and the forms made
// once and shared.

#include "http/server/response.hpp"

#include "http/http_text.hpp"

namespace varqo::http {

void Response::set_header(std::string_view name, std::string value) {
  for (auto& [key, existing] : headers)
    if (equals_ignore_ascii_case(key, name)) {
      existing = std::move(value);
      return;
    }
  // A new name is stored in lower case, while a header replaced above keeps the spelling it had.
  headers.emplace_back(to_ascii_lower(name), std::move(value));
}

const Headers& Response::sent_headers() const {
  return shared_headers ? shared_headers->headers() : headers;
}

const std::string* Response::header(std::string_view name) const {
  for (const auto& [key, value] : sent_headers())
    if (equals_ignore_ascii_case(key, name)) return &value;
  return nullptr;
}

// One step is enough: a `PreparedResponse` clears `prepared` in the answer it holds, so there is
// no chain to follow.
const Response& Response::sent() const { return prepared ? prepared->response() : *this; }

PreparedHeaders::PreparedHeaders(Headers headers) : headers_(std::move(headers)) {
  // `lines_` stays empty when `quick_headers` turns the headers down, so callers must check it
  // before use.
  if (quick_headers(headers_)) append_header_lines(lines_.emplace(), headers_);
}

PreparedResponse::PreparedResponse(Response response) : response_(std::move(response)) {
  response_.stream.reset();
  response_.prepared.reset();
  // Headers that are already shared are kept as they are; the answer's own `headers` are then
  // dropped below, as `sent_headers` would pass over them anyway.
  if (!response_.shared_headers)
    response_.shared_headers =
        std::make_shared<const PreparedHeaders>(std::move(response_.headers));
  response_.headers.clear();
}

}  // namespace varqo::http
