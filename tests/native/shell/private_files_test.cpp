/*
 * Checks that folders, files and databases holding user data end up readable by their owner alone.
 * The tests work on real paths under a temporary root and read the permission bits back. The
 * functions return nothing on success and a message with the path and reason on failure. They must
 * both create what is missing and tighten what already exists, without touching its content.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "shell/private_files.hpp"

namespace varqo::shell {
namespace {

namespace fs = std::filesystem;

// Permission bits of `path`, or -1 when it does not exist.
int mode_of(const fs::path& path) {
  // lstat looks at a link itself and not at its target, so a dangling link still counts as
  // existing. The mask keeps the special bits too, so a stray setuid or sticky bit would show up
  // in a comparison with 0700.
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return -1;
  return static_cast<int>(info.st_mode & 07777);
}

// Gives each test an empty root folder and a known umask. The umask belongs to the whole process,
// so it is put back afterwards.
class PrivateFiles : public testing::Test {
 protected:
  void SetUp() override {
    // The usual umask, so that anything made without an explicit mode is 0755/0644.
    old_umask = ::umask(022);
    // A folder left by an earlier run with the same process id would spoil the checks for fresh
    // files.
    fs::remove_all(root);
    fs::create_directories(root);
  }
  void TearDown() override {
    ::umask(old_umask);
    fs::remove_all(root);
  }
  // One per test: ctest runs them side by side.
  const fs::path root =
      fs::path(testing::TempDir()) / ("varqo-private-files-" + std::to_string(::getpid()));
  mode_t old_umask = 0;
};

TEST_F(PrivateFiles, FoldersAreMadeOrTightenedToOwnerOnly) {
  const auto fresh = root / "fresh";
  // With the umask 022 a plain mkdir would give 0755, so 0700 shows that the mode was set on
  // purpose.
  EXPECT_EQ(private_folder(fresh), std::nullopt);
  EXPECT_EQ(mode_of(fresh), 0700);

  // A folder left open by an earlier version: tightened, its files kept.
  const auto loose = root / "loose";
  fs::create_directory(loose);
  std::ofstream(loose / "kept") << "x";
  ::chmod(loose.c_str(), 0755);
  EXPECT_EQ(private_folder(loose), std::nullopt);
  EXPECT_EQ(mode_of(loose), 0700);
  EXPECT_TRUE(fs::exists(loose / "kept"));

  // Missing parents are made owner-only; existing ones are not touched.
  const auto deep = root / "share" / "com.example.app";
  // Two levels are missing here, share and the folder inside it. Both must become 0700, while root
  // keeps the 0755 it got in SetUp.
  EXPECT_EQ(private_folder(deep), std::nullopt);
  EXPECT_EQ(mode_of(deep), 0700);
  EXPECT_EQ(mode_of(root / "share"), 0700);
  EXPECT_EQ(mode_of(root), 0755);
}

TEST_F(PrivateFiles, FilesAreMadeEmptyOrTightenedKeepingTheirContent) {
  const auto fresh = root / "fresh.sqlite";
  EXPECT_EQ(private_file(fresh), std::nullopt);
  EXPECT_EQ(mode_of(fresh), 0600);
  EXPECT_EQ(fs::file_size(fresh), 0u);

  const auto loose = root / "loose.sqlite";
  std::ofstream(loose) << "cookies";
  ::chmod(loose.c_str(), 0644);
  EXPECT_EQ(private_file(loose), std::nullopt);
  EXPECT_EQ(mode_of(loose), 0600);
  // Seven bytes is the length of "cookies": tightening must not truncate the file.
  EXPECT_EQ(fs::file_size(loose), 7u);
}

TEST_F(PrivateFiles, DatabaseCompanionsThatExistAreTightenedOthersNotMade) {
  const auto database = root / "cookies.sqlite";
  std::ofstream(root / "cookies.sqlite-wal") << "wal";
  ::chmod((root / "cookies.sqlite-wal").c_str(), 0644);
  // The main file is absent and is made; the "-wal" file exists and is tightened. The other two
  // companions must stay absent, which mode_of reports as -1.
  EXPECT_EQ(private_database(database), std::nullopt);
  EXPECT_EQ(mode_of(database), 0600);
  EXPECT_EQ(mode_of(root / "cookies.sqlite-wal"), 0600);
  EXPECT_EQ(mode_of(root / "cookies.sqlite-shm"), -1);
  EXPECT_EQ(mode_of(root / "cookies.sqlite-journal"), -1);
}

TEST_F(PrivateFiles, FailuresNameThePathAndTheReason) {
  const auto file = root / "file";
  std::ofstream(file) << "x";
  const auto folder = root / "folder";
  fs::create_directory(folder);
  const auto link = root / "link";
  fs::create_symlink(root / "elsewhere", link);
  const auto fifo = root / "fifo";
  // Opening a FIFO can block until someone opens the other end, so private_file must return with
  // an error here instead of waiting.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);

  EXPECT_EQ(private_folder(file / "app"),
            "unable to create " + (file / "app").string() + ": Not a directory");
  // The path already exists, so the failure is reported for opening it as a folder; in the check
  // above it was creating the folder that failed.
  EXPECT_EQ(private_folder(file), "unable to open " + file.string() + ": Not a directory");
  EXPECT_EQ(private_file(folder), "unable to create " + folder.string() + ": Is a directory");
  EXPECT_EQ(private_file(fifo), fifo.string() + ": not a regular file");
  // A link could have the file made wherever it points.
  EXPECT_EQ(private_file(link),
            "unable to create " + link.string() + ": Too many levels of symbolic links");
  // The refused link must not have had its target created on the way.
  EXPECT_FALSE(fs::exists(root / "elsewhere"));
  EXPECT_EQ(private_database(file / "cookies.sqlite"),
            "unable to create " + (file / "cookies.sqlite").string() + ": Not a directory");
}

}  // namespace
}  // namespace varqo::shell
