#include "shell/downloads.hpp"

#include <glib.h>

#include <cstdlib>
#include <system_error>

namespace varqo::shell {

std::filesystem::path download_folder() {
  if (const char* folder = std::getenv("VARQO_DOWNLOAD_DIR"); folder && *folder) return folder;
  if (const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); folder && *folder)
    return folder;
  return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

std::string download_file_name(std::string_view suggested) {
  // The part after the last folder separator (either kind: the name may
  // come from any page), without control characters.
  const auto slash = suggested.find_last_of("/\\");
  if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
  std::string name;
  for (const char c : suggested)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) name += c;
  while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
  while (!name.empty() && name.front() == ' ') name.erase(0, 1);
  if (name.empty() || name == "." || name == "..") return "download";
  return name;
}

std::optional<std::filesystem::path> free_download_path(
    const std::filesystem::path& folder, std::string_view file_name,
    const std::function<bool(const std::filesystem::path&)>& taken) {
  const std::string name(file_name);
  // The number goes before the extension; a leading dot starts none.
  auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) dot = name.size();
  const std::string stem = name.substr(0, dot), extension = name.substr(dot);
  for (int n = 0; n < 10'000; ++n) {
    const auto candidate =
        folder / (n == 0 ? name : stem + " (" + std::to_string(n) + ")" + extension);
    std::error_code error;
    const bool exists = std::filesystem::exists(std::filesystem::symlink_status(candidate, error));
    if (!exists && !taken(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace varqo::shell
