#pragma once

#include <optional>
#include <string>

namespace varqo::shell {

// Opens `url` with the system's handler, or with the command named by the
// environment variable VARQO_OPENER_COMMAND (run directly with the URL as its
// one argument, never through a shell). Answers the failure text, if any.
std::optional<std::string> open_with_system(const std::string& url);

}  // namespace varqo::shell
