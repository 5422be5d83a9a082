#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "shell/settings.hpp"

namespace varqo::shell {

struct WindowConfig {
  std::string label;
  std::string title;
  int width = 800;
  int height = 600;
  std::string url;
  bool resizable = true;
};

struct CspDirective {
  std::string name;
  // Literal sources, or "$settingKey" for the origin of that setting.
  std::vector<std::string> sources;
};

// The application configuration, fixed at build time (varqo.conf.json).
struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string description;
  std::string dev_url;
  WindowConfig main_window;
  std::vector<CspDirective> csp;
  // Window label -> shell commands its page may call (at the app's origin only).
  std::map<std::string, std::set<std::string>> allowed_commands;
  // URL patterns ("https://*") the opener may open.
  std::vector<std::string> opener_scope;
};

using ConfigResult = std::variant<AppConfig, std::string>;
ConfigResult parse_app_config(std::string_view text);

// The policy header: the configured directives with setting origins filled
// in (an empty setting adds no source), then "script-src 'self'
// 'sha256-<hash>'" for the shell's own script.
std::string build_csp(const AppConfig& config, const InstallationSettings& settings,
                      std::string_view script_hash_base64);

bool opener_allows(const AppConfig& config, std::string_view url);

}  // namespace varqo::shell
