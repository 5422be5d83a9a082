#include "app/run.hpp"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>
#include <optional>
#include <stdexcept>
#include <variant>

#include "app/commands.hpp"
#include "app/process_setup.hpp"
#include "lib/runtime.hpp"
#include "shell/app.hpp"
#include "shell/assets.hpp"
#include "shell/opener.hpp"
#include "shell/page_scripts.hpp"
#include "shell/settings.hpp"
#include "shell/stack_thread.hpp"

namespace varqo {
namespace {

[[noreturn]] void fail(const std::string& text) {
  std::cerr << text << std::endl;
  std::exit(101);
}

// The shell's context from the embedded configuration, page and icon and the
// installation settings file. Throws std::runtime_error with the failure text.
shell::AppContext create_app_context() {
  shell::AppContext context;
  auto config = shell::parse_app_config(shell::embedded_config());
  if (auto* error = std::get_if<std::string>(&config)) throw std::runtime_error(*error);
  context.config = std::move(std::get<shell::AppConfig>(config));

  auto settings = shell::read_installation_settings(shell::installation_settings_path());
  if (auto* error = std::get_if<std::string>(&settings)) throw std::runtime_error(*error);
  context.settings = std::move(std::get<shell::InstallationSettings>(settings));

  context.assets = shell::embedded_assets();
  if (!shell::find_asset(context.assets, "/index.html"))
    throw std::runtime_error("the embedded page has no index.html");
  context.icon = shell::embedded_icon();
  context.main_script = shell::main_world_script(context.settings, shell::app_origin);
  context.main_script_hash = shell::sha256_base64(context.main_script);
  context.csp = shell::build_csp(context.config, context.settings, context.main_script_hash);
  return context;
}

}  // namespace

void run(int argc, char** argv) {
  // Before any thread starts: both change what the whole process shares.
  prefer_utf8_locale();
  raise_open_file_limit();
  std::optional<shell::AppContext> context;
  const auto refused = shell::run_on_stack(shell::context_stack_size, [&context] {
    try {
      context = create_app_context();
    } catch (const std::exception& e) {
      std::cerr << e.what() << "\n";
      fail("the generated application context failed during its creation");
    }
  });
  if (refused) fail(*refused);
  // The managed state is the runtime's first user; a system that refuses its
  // threads ends the start here, with its reason.
  if (auto failure = start_runtime()) fail(*failure);

  try {
    const AppState state =
        make_app_state({context->settings, shell::open_with_system, shell::login_window_factory()});
    shell::AppBuilder builder;
    builder.link_opener(/*with_link_click_script=*/true);
    builder.invoke_handler(
        [state](CommandCall call) { return dispatch_command(std::move(call), state); });

    // Read before the toolkit sees the arguments.
    const auto options = shell::take_launch_options(argc, argv, context->config.dev_url);
    std::exit(builder.run(std::move(*context), options, argc, argv));
  } catch (const std::bad_alloc&) {
    throw;  // memory exhausted: the runtime's own report
  } catch (const std::exception& e) {
    fail(std::string("error while running application: ") + e.what());
  }
}

}  // namespace varqo
