/*
 * Runs the command driver as a child process through a shell and checks what it prints, with the
 * settings file and the browser chosen by environment variables. The sign-in test writes settings
 * that point at the fakes, feeds three calls on standard input and compares one answer line for
 * each. The other test names a settings file that does not exist and checks the message and exit
 * code.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include <nlohmann/json.hpp>

#include "auth/fake_providers.hpp"

namespace varqo::auth {
namespace {

using nlohmann::json;
using namespace testing;

// Installation settings whose provider addresses are the fakes.
std::string settings_file(const FakeProviders& fake) {
  // The fakes' ports are known only at run time, so the settings have to be written anew for each
  // run.
  const auto a = fake.addresses();
  // Names under .invalid are reserved and never resolve, so a request to a base that is not faked
  // fails and cannot reach a real service.
  const json settings = {{"backendEndpoint", "https://backend.invalid/v1"},
                         {"backendProject", ""},
                         {"githubClientId", ""},
                         {"githubClientSecret", ""},
                         {"googleClientId", ""},
                         {"googleClientSecret", ""},
                         {"backendConsoleBase", "https://console.invalid"},
                         {"githubWebBase", a.github_web},
                         {"githubApiBase", a.github_api},
                         {"githubRawBase", "https://raw.invalid"},
                         {"googleAuthBase", a.google_auth},
                         {"googleTokenBase", a.google_token},
                         {"googleApiBase", a.google_api},
                         {"geminiApiBase", "https://gemini.invalid"},
                         {"openaiApiBase", "https://openai.invalid"},
                         {"fontCssBase", "https://fonts.invalid"},
                         {"fontFileBase", "https://fonts.invalid"}};
  // The process id keeps test processes that run at the same time from sharing a file; a second
  // call in one process overwrites the first file.
  const auto path = std::filesystem::temp_directory_path() /
                    ("varqo-sign-in-" + std::to_string(::getpid()) + ".json");
  // The unnamed stream is closed at the end of this statement, so the file is complete before the
  // driver opens it.
  std::ofstream(path) << settings.dump();
  return path.string();
}

// Each line of `input` is one call; answers one line per call, as written.
std::vector<std::string> drive(const std::string& settings, const std::string& input) {
  // The quoted 'EOF' keeps the shell from expanding anything in the input. The input must end with
  // a newline, or the closing EOF would not stand on its own line.
  const std::string command = "VARQO_SETTINGS_FILE='" + settings +
                              "' VARQO_OPENER_COMMAND='" VARQO_TEST_BROWSER "' " VARQO_INVOKE_PATH
                              " <<'EOF'\n" +
                              input + "EOF\n";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::vector<std::string> lines;
  char buffer[65536];
  // A line longer than the buffer would come back as several entries, so the buffer is far larger
  // than the answers expected here.
  while (fgets(buffer, sizeof buffer, pipe.get())) {
    lines.emplace_back(buffer);
    if (lines.back().ends_with('\n')) lines.back().pop_back();
  }
  return lines;
}

TEST(SignInDriver, UsesTheSettingsFileAndTheOpenerHook) {
  FakeProviders fake;
  const std::string settings = settings_file(fake);
  const auto lines = drive(settings,
                           "login_with_github {\"clientId\":\"cid\",\"clientSecret\":\"cs\"}\n"
                           "login_with_google {\"clientId\":\"gid\",\"clientSecret\":\"gs\"}\n"
                           "start_oauth_webview {\"url\":\"https://provider.invalid/"
                           "?success=http%3A%2F%2Flocalhost%2Fback\"}\n");
  // The driver has ended once its output is read and the pipe closed. Removing the file before the
  // first fatal check keeps a failure from leaving it behind.
  std::filesystem::remove(settings);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0],
            R"({"ok":{"email":"ana@example.com","name":"Ana Pérez","accessToken":"gho_tok"}})");
  EXPECT_EQ(lines[1], R"({"ok":{"email":"bo@example.com","name":"Bo","accessToken":"ya29.tok"}})");
  EXPECT_EQ(
      lines[2],
      R"({"error":{"kind":"server","message":"Error al crear la ventana de inicio de sesión: no window system"}})");
  // Request 0 is the authorisation, request 1 the exchange. The settings leave the client id and
  // secret empty, so "cid" and "cs" can only come from the call's arguments.
  EXPECT_EQ(fake.github_web.requests().at(1).body, "client_id=cid&client_secret=cs&code=the-code");
}

TEST(SignInDriver, UnreadableSettingsEndTheDriver) {
  // 2>&1 sends the error output into the pipe as well, since popen reads only standard output.
  const std::string command = "VARQO_SETTINGS_FILE=/nonexistent/settings.json " VARQO_INVOKE_PATH
                              " start_oauth_server 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  char buffer[4096] = {};
  const std::string output = fgets(buffer, sizeof buffer, pipe.get()) ? buffer : "";
  // The exit status is needed, so the pipe is closed by hand; release() takes it from the smart
  // pointer, which would otherwise close it a second time.
  EXPECT_EQ(WEXITSTATUS(pclose(pipe.release())), 101);
  EXPECT_TRUE(output.starts_with("unable to read installation settings /nonexistent/settings.json"))
      << output;
}

}  // namespace
}  // namespace varqo::auth
