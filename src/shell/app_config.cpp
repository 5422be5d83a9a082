/*
 * Parses the application's JSON configuration into an AppConfig, then answers from it which
 * content security policy to send and which URLs may be opened. Parsing reports failure as the
 * string alternative of ConfigResult, so a caller must test which alternative it holds before
 * using it. Building the policy also needs the installation settings, since a source such as
 * "$githubApiBase" stands for the origin of a setting.
 */
#include "shell/app_config.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace varqo::shell {
namespace {

using nlohmann::json;

// The origin of the named setting; the settings were validated as addresses
// (or left empty where that is allowed, giving no origin).
std::string setting_origin(const InstallationSettings& s, std::string_view key) {
  // Pairs each key with a pointer to member, so text from the configuration can select a field at
  // run time. A key absent from this table yields an empty origin, and build_csp then drops that
  // source without an error, so a new setting used in the policy needs an entry here.
  static const std::pair<std::string_view, std::string InstallationSettings::*> members[] = {
      {"backendEndpoint", &InstallationSettings::backendEndpoint},
      {"backendConsoleBase", &InstallationSettings::backendConsoleBase},
      {"githubWebBase", &InstallationSettings::githubWebBase},
      {"githubApiBase", &InstallationSettings::githubApiBase},
      {"githubRawBase", &InstallationSettings::githubRawBase},
      {"googleAuthBase", &InstallationSettings::googleAuthBase},
      {"googleTokenBase", &InstallationSettings::googleTokenBase},
      {"googleApiBase", &InstallationSettings::googleApiBase},
      {"geminiApiBase", &InstallationSettings::geminiApiBase},
      {"openaiApiBase", &InstallationSettings::openaiApiBase},
      {"fontCssBase", &InstallationSettings::fontCssBase},
      {"fontFileBase", &InstallationSettings::fontFileBase},
  };
  for (const auto& [name, member] : members)
    if (name == key) return url_origin(s.*member);
  return {};
}

}  // namespace

ConfigResult parse_app_config(std::string_view text) {
  // Bad syntax, a missing key and a wrong type all throw from the JSON library, and the one
  // handler below turns them into the error text. That is why the lines here read values without
  // checking them first.
  try {
    const json root = json::parse(text);
    AppConfig config;
    config.product_name = root.at("productName").get<std::string>();
    config.version = root.at("version").get<std::string>();
    config.identifier = root.at("identifier").get<std::string>();
    config.description = root.at("description").get<std::string>();
    config.dev_url = root.at("build").at("devUrl").get<std::string>();

    const auto& windows = root.at("app").at("windows");
    bool found = false;
    // Windows with another label are skipped, though each must have a label. If several are called
    // "main", the last one wins.
    for (const auto& w : windows) {
      if (w.at("label") != "main") continue;
      auto& mw = config.main_window;
      mw.label = "main";
      mw.title = w.at("title").get<std::string>();
      mw.width = w.at("width").get<int>();
      mw.height = w.at("height").get<int>();
      mw.url = w.at("url").get<std::string>();
      mw.resizable = w.value("resizable", true);
      found = true;
    }
    if (!found) return std::string("no window \"main\" in the configuration");

    for (const auto& d : root.at("app").at("security").at("csp"))
      config.csp.push_back(
          {d.at("directive").get<std::string>(), d.at("sources").get<std::vector<std::string>>()});

    const auto& permissions = root.at("permissions");
    const auto& sets = permissions.at("sets");
    for (const auto& grant : permissions.at("grants")) {
      for (const auto& window : grant.at("windows")) {
        // Grants for the same window add up in one set: a grant with sets A and B followed by one
        // with set C leaves the commands of all three, duplicates merged.
        auto& allowed = config.allowed_commands[window.get<std::string>()];
        for (const auto& set : grant.at("permissions")) {
          const auto name = set.get<std::string>();
          // A misspelt set name fails the whole configuration instead of silently granting less.
          if (!sets.contains(name)) return "unknown permission set \"" + name + "\"";
          for (const auto& command : sets.at(name)) allowed.insert(command.get<std::string>());
        }
      }
    }
    config.opener_scope = permissions.at("openerScope").get<std::vector<std::string>>();
    return config;
  } catch (const std::exception& e) {
    return std::string("malformed application configuration: ") + e.what();
  }
}

std::string build_csp(const AppConfig& config, const InstallationSettings& settings,
                      std::string_view script_hash_base64) {
  // The shell plays media of its own scheme from blob: URLs (the engine's
  // player cannot load that scheme), so the media sources always admit blob:.
  const auto blob_added = [](std::vector<std::string> sources) {
    // 'none' has its meaning only when it stands alone, so adding blob: beside it would turn a
    // refusal into a permission.
    if (sources.size() == 1 && sources.front() == "'none'") return sources;  // media refused
    if (std::find(sources.begin(), sources.end(), "blob:") == sources.end())
      sources.push_back("blob:");
    return sources;
  };
  // A copy, because the media sources are changed below and the configuration is const.
  std::vector<CspDirective> directives = config.csp;
  auto named = [&](std::string_view name) {
    return std::find_if(directives.begin(), directives.end(),
                        [&](const CspDirective& d) { return d.name == name; });
  };
  // An explicit media-src replaces default-src for media instead of adding to it, so the
  // fallback's sources must be copied along. With "default-src 'self'" and no media-src, the
  // result gains "media-src 'self' blob:". With neither directive, nothing is added.
  if (auto media = named("media-src"); media != directives.end())
    media->sources = blob_added(media->sources);
  else if (auto fallback = named("default-src"); fallback != directives.end())
    directives.push_back({"media-src", blob_added(fallback->sources)});

  std::string out;
  for (const auto& directive : directives) {
    out += directive.name;
    for (const auto& source : directive.sources) {
      // A setting left empty (no account backend) names no origin: nothing to admit.
      const auto text =
          source.starts_with('$') ? setting_origin(settings, source.substr(1)) : source;
      if (text.empty()) continue;
      out += ' ';
      out += text;
    }
    out += "; ";
  }
  // The configured directives should not include script-src: browsers ignore a repeated directive,
  // so an earlier one would win over this one and its hash.
  out += "script-src 'self' 'sha256-";
  out += script_hash_base64;
  out += "'";
  return out;
}

bool opener_allows(const AppConfig& config, std::string_view url) {
  for (const auto& pattern : config.opener_scope) {
    std::string_view p = pattern;
    if (p.ends_with('*')) {
      p.remove_suffix(1);
      if (url.size() > p.size() && url.starts_with(p)) return true;
    } else if (url == p) {
      return true;
    }
  }
  return false;
}

}  // namespace varqo::shell
