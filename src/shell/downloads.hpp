#pragma once

// Where files the page offers for download (code export, flow files, mock
// APIs) are saved: the user's download folder, under the name the page gave
// (reduced to a plain file name that the file system takes), numbered when
// that name is taken, so that no file is ever replaced.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace varqo::shell {

// `VARQO_DOWNLOAD_DIR` when set (tests), else the desktop's download folder
// (XDG), else "Downloads" in the home folder.
std::filesystem::path download_folder();

// Bytes in one file name on the file systems the app saves to.
inline constexpr std::size_t max_file_name_bytes = 255;

// The suggested name as one file name: no folder part, no control
// characters, at most `max_file_name_bytes` (a longer name loses the end of
// its stem, whole characters only, and keeps its extension); "download" when
// nothing usable is left.
std::string download_file_name(std::string_view suggested);

// The first of "name.ext", "name (1).ext", "name (2).ext", ... in `folder`
// that neither exists nor is `taken` (by a download still running); a number
// that would make the name too long shortens the stem instead.
std::optional<std::filesystem::path> free_download_path(
    const std::filesystem::path& folder, std::string_view file_name,
    const std::function<bool(const std::filesystem::path&)>& taken);

// Whether a file can be made in `folder`: empty when it can, else why not.
// Tried for real, so that a folder a permission check would let through
// (root on a read-only file system, sysfs) counts as unwritable too; what
// the try makes is removed at once and, where the file system allows,
// never has a name.
std::error_code folder_write_error(const std::filesystem::path& folder);

// How a download ended, for the page that offered it.
struct DownloadOutcome {
  std::string file_name;  // as saved, or as it would have been
  std::filesystem::path folder;
  // Empty when saved; else why not: "folder" (the folder cannot be made),
  // "unwritable" (nothing can be written in it), "name" (no free name
  // left), "write" (the file cannot be written), "cancelled", "failed"
  // (anything else).
  std::string failure;
};

// The script that hands `outcome` to the page's download listener
// (`window.__VARQO_ON_DOWNLOAD__`), if the page has one.
std::string download_outcome_script(const DownloadOutcome& outcome);

}  // namespace varqo::shell
