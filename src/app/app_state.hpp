#pragma once

#include <memory>

#include "auth/auth_commands.hpp"
#include "mock/mock_manager.hpp"
#include "shell/platform.hpp"

namespace varqo {

// The state the page commands share for the whole run: one part per feature,
// each handed to that feature's command bodies and to no other. `run` builds
// it over the desktop; the command driver over the same settings and link
// opener but no windows. Both go through `make_app_state`, so they run the
// same commands over the same state. Request execution keeps no state.
struct AppState {
  std::shared_ptr<mock::MockManager> mocks;
  std::shared_ptr<auth::SignIn> sign_in;
};

inline AppState make_app_state(shell::Platform platform) {
  return AppState{std::make_shared<mock::MockManager>(),
                  std::make_shared<auth::SignIn>(std::move(platform))};
}

}  // namespace varqo
