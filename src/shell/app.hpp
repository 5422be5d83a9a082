#pragma once

// The webview application shell as `run` sees it. The engine (WebKitGTK 4.1)
// lives only behind this header, in src/shell/gtk.

#include <functional>
#include <optional>
#include <string>

#include "lib/command.hpp"
#include "shell/app_context.hpp"
#include "shell/platform.hpp"

namespace varqo::shell {

// Options read from the command line before the toolkit sees it.
struct LaunchOptions {
  bool automation = false;             // --automation: WebDriver may control window "main"
  std::optional<std::string> dev_url;  // --dev-server or VARQO_DEV_URL
};
LaunchOptions take_launch_options(int& argc, char** argv, const std::string& default_dev_url);

// Opens login windows in the application that `AppBuilder::run` runs, from
// any thread (each blocks until the main loop has made the window).
LoginWindowFactory login_window_factory();

class AppBuilder {
 public:
  // The link opener, with its link-click script injected into every page.
  AppBuilder& link_opener(bool with_link_click_script);

  // The handler of page command calls that are not shell commands.
  AppBuilder& invoke_handler(std::function<bool(CommandCall)> handler);

  // Builds the application on the main thread and runs its event loop until
  // the last window closes. Answers the exit status; a failure prints
  // its text on stderr first.
  int run(AppContext context, const LaunchOptions& options, int argc, char** argv);

 private:
  bool link_click_script_ = false;
  std::function<bool(CommandCall)> handler_ = [](CommandCall) { return false; };
};

}  // namespace varqo::shell
