/*
 * Assembles the application and makes the result of the builder's run the process's exit code. The
 * two managed objects are registered first, because the state captured by the command handler is
 * fetched from the builder right after. The context is then created through run_on_stack, and its
 * config feeds the launch options before both go to the builder's run.
 */
#include "lib/run.hpp"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>

#include "auth/oauth_state.hpp"
#include "lib/commands.hpp"
#include "mock/mock_manager.hpp"
#include "shell/app.hpp"
#include "shell/stack_thread.hpp"

namespace varqo {
namespace {

[[noreturn]] void fail(const std::string& text) {
  std::cerr << text << std::endl;
  std::exit(101);
}

}  // namespace

void run(int argc, char** argv) {
  shell::AppBuilder builder;
  builder.link_opener(/*with_link_click_script=*/true);
  builder.manage(std::make_shared<mock::MockManager>());
  builder.manage(std::make_shared<auth::OAuthState>());
  const ManagedState state{builder.state<mock::MockManager>(), builder.state<auth::OAuthState>()};
  builder.invoke_handler(
      [state](CommandCall call) { return dispatch_command(std::move(call), state); });

  std::optional<shell::AppContext> context;
  const auto refused = shell::run_on_stack(shell::context_stack_size, [&context] {
    try {
      context = shell::create_app_context();
    } catch (const std::exception& e) {
      std::cerr << e.what() << "\n";
      fail("the generated application context failed during its creation");
    }
  });
  // Both a refusal and a std::exception end the process with 101, so the dereferences below find a
  // context.
  if (refused) fail(*refused);

  // Read before the toolkit sees the arguments.
  const auto options = shell::take_launch_options(argc, argv, context->config.dev_url);
  std::exit(builder.run(std::move(*context), options, argc, argv));
}

}  // namespace varqo
