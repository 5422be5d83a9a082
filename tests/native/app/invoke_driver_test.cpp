// The command driver answers every line of its input with one JSON line,
// whatever the line holds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace varqo {
namespace {

using nlohmann::json;

struct DriverRun {
  std::vector<std::string> lines;
  // The wait status from pclose, not a bare exit code. It is 0 after a normal exit with code 0 and
  // stays -1 if popen fails.
  int status = -1;
};

// Input goes through a file and the shell's redirection because the pipe from popen is opened for
// reading the driver's output.
DriverRun drive(const std::string& input) {
  const std::string path = ::testing::TempDir() + "/invoke-input.txt";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // driver reads it. Binary mode keeps every byte as given.
  std::ofstream(path, std::ios::binary) << input;
  const std::string command = std::string("VARQO_SETTINGS_FILE=" VARQO_SOURCE_DIR
                                          "/varqo-settings.json " VARQO_INVOKE_PATH " < ") +
                              path;
  FILE* pipe = popen(command.c_str(), "r");
  DriverRun run;
  if (!pipe) return run;
  std::string output;
  char buffer[4096];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  // Waits for the driver to exit; the loop above has read to the end of its output by then.
  run.status = pclose(pipe);
  std::istringstream stream(output);
  for (std::string line; std::getline(stream, line);) run.lines.push_back(line);
  return run;
}

TEST(InvokeDriver, OneAnswerForEveryLine) {
  struct Case {
    std::string line;
    std::string answer;  // the exact answer, or "" for any error
  };
  // Neither byte can occur in UTF-8. The expected error shows one U+FFFD for each of the two.
  const std::string not_utf8 = "\xff\xfe";
  const std::vector<Case> cases = {
      {"", R"({"error":"Command  not found"})"},
      {"   \t", R"({"error":"Command  not found"})"},
      {"  stop_all_mock_servers", R"({"ok":null})"},
      {"stop_all_mock_servers {}  \r", R"({"ok":null})"},
      {"\tstop_all_mock_servers\t{\"extra\":1}", R"({"ok":null})"},
      {not_utf8 + " {}", R"({"error":"Command )"
                         "\xEF\xBF\xBD\xEF\xBF\xBD"
                         R"( not found"})"},
      {"stop_mock_server {\"id\":\"" + not_utf8 + "\"}", ""},
      {"stop_mock_server {\"id\":", ""},
      {"make_request " + std::string(100'000, '['), ""},
      {"stop_mock_server {\"id\":\"mock_1\"}",
       R"({"error":{"kind":"not_found","message":"Servidor no encontrado"}})"},
  };
  std::string input;
  for (const auto& c : cases) input += c.line + "\n";
  const DriverRun run = drive(input);
  EXPECT_EQ(run.status, 0);
  // Must stop the test on a mismatch, since the loop below uses one index for both lists.
  ASSERT_EQ(run.lines.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // One case is over 100,000 characters long, so the trace shows just its start.
    SCOPED_TRACE(cases[i].line.substr(0, 60));
    // With exceptions switched off, bad JSON comes back as a discarded value that the next line
    // can report.
    const auto answer = json::parse(run.lines[i], nullptr, false);
    ASSERT_FALSE(answer.is_discarded()) << run.lines[i];
    if (!cases[i].answer.empty())
      EXPECT_EQ(run.lines[i], cases[i].answer);
    else
      EXPECT_TRUE(answer.contains("error")) << run.lines[i];
  }
}

}  // namespace
}  // namespace varqo
