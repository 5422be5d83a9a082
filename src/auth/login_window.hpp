#pragma once

// What the backend sign-in needs of the shell's windows: a separate login
// window on an outside address whose every navigation is first shown to a
// hook. The core sees only this interface; the toolkit implements it.

#include <functional>
#include <optional>
#include <string>

namespace varqo::auth {

struct LoginWindowSpec {
  std::string label;
  std::string url;
  int width = 800;  // inner size, logical pixels
  int height = 700;
  std::string title;
  // Called on the shell's thread before each navigation of the window
  // (server redirects and new-window requests included) with its address;
  // false cancels it.
  std::function<bool(const std::string& url)> on_navigation;
};

class LoginWindows {
 public:
  virtual ~LoginWindows() = default;
  // Creates the window on the shell's thread; `done` receives, once and from
  // any thread, the failure text or nothing.
  virtual void open(LoginWindowSpec spec,
                    std::function<void(std::optional<std::string> failure)> done) = 0;
  // Closes the window if it still exists; callable from any thread.
  virtual void close(const std::string& label) = 0;
};

}  // namespace varqo::auth
