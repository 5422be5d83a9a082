#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace varqo::shell {

// Longer console texts are cut to this many bytes on standard error.
inline constexpr std::size_t max_console_text = 64 * 1024;

// The standard-error line ("page console.error: ...\n") for one message of
// the console handler: the JSON text {"origin", "level", "text"}. Nothing
// when the message is malformed or when the view (`view_uri`) or the sender
// is not at `app_origin`. Control characters that could steer a terminal are
// written as U+FFFD; line breaks and tabs stay.
std::optional<std::string> page_console_line(std::string_view message, std::string_view view_uri,
                                             std::string_view app_origin);

}  // namespace varqo::shell
