/*
 * Gathers what the shell needs at startup into one AppContext, and throws std::runtime_error when
 * the configuration, the settings or the embedded index page is unusable. The order matters at the
 * end: the script is built from the settings, the hash from the script, and the policy from that
 * hash.
 */
#include "shell/app_context.hpp"

#include <stdexcept>
#include <variant>

#include "shell/page_scripts.hpp"

namespace varqo::shell {

AppContext create_app_context(std::string_view origin) {
  AppContext context;
  auto config = parse_app_config(embedded_config());
  if (auto* error = std::get_if<std::string>(&config)) throw std::runtime_error(*error);
  context.config = std::move(std::get<AppConfig>(config));

  auto settings = read_installation_settings(installation_settings_path());
  if (auto* error = std::get_if<std::string>(&settings)) throw std::runtime_error(*error);
  context.settings = std::move(std::get<InstallationSettings>(settings));

  context.assets = embedded_assets();
  // find_asset falls back to this same path, so once this check passes, later lookups in the table
  // cannot return null.
  if (!find_asset(context.assets, "/index.html"))
    throw std::runtime_error("the embedded page has no index.html");
  context.icon = embedded_icon();
  context.main_script = main_world_script(context.settings, origin);
  context.main_script_hash = sha256_base64(context.main_script);
  context.csp = build_csp(context.config, context.settings, context.main_script_hash);
  return context;
}

}  // namespace varqo::shell
