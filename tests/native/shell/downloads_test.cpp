#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "shell/downloads.hpp"

namespace varqo::shell {
namespace {

namespace fs = std::filesystem;

TEST(Downloads, NamesArePlainFileNames) {
  const std::pair<std::string, std::string> cases[] = {
      {"request.py", "request.py"},
      {"../../.bashrc", ".bashrc"},
      {"/etc/passwd", "passwd"},
      {"a\\b\\c.txt", "c.txt"},
      {"bad\nname\x7f.json", "badname.json"},
      {"", "download"},
      {"..", "download"},
      {"dir/", "download"},
      {" spaced . ", "spaced"},
      {"mock API ñ.json", "mock API ñ.json"},
  };
  for (const auto& [suggested, name] : cases) EXPECT_EQ(download_file_name(suggested), name);
}

// Repeats `unit` until it holds `bytes` bytes.
std::string repeated(std::string_view unit, std::size_t bytes) {
  std::string out;
  while (out.size() < bytes) out += unit;
  return out;
}

TEST(Downloads, LongNamesAreShortenedToWholeCharactersKeepingTheExtension) {
  const std::string ascii = repeated("a", 338), two_byte = repeated("ñ", 338),
                    four_byte = repeated("🙂", 340), spaced = "x" + repeated("b ", 300);
  const struct {
    std::string suggested, name;
  } cases[] = {
      {"mock-" + ascii + ".json", "mock-" + std::string(245, 'a') + ".json"},
      // 250 bytes of stem would end inside a "ñ": the stem keeps 249.
      {"mock-" + two_byte + ".json", "mock-" + repeated("ñ", 244) + ".json"},
      {four_byte + ".py", repeated("🙂", 252) + ".py"},
      // No space is left before the extension.
      {spaced + ".txt", spaced.substr(0, 250) + ".txt"},
      // A tail of more than 32 bytes after the dot is not an extension.
      {ascii + "." + repeated("x", 40), (ascii + ".").substr(0, 255)},
      {std::string(255, 'c'), std::string(255, 'c')},
  };
  for (const auto& [suggested, name] : cases) {
    EXPECT_EQ(download_file_name(suggested), name);
    EXPECT_LE(download_file_name(suggested).size(), max_file_name_bytes);
  }
}

TEST(Downloads, TakenNamesAreNumberedNeverReplaced) {
  const fs::path folder = fs::path(::testing::TempDir()) / "varqo-downloads-test";
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::set<fs::path> running;
  const auto taken = [&](const fs::path& p) { return running.contains(p); };
  const auto next = [&](std::string_view name) {
    auto path = free_download_path(folder, name, taken);
    EXPECT_TRUE(path);
    std::ofstream(*path) << "x";
    return path->filename().string();
  };
  EXPECT_EQ(next("request.py"), "request.py");
  EXPECT_EQ(next("request.py"), "request (1).py");
  EXPECT_EQ(next("request.py"), "request (2).py");
  EXPECT_EQ(next("flow"), "flow");
  EXPECT_EQ(next("flow"), "flow (1)");
  EXPECT_EQ(next(".env"), ".env");
  EXPECT_EQ(next(".env"), ".env (1)");
  // A name that a running download holds counts as taken, though no file is there yet.
  running.insert(folder / "api.json");
  EXPECT_EQ(free_download_path(folder, "api.json", taken)->filename(), "api (1).json");
  // A dangling link is a taken name too.
  fs::create_symlink(folder / "nowhere", folder / "link.txt");
  EXPECT_EQ(free_download_path(folder, "link.txt", taken)->filename(), "link (1).txt");
  // A number that would not fit shortens the stem: the files are really made.
  const std::string longest = std::string(250, 'l') + ".json";
  EXPECT_EQ(next(longest), longest);
  EXPECT_EQ(next(longest), std::string(246, 'l') + " (1).json");
  fs::remove_all(folder);
}

TEST(Downloads, OutcomeReachesThePageAsOneSafeLiteral) {
  const std::string name = "a\"b</script>\u2028\n\xff.json";
  const auto script = download_outcome_script({name, "/tmp/Descargas ñ", "write"});
  for (const char c : script) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << script;
  const std::string head = "window.__VARQO_ON_DOWNLOAD__ && window.__VARQO_ON_DOWNLOAD__(";
  ASSERT_TRUE(script.starts_with(head) && script.ends_with(");")) << script;
  const auto value =
      nlohmann::json::parse(script.substr(head.size(), script.size() - head.size() - 2));
  EXPECT_EQ(value["name"], "a\"b</script>\u2028\n\ufffd.json");
  EXPECT_EQ(value["folder"], "/tmp/Descargas ñ");
  EXPECT_EQ(value["failure"], "write");
  const auto saved = download_outcome_script({"x.json", "/tmp", ""});
  EXPECT_NE(saved.find("\"failure\":null"), std::string::npos) << saved;
}

TEST(Downloads, AFolderIsWritableWhenAFileCanBeMadeThere) {
  const fs::path folder = fs::path(::testing::TempDir()) / "varqo-writable-test";
  fs::remove_all(folder);
  fs::create_directories(folder);
  EXPECT_FALSE(folder_write_error(folder));
  // The try leaves nothing behind.
  EXPECT_TRUE(fs::is_empty(folder));
  std::ofstream(folder / "file") << "x";
  EXPECT_EQ(folder_write_error(folder / "file"), std::errc::not_a_directory);
  EXPECT_EQ(folder_write_error(folder / "missing"), std::errc::no_such_file_or_directory);
  // sysfs takes no new file from anyone, root included, whatever the mode bits say.
  if (fs::is_directory("/sys/kernel")) EXPECT_TRUE(folder_write_error("/sys/kernel"));
  fs::remove_all(folder);
}

TEST(Downloads, FolderComesFromTheEnvironmentFirst) {
  ::setenv("VARQO_DOWNLOAD_DIR", "/tmp/elsewhere", 1);
  EXPECT_EQ(download_folder(), fs::path("/tmp/elsewhere"));
  ::unsetenv("VARQO_DOWNLOAD_DIR");
  EXPECT_FALSE(download_folder().empty());
}

}  // namespace
}  // namespace varqo::shell
