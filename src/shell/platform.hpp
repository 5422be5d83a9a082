#pragma once

// What the features may ask of the desktop, as plain function objects so the
// core library never links the toolkit. The GTK glue provides the real ones
// (through `run`); the command driver and tests provide stand-ins.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "shell/settings.hpp"

namespace varqo::shell {

// Opens `url` in the system's browser; answers the failure text, if any.
using LinkOpener = std::function<std::optional<std::string>(const std::string& url)>;

// One navigation of a login window, as its hook sees it.
struct LoginNavigation {
  std::string url;
  // The address whose answer redirected here; empty when the navigation is
  // not a server redirect (a link, a script, a new window).
  std::string redirected_from;
};

// A window on an outside page, opened for a sign-in. It can call no command
// and keeps its cookies to itself: each window starts with an empty jar.
struct LoginWindowRequest {
  std::string label;
  std::string url;
  std::string title;
  int width = 800;
  int height = 700;
  // Asked on the shell's event-loop thread before every navigation of the
  // window; false cancels the navigation.
  std::function<bool(const LoginNavigation&)> allow_navigation;
  // The window's page could not be loaded (the address, the engine's reason).
  std::function<void(const std::string& url, const std::string& reason)> load_failed;
  // The window is gone, whoever closed it.
  std::function<void()> closed;
};

class LoginWindow {
 public:
  virtual ~LoginWindow() = default;
  // Closes the window if it is still open; safe from any thread.
  virtual void close() = 0;
};

// Opens a login window from any thread; answers the window or the failure
// text.
using LoginWindowFactory = std::function<std::variant<std::unique_ptr<LoginWindow>, std::string>(
    LoginWindowRequest request)>;

struct Platform {
  // The installation settings: client ids and the base address of every
  // outside service.
  InstallationSettings settings;
  // Unset: no browser here; a caller answers its own failure text.
  LinkOpener open_link;
  // Unset: no windows here; a caller answers its own failure text.
  LoginWindowFactory open_login_window;
};

}  // namespace varqo::shell
