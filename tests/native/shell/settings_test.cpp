/*
 * Covers the start-up configuration: finding, reading and checking the installation settings, and
 * what is derived from them. Valid settings feed the page's settings, the font hosts in its HTML,
 * the injected script and the content security policy. Most tests start from the shipped settings
 * file, change a key or two and parse the result, so the shipped values are part of what is
 * tested. Parsers return either a value or an error text. The last tests check the embedded app
 * configuration, with its window, command grants and the schemes that may be opened.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>

#include "shell/app_config.hpp"
#include "shell/assets.hpp"
#include "shell/page_scripts.hpp"
#include "shell/settings.hpp"

namespace varqo::shell {
namespace {

// Reads the file afresh on each call, so a test can change its copy without affecting the others.
// The macro must be a string literal, because it is joined to the file name at compile time.
nlohmann::json shipped_settings() {
  std::ifstream file(VARQO_SOURCE_DIR "/varqo-settings.json");
  return nlohmann::json::parse(file);
}

// On an error the text is recorded first, then std::get throws and ends the test; without that
// record only the exception would be seen.
InstallationSettings parse_ok(const nlohmann::json& value) {
  auto result = parse_installation_settings(value.dump());
  if (auto* error = std::get_if<std::string>(&result)) ADD_FAILURE() << *error;
  return std::get<InstallationSettings>(result);
}

AppConfig shipped_config() {
  auto result = parse_app_config(embedded_config());
  if (auto* error = std::get_if<std::string>(&result)) ADD_FAILURE() << *error;
  return std::get<AppConfig>(result);
}

TEST(InstallationSettings, ShippedFileIsGuestOnlyAndHoldsNoSecrets) {
  const auto json = shipped_settings();
  const auto settings = parse_ok(json);
  // An empty backend address is a valid setting and stands for running without accounts.
  EXPECT_EQ(settings.backendEndpoint, "");
  EXPECT_EQ(settings.githubClientSecret, "");
  EXPECT_EQ(settings.googleClientSecret, "");
  EXPECT_EQ(settings.githubApiBase, "https://api.github.com");
  // The raw JSON is checked, not the parsed settings, because parsing drops unknown keys and would
  // hide them.
  for (const char* gone : {"passwordPrefix", "passwordFallback", "passwordSuffix"})
    EXPECT_FALSE(json.contains(gone)) << gone;
}

// Files written for earlier versions keep loading; what they carry beyond the
// known keys never reaches the page.
TEST(InstallationSettings, RetiredKeysAreIgnoredAndNeverHandedToThePage) {
  auto json = shipped_settings();
  json["backendEndpoint"] = "https://backend.example/v1";
  json["passwordPrefix"] = "pre";
  json["passwordFallback"] = "fallback";
  json["passwordSuffix"] = "suf";
  // The settings go through both steps, parsing and handing to the page, so a key that slipped
  // through either one would be seen here.
  const auto page = page_settings(parse_ok(json));
  EXPECT_EQ(page.at("backendEndpoint"), "https://backend.example/v1");
  for (const char* gone : {"passwordPrefix", "passwordFallback", "passwordSuffix"})
    EXPECT_FALSE(page.contains(gone)) << gone;
}

TEST(InstallationSettings, RefusalsNameTheKeyButNeverTheValue) {
  // Returns the shipped settings as text with one key changed. A discarded value is the mark for
  // removing the key, since null would be a value of its own. Only one thing is wrong in each
  // case, so the error must come from that key.
  const auto with = [](const char* key, nlohmann::json value) {
    auto settings = shipped_settings();
    if (value.is_discarded())
      settings.erase(key);
    else
      settings[key] = value;
    return settings.dump();
  };
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"{", "the file is not valid JSON"},
      {"", "the file is not valid JSON"},
      {"[]", "the file must hold a JSON object"},
      {with("backendProject", nlohmann::json::value_t::discarded),
       "missing setting `backendProject`"},
      {with("githubClientSecret", 12345), "setting `githubClientSecret` must be a string"},
      {with("fontCssBase", "ftp://fonts.example"),
       "setting `fontCssBase` must be an http or https address"},
      {with("backendEndpoint", "not a url"),
       "setting `backendEndpoint` must be an http or https address"},
      {with("backendEndpoint", "ftp://x"),
       "setting `backendEndpoint` must be an http or https address"},
      {with("backendEndpoint", nlohmann::json::value_t::discarded),
       "missing setting `backendEndpoint`"},
      // Only the account backend may be left out; every other service needs an address.
      {with("githubApiBase", ""), "setting `githubApiBase` must be an http or https address"},
      {with("backendConsoleBase", ""),
       "setting `backendConsoleBase` must be an http or https address"},
      // Values that would widen the security policy or add to it.
      {with("geminiApiBase", "https://*"),
       "setting `geminiApiBase` must be an http or https address"},
      {with("openaiApiBase", "https://a.com;sandbox"),
       "setting `openaiApiBase` must be an http or https address"},
      {with("fontFileBase", "https://a.com'"),
       "setting `fontFileBase` must be an http or https address"},
      {with("githubApiBase", "https://*.github.com"),
       "setting `githubApiBase` must be an http or https address"},
      {with("backendConsoleBase", "https://a%20b.com"),
       "setting `backendConsoleBase` must be an http or https address"},
  };
  for (const auto& c : cases) {
    auto result = parse_installation_settings(c.text);
    // The variant must hold a text before the next lines read it; otherwise std::get would throw
    // and the remaining cases would not run.
    ASSERT_TRUE(std::holds_alternative<std::string>(result)) << c.text;
    EXPECT_EQ(std::get<std::string>(result), c.error);
    // 12345 is the wrong-typed secret from the table. It must not appear in the message, not even
    // as part of a parser's own error text.
    EXPECT_EQ(std::get<std::string>(result).find("12345"), std::string::npos);
  }
}

TEST(InstallationSettings, FileErrorsNameThePath) {
  // The two failures have different openings: "unable to read" when the file can't be opened,
  // "invalid" when it was read but its content is wrong.
  auto missing = read_installation_settings("/nonexistent/varqo-settings.json");
  ASSERT_TRUE(std::holds_alternative<std::string>(missing));
  EXPECT_EQ(std::get<std::string>(missing),
            "unable to read installation settings /nonexistent/varqo-settings.json: No such file "
            "or directory");

  const std::string path = testing::TempDir() + "/broken-settings.json";
  // The text stops after the colon, so the file can be read but its JSON is incomplete.
  std::ofstream(path) << "{\"backendEndpoint\": ";
  auto broken = read_installation_settings(path);
  ASSERT_TRUE(std::holds_alternative<std::string>(broken));
  EXPECT_EQ(std::get<std::string>(broken),
            "invalid installation settings " + path + ": the file is not valid JSON");
}

// A start-up that reads this file must end at once with a clear reason, not
// block on a pipe or read gigabytes.
TEST(InstallationSettings, OnlyASmallRegularFileIsRead) {
  const std::string dir = testing::TempDir();
  const std::string fifo = dir + "/settings-fifo";
  ::unlink(fifo.c_str());
  // Nobody opens the other end, so a plain blocking open for reading would hang the test here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string large = dir + "/settings-large.json";
  // One byte over 1 MiB, 1048577 in all. The spaces are not valid JSON either, so the size must be
  // judged before the content.
  std::ofstream(large) << std::string(1024 * 1024 + 1, ' ');
  // "/dev/zero" never ends and has no useful size, which is why the file type has to be checked
  // and not the size alone.
  const std::pair<std::string, std::string> cases[] = {
      {fifo, "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {dir, "not a regular file"},
      {large, "larger than 1 MiB"},
  };
  for (const auto& [path, reason] : cases) {
    auto result = read_installation_settings(path);
    ASSERT_TRUE(std::holds_alternative<std::string>(result)) << path;
    EXPECT_EQ(std::get<std::string>(result),
              "unable to read installation settings " + path + ": " + reason);
  }
  ::unlink(fifo.c_str());
}

TEST(InstallationSettings, PathComesFromTheEnvironmentFirst) {
  // The variable is used as it stands; the test doesn't create that file. It is removed again
  // below so that the next check sees the default path.
  setenv("VARQO_SETTINGS_FILE", "/tmp/elsewhere.json", 1);
  EXPECT_EQ(installation_settings_path(), "/tmp/elsewhere.json");
  unsetenv("VARQO_SETTINGS_FILE");
  EXPECT_TRUE(installation_settings_path().ends_with("/varqo-settings.json"));
}

// The build tree keeps the file beside the executable; an installation keeps
// it in PREFIX/share/varqo. Whatever lies beside wins, so a broken link there
// is reported rather than passed over.
TEST(InstallationSettings, PathBesideTheExecutableElseUnderThePrefix) {
  namespace fs = std::filesystem;
  // Imitates an installed tree, with the executable in bin. The executable itself is never made,
  // since only its path is needed.
  const fs::path prefix = fs::path(testing::TempDir()) / "settings-prefix";
  fs::remove_all(prefix);
  fs::create_directories(prefix / "bin");
  const fs::path exe = prefix / "bin" / "varqo";
  const fs::path beside = prefix / "bin" / "varqo-settings.json";
  // Nothing lies beside the executable yet, so the path goes up from bin to the prefix and down
  // into share/varqo.
  EXPECT_EQ(installation_settings_path(exe), prefix / "share/varqo/varqo-settings.json");
  // The link leads nowhere. A test that follows links would call it absent and move on to the
  // prefix, so the lookup has to consider the link itself.
  fs::create_symlink(prefix / "nowhere.json", beside);
  EXPECT_EQ(installation_settings_path(exe), beside);
  // The link must go first: writing through it would create nowhere.json and leave the link in
  // place.
  fs::remove(beside);
  std::ofstream(beside) << "{}";
  EXPECT_EQ(installation_settings_path(exe), beside);
  fs::remove_all(prefix);
}

TEST(InstallationSettings, OriginsOfAddresses) {
  // The origin is the scheme, host and port, without the path.
  EXPECT_EQ(url_origin("https://cloud.appwrite.io/v1"), "https://cloud.appwrite.io");
  EXPECT_EQ(url_origin("http://127.0.0.1:4321/base/"), "http://127.0.0.1:4321");
  // Addresses that are not http or https have no origin here, and the empty text says so.
  EXPECT_EQ(url_origin("varqo://app/"), "");
  EXPECT_EQ(url_origin("/relative"), "");
  // The user name is dropped and the port kept. The semicolon and quote lie in the path, which is
  // cut off, so they don't spoil the origin.
  EXPECT_EQ(url_origin("https://user@api.example.com:8443/x;y'z"), "https://api.example.com:8443");
  // Origins are put into the security policy, where a space, comma, semicolon or wildcard has a
  // meaning of its own. Hosts with such characters, empty labels or a leading hyphen give no
  // origin; nor does a bracketed IPv6 address.
  for (const char* url : {"https://*", "https://a.com;sandbox", "https://a..com",
                          "https://a.com,b.com", "https://[::1]:4000", "https://-a.com'"})
    EXPECT_EQ(url_origin(url), "") << url;
}

TEST(InstallationSettings, FontHostsAreSubstitutedInThePage) {
  auto json = shipped_settings();
  const std::string html =
      "<link href=\"https://fonts.googleapis.com\"><link href=\"https://fonts.gstatic.com\" "
      "crossorigin><link href=\"https://fonts.googleapis.com/css2?family=Geist\">";
  // With the shipped font hosts the page must come out unchanged.
  EXPECT_EQ(with_font_hosts(html, parse_ok(json)), html);
  json["fontCssBase"] = "http://127.0.0.1:5001";
  // Only the origin of this address is used: the "/files" part does not appear in the expected
  // link.
  json["fontFileBase"] = "http://127.0.0.1:5002/files";
  EXPECT_EQ(with_font_hosts(html, parse_ok(json)),
            "<link href=\"http://127.0.0.1:5001\"><link href=\"http://127.0.0.1:5002\" "
            "crossorigin><link href=\"http://127.0.0.1:5001/css2?family=Geist\">");
}

// Guest only: the policy admits no account backend.
TEST(SecurityPolicy, SixDirectivesInOrderThenMediaAndTheShellScript) {
  // The whole text is compared, so the order of directives and hosts counts. The empty backend
  // address adds neither a host nor an extra space to connect-src, and the hash argument is
  // inserted as given.
  EXPECT_EQ(build_csp(shipped_config(), parse_ok(shipped_settings()), "HASH"),
            "default-src 'self'; "
            "style-src 'self' 'unsafe-inline' https://fonts.googleapis.com; "
            "font-src 'self' https://fonts.gstatic.com; "
            "img-src 'self' data: https:; "
            "connect-src 'self' https://api.github.com "
            "https://raw.githubusercontent.com https://generativelanguage.googleapis.com "
            "https://api.openai.com https://oauth2.googleapis.com https://www.googleapis.com "
            "http://127.0.0.1:*; "
            "frame-src 'self' https://cloud.appwrite.io; "
            "media-src 'self' blob:; "
            "script-src 'self' 'sha256-HASH'");
}

// Media of the app's scheme plays from blob: URLs unless the policy refuses all media.
TEST(SecurityPolicy, MediaAdmitsBlobs) {
  auto config = shipped_config();
  // The configured policy is replaced completely. A media-src of its own takes the place of
  // default-src for media, so it must repeat the sources of default-src before adding blob:, or
  // "https:" would be lost.
  config.csp = {{"default-src", {"'self'", "https:"}}};
  EXPECT_EQ(
      build_csp(config, parse_ok(shipped_settings()), "x"),
      "default-src 'self' https:; media-src 'self' https: blob:; script-src 'self' 'sha256-x'");
  // 'none' only has its meaning when it stands alone; with blob: beside it, browsers would ignore
  // it and admit blobs. The order given here is also kept in the output.
  config.csp = {{"media-src", {"'none'"}}, {"default-src", {"'self'"}}};
  EXPECT_EQ(build_csp(config, parse_ok(shipped_settings()), "x"),
            "media-src 'none'; default-src 'self'; script-src 'self' 'sha256-x'");
  // A policy that already names blob: must not get it twice, and no default-src is made up when
  // there is none.
  config.csp = {{"media-src", {"blob:"}}};
  EXPECT_EQ(build_csp(config, parse_ok(shipped_settings()), "x"),
            "media-src blob:; script-src 'self' 'sha256-x'");
}

TEST(SecurityPolicy, HostsFollowTheSettings) {
  auto json = shipped_settings();
  // The path "/v1" must be dropped, because the policy lists origins. The backend, empty in the
  // shipped file, now appears first after 'self'.
  json["backendEndpoint"] = "http://127.0.0.1:7001/v1";
  json["githubApiBase"] = "http://127.0.0.1:7002";
  json["fontFileBase"] = "http://127.0.0.1:7003/";
  const auto csp = build_csp(shipped_config(), parse_ok(json), "x");
  EXPECT_NE(csp.find("connect-src 'self' http://127.0.0.1:7001 http://127.0.0.1:7002 "),
            std::string::npos)
      << csp;
  // The semicolon directly after the port shows two things: the trailing slash is gone, and the
  // default font host was replaced and not kept beside the new one.
  EXPECT_NE(csp.find("font-src 'self' http://127.0.0.1:7003;"), std::string::npos) << csp;
}

TEST(SecurityPolicy, ScriptHashIsTheBase64Sha256OfTheScript) {
  // Known vector: SHA-256("abc").
  EXPECT_EQ(sha256_base64("abc"), "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
  const auto settings = parse_ok(shipped_settings());
  // The script carries the settings inside it, so its hash changes with them and must be computed
  // from the final text.
  const auto script = main_world_script(settings, "varqo://app");
  EXPECT_NE(script.find("__VARQO_IPC__"), std::string::npos);
  EXPECT_NE(script.find("\"backendEndpoint\":\"\""), std::string::npos);
  EXPECT_EQ(script.find("password"), std::string::npos);
  // Media is swapped for blobs only where the engine's player cannot load the scheme.
  EXPECT_NE(script.find("createObjectURL"), std::string::npos);
  // With an http origin the player can load media itself, so the code that swaps in blobs must be
  // left out.
  EXPECT_EQ(main_world_script(settings, "http://127.0.0.1:1420").find("createObjectURL"),
            std::string::npos);
}

TEST(AppConfig, MainWindowAndGrants) {
  const auto config = shipped_config();
  EXPECT_EQ(config.product_name, "Varqo");
  EXPECT_EQ(config.version, "0.1.0");
  EXPECT_EQ(config.identifier, "com.varqo.app");
  EXPECT_EQ(config.main_window.title, "Varqo");
  EXPECT_EQ(config.main_window.width, 1000);
  EXPECT_EQ(config.main_window.height, 650);
  // at() throws when there are no grants for "main", which fails the test here instead of on a
  // missing set.
  const auto& main = config.allowed_commands.at("main");
  for (const char* name :
       {"plugin:event|listen", "plugin:event|unlisten", "plugin:window|close",
        "plugin:window|destroy", "plugin:opener|open_url", "plugin:credentials|read",
        "plugin:credentials|write", "plugin:credentials|delete"})
    EXPECT_TRUE(main.contains(name)) << name;
  EXPECT_FALSE(main.contains("plugin:window|set_title"));
  // No other window has an entry, so a window with another label has no grants to find.
  EXPECT_EQ(config.allowed_commands.size(), 1u);
}

TEST(AppConfig, OpenerScope) {
  const auto config = shipped_config();
  for (const char* url : {"https://reactflow.dev", "http://x", "mailto:a@b.c", "tel:+123"})
    EXPECT_TRUE(opener_allows(config, url)) << url;
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "https://", "ftp://x",
                          "HTTPS://upper", "smb://host/share"})
    EXPECT_FALSE(opener_allows(config, url)) << url;
}

}  // namespace
}  // namespace varqo::shell
