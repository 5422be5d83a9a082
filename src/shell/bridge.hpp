#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lib/command.hpp"
#include "shell/app_config.hpp"

namespace varqo::shell {

// What the bridge needs of the window whose page sent a call. The engine glue
// implements it; every method is called on the GTK main thread.
class WindowPort {
 public:
  virtual ~WindowPort() = default;
  virtual std::string label() const = 0;
  // The address the window's web view shows now.
  virtual std::string current_uri() const = 0;
  virtual void set_close_listener(bool listening) = 0;
  // Raises the close request again, as the window's close button does.
  virtual void request_close() = 0;
  // Destroys the window without a close request (after the reply is sent).
  virtual void destroy() = 0;
};

struct BridgeContext {
  const AppConfig* config = nullptr;
  // "varqo://app", or the development server's origin.
  std::string app_origin;
  // The program's handler of page command calls (`dispatch_command`); false
  // when it does not know the name.
  std::function<bool(CommandCall)> dispatch;
  std::function<std::optional<std::string>(const std::string& url)> open_url;
};

// Calls larger than this are refused before they are parsed.
inline constexpr std::size_t max_call_bytes = 64 * 1024 * 1024;

// Handles one message of the page bridge: the isolated world's JSON text
// {"origin", "call"} where call is the JSON text {"id", "name", "args"} and
// args is itself JSON text. `reply` receives, exactly once and from any
// thread, the answer the page-side script expects: {"ok": bool, "value": ...}.
void handle_bridge_message(const BridgeContext& context, WindowPort& window,
                           std::string_view message, std::function<void(std::string)> reply);

// "scheme://host[:port]" of any absolute URI (custom schemes included); empty
// for URIs without a host.
std::string uri_origin(std::string_view uri);

}  // namespace varqo::shell
