#include "shell/private_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace varqo::shell {
namespace {

std::string failure(const char* doing, const std::filesystem::path& path) {
  return std::string(doing) + " " + path.string() + ": " + std::strerror(errno);
}

// mkdir -p with 0700 for every folder it makes; false with errno set.
bool make_folder(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return true;
  const auto parent = path.parent_path();
  if (errno != ENOENT || parent.empty() || parent == path || !make_folder(parent)) return false;
  return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// Gives the open `fd` exactly `mode` (the umask may have taken from it, or it
// existed before with another); closes it.
std::optional<std::string> settle_mode(int fd, mode_t mode, const std::filesystem::path& path,
                                       bool folder) {
  std::optional<std::string> error;
  struct stat info {};
  if (::fstat(fd, &info) != 0)
    error = failure("unable to inspect", path);
  else if (folder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode))
    error = path.string() + (folder ? ": not a folder" : ": not a regular file");
  else if ((info.st_mode & 07777) != mode && ::fchmod(fd, mode) != 0)
    error = failure("unable to restrict", path);
  ::close(fd);
  return error;
}

}  // namespace

std::optional<std::string> private_folder(const std::filesystem::path& path) {
  if (!make_folder(path)) return failure("unable to create", path);
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return failure("unable to open", path);
  return settle_mode(fd, 0700, path, true);
}

std::optional<std::string> private_file(const std::filesystem::path& path) {
  // Read-only, so that an existing file its owner made read-only still opens;
  // non-blocking, so that a FIFO in its place cannot hold up the start; no
  // symbolic link followed, so that none can have a file made elsewhere.
  const int fd = ::open(path.c_str(),
                        O_RDONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return failure("unable to create", path);
  return settle_mode(fd, 0600, path, false);
}

std::optional<std::string> private_database(const std::filesystem::path& path) {
  if (auto error = private_file(path)) return error;
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    std::filesystem::path companion = path;
    companion += suffix;
    struct stat info {};
    if (::lstat(companion.c_str(), &info) != 0) continue;
    if (auto error = private_file(companion)) return error;
  }
  return std::nullopt;
}

}  // namespace varqo::shell
