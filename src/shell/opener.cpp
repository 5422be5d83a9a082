/*
 * Hands a URL to another program and turns a failed launch into text for the caller.
 */
#include "shell/opener.hpp"

#include <cstdlib>

#include <gio/gio.h>

namespace varqo::shell {

std::optional<std::string> open_with_system(const std::string& url) {
  GError* error = nullptr;
  // An empty variable counts as unset. When a command is set but fails to start, the default
  // handler is not tried.
  if (const char* command = std::getenv("VARQO_OPENER_COMMAND"); command && *command) {
    gchar* argv[] = {const_cast<gchar*>(command), const_cast<gchar*>(url.c_str()), nullptr};
    if (g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                      &error))
      return std::nullopt;
  } else if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
    return std::nullopt;
  }
  std::string message = error && error->message ? error->message : "unable to open the address";
  if (error) g_error_free(error);
  return message;
}

}  // namespace varqo::shell
