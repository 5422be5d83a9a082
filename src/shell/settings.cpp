/*
 * Finds, reads and checks the installation settings file, then derives what the page and its HTML
 * take from it. The path lookup feeds the reader, which hands the file's text to the parser; the
 * parser walks one table of keys and stops at the first failure. Failures travel as the string
 * alternative of the result, so callers must test for it before using the settings. The origin
 * function serves both as the parser's address check and as the source of the substituted font
 * hosts.
 */
#include "shell/settings.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <boost/url/parse.hpp>

namespace varqo::shell {
namespace {

using Member = std::string InstallationSettings::*;

// A text value may be any string, even an empty one. url_or_empty skips the address check only for
// the empty string.
enum class Kind { text, url, url_or_empty };

struct Key {
  std::string_view name;
  Member member;
  Kind kind;
};

// Each key here is required, and table order decides which failure is reported first. A new member
// of InstallationSettings needs a row, or it stays empty after parsing; keys in the file without a
// row are ignored.
constexpr Key keys[] = {
    // Empty: no account backend, the app runs for guests only.
    {"backendEndpoint", &InstallationSettings::backendEndpoint, Kind::url_or_empty},
    {"backendProject", &InstallationSettings::backendProject, Kind::text},
    {"githubClientId", &InstallationSettings::githubClientId, Kind::text},
    {"githubClientSecret", &InstallationSettings::githubClientSecret, Kind::text},
    {"googleClientId", &InstallationSettings::googleClientId, Kind::text},
    {"googleClientSecret", &InstallationSettings::googleClientSecret, Kind::text},
    {"backendConsoleBase", &InstallationSettings::backendConsoleBase, Kind::url},
    {"githubWebBase", &InstallationSettings::githubWebBase, Kind::url},
    {"githubApiBase", &InstallationSettings::githubApiBase, Kind::url},
    {"githubRawBase", &InstallationSettings::githubRawBase, Kind::url},
    {"googleAuthBase", &InstallationSettings::googleAuthBase, Kind::url},
    {"googleTokenBase", &InstallationSettings::googleTokenBase, Kind::url},
    {"googleApiBase", &InstallationSettings::googleApiBase, Kind::url},
    {"geminiApiBase", &InstallationSettings::geminiApiBase, Kind::url},
    {"openaiApiBase", &InstallationSettings::openaiApiBase, Kind::url},
    {"fontCssBase", &InstallationSettings::fontCssBase, Kind::url},
    {"fontFileBase", &InstallationSettings::fontFileBase, Kind::url},
};

constexpr std::string_view default_font_css = "https://fonts.googleapis.com";
constexpr std::string_view default_font_file = "https://fonts.gstatic.com";

// The search resumes after the inserted text, so a replacement that contains `from`, such as the
// same host with a port added, is not replaced again. `from` must not be empty, since that matches
// at every position.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  if (from == to) return;
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The origin goes into the security policy and the page: a host of DNS
// labels (or an IPv4 address) only, so that no wildcard, quote, blank or
// ";" can widen the policy or add a directive of its own.
bool plain_host(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  // Length of the current label. "a..b" fails at the second dot and "a.b." after the loop, both
  // because it is 0 there.
  std::size_t label = 0;
  for (const char c : host) {
    if (c == '.') {
      if (label == 0) return false;
      label = 0;
      continue;
    }
    const bool allowed =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    // Counts the character as it checks it: a label of 63 passes, the 64th character fails.
    if (!allowed || ++label > 63) return false;
  }
  return label > 0;
}

// Settings files are a few hundred bytes; anything near this is a mistake.
constexpr std::size_t max_settings_bytes = 1024 * 1024;

}  // namespace

std::string url_origin(std::string_view url) {
  auto parsed = boost::urls::parse_absolute_uri(url);
  if (!parsed) return {};
  const auto scheme = parsed->scheme();
  if ((scheme != "http" && scheme != "https") || !plain_host(parsed->encoded_host())) return {};
  std::string origin = std::string(scheme) + "://" + std::string(parsed->encoded_host());
  if (parsed->has_port()) origin += ":" + std::string(parsed->port());
  return origin;
}

SettingsResult parse_installation_settings(std::string_view text) {
  const auto root = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (root.is_discarded()) return std::string("the file is not valid JSON");
  if (!root.is_object()) return std::string("the file must hold a JSON object");
  InstallationSettings settings;
  for (const auto& key : keys) {
    const auto found = root.find(key.name);
    if (found == root.end()) return "missing setting `" + std::string(key.name) + "`";
    if (!found->is_string()) return "setting `" + std::string(key.name) + "` must be a string";
    std::string value = found->get<std::string>();
    // With an empty value, backendEndpoint passes, while githubWebBase is refused because "" has
    // no origin.
    const bool url = key.kind == Kind::url || (key.kind == Kind::url_or_empty && !value.empty());
    if (url && url_origin(value).empty())
      return "setting `" + std::string(key.name) + "` must be an http or https address";
    // The value is stored as written, path included; the origin only served as a check.
    settings.*key.member = std::move(value);
  }
  return settings;
}

std::string installation_settings_path(const std::filesystem::path& executable) {
  constexpr std::string_view name = "varqo-settings.json";
  const auto beside = executable.parent_path() / name;
  std::error_code error;
  // The link itself is examined, so even a dangling link beside the executable is chosen and its
  // failure is reported later, instead of the installed file being read silently.
  if (std::filesystem::symlink_status(beside, error).type() !=
      std::filesystem::file_type::not_found)
    return beside.string();
  // Installed: PREFIX/bin/varqo reads PREFIX/share/varqo/varqo-settings.json.
  return (executable.parent_path().parent_path() / "share" / "varqo" / name).string();
}

std::string installation_settings_path() {
  // An empty variable counts as unset.
  if (const char* path = std::getenv("VARQO_SETTINGS_FILE"); path && *path) return path;
  std::error_code error;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  // Without the executable's path, the name is left relative to the working directory.
  if (error) return "varqo-settings.json";
  return installation_settings_path(exe);
}

SettingsResult read_installation_settings(const std::string& path) {
  const std::string cannot = "unable to read installation settings " + path + ": ";
  // Non-blocking, so a FIFO in its place cannot hold up the start.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return cannot + std::strerror(errno);
  std::string text;
  // Failures after the open are collected here so that every path reaches the single close below.
  std::string refusal;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    refusal = cannot + std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    // A folder can be opened read-only too, so the type is checked before any read.
    refusal = cannot + "not a regular file";
  } else if (static_cast<std::uint64_t>(info.st_size) > max_settings_bytes) {
    refusal = cannot + "larger than 1 MiB";
  } else {
    // Read no further than the limit, even if the file grows meanwhile.
    text.resize(max_settings_bytes + 1);
    std::size_t got = 0;
    // A read may return fewer bytes than asked, so the loop goes on until end of file or a full
    // buffer. The buffer is one byte over the limit: 1048576 bytes pass, and a 1048577th proves
    // the file too large.
    while (got < text.size()) {
      const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        refusal = cannot + std::strerror(errno);
        break;
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    // A read error recorded above takes precedence over the size message.
    if (refusal.empty() && got > max_settings_bytes) refusal = cannot + "larger than 1 MiB";
  }
  ::close(fd);
  if (!refusal.empty()) return refusal;
  auto result = parse_installation_settings(text);
  if (auto* error = std::get_if<std::string>(&result))
    return "invalid installation settings " + path + ": " + *error;
  return result;
}

// A hand-picked subset: the font, Google endpoint and backend console bases stay out, and a new
// member reaches the page only when listed here.
nlohmann::json page_settings(const InstallationSettings& s) {
  return {
      {"backendEndpoint", s.backendEndpoint}, {"backendProject", s.backendProject},
      {"githubClientId", s.githubClientId},   {"githubClientSecret", s.githubClientSecret},
      {"googleClientId", s.googleClientId},   {"googleClientSecret", s.googleClientSecret},
      {"githubWebBase", s.githubWebBase},     {"githubApiBase", s.githubApiBase},
      {"githubRawBase", s.githubRawBase},     {"geminiApiBase", s.geminiApiBase},
      {"openaiApiBase", s.openaiApiBase},
  };
}

std::string with_font_hosts(std::string html, const InstallationSettings& settings) {
  replace_all(html, default_font_css, url_origin(settings.fontCssBase));
  replace_all(html, default_font_file, url_origin(settings.fontFileBase));
  return html;
}

}  // namespace varqo::shell
