#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace varqo::shell {

// The values that differ between installations. Secrets among them are never
// logged or shown; failure texts name keys, never values.
struct InstallationSettings {
  // Read by the page. An empty backendEndpoint means guests only: no accounts.
  std::string backendEndpoint;
  std::string backendProject;
  std::string githubClientId;
  std::string githubClientSecret;
  std::string googleClientId;
  std::string googleClientSecret;
  // Base addresses of every outside service (real services by default, loopback fakes in tests).
  std::string backendConsoleBase;
  std::string githubWebBase;
  std::string githubApiBase;
  std::string githubRawBase;
  std::string googleAuthBase;
  std::string googleTokenBase;
  std::string googleApiBase;
  std::string geminiApiBase;
  std::string openaiApiBase;
  std::string fontCssBase;
  std::string fontFileBase;
};

// Either the settings or the failure text.
using SettingsResult = std::variant<InstallationSettings, std::string>;

SettingsResult parse_installation_settings(std::string_view text);
// `VARQO_SETTINGS_FILE` when set, else the lookup below for the running executable.
std::string installation_settings_path();
// "varqo-settings.json" beside the executable (the build tree) when anything
// is there, else PREFIX/share/varqo/ of an executable installed in PREFIX/bin.
std::string installation_settings_path(const std::filesystem::path& executable);
SettingsResult read_installation_settings(const std::string& path);

// "scheme://host[:port]" of an http or https URL; empty when it is not one.
std::string url_origin(std::string_view url);

// The members the page reads as window.__VARQO_SETTINGS__.
nlohmann::json page_settings(const InstallationSettings& settings);

// index.html names the default web-font hosts; other hosts are substituted.
std::string with_font_hosts(std::string html, const InstallationSettings& settings);

}  // namespace varqo::shell
