#pragma once

#include <span>
#include <string>

#include "shell/app_config.hpp"
#include "shell/assets.hpp"
#include "shell/settings.hpp"

namespace varqo::shell {

// Everything the shell needs to open window "main", fixed before the event
// loop starts.
struct AppContext {
  AppConfig config;
  InstallationSettings settings;
  std::span<const EmbeddedAsset> assets;
  std::span<const unsigned char> icon;
  // The shell's own main-world script and its hash (the only script hash of
  // every page; index.html has no inline script).
  std::string main_script;
  std::string main_script_hash;
  std::string csp;
};

inline constexpr std::string_view app_origin = "varqo://app";

}  // namespace varqo::shell
