#pragma once

// Where files the page offers for download (code export, flow files, mock
// APIs) are saved: the user's download folder, under the name the page gave
// (reduced to a plain file name), numbered when that name is taken, so that
// no file is ever replaced.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace varqo::shell {

// `VARQO_DOWNLOAD_DIR` when set (tests), else the desktop's download folder
// (XDG), else "Downloads" in the home folder.
std::filesystem::path download_folder();

// The suggested name as one file name: no folder part, no control
// characters; "download" when nothing usable is left.
std::string download_file_name(std::string_view suggested);

// The first of "name.ext", "name (1).ext", "name (2).ext", ... in `folder`
// that neither exists nor is `taken` (by a download still running).
std::optional<std::filesystem::path> free_download_path(
    const std::filesystem::path& folder, std::string_view file_name,
    const std::function<bool(const std::filesystem::path&)>& taken);

}  // namespace varqo::shell
