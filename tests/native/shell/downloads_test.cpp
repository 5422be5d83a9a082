#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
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
