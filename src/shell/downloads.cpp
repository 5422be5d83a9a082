#include "shell/downloads.hpp"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <system_error>

namespace varqo::shell {
namespace {

// A tail after the last dot longer than this is part of the name, not an
// extension worth keeping whole.
constexpr std::size_t longest_extension = 32;

// "name" and ".ext"; a leading dot starts no extension.
std::pair<std::string, std::string> split_extension(std::string_view name) {
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name.size() - dot > longest_extension)
    dot = name.size();
  return {std::string(name.substr(0, dot)), std::string(name.substr(dot))};
}

// `stem` + `tail`, the stem cut at a character boundary where the whole
// would not fit in a file name.
std::string fitted_name(std::string stem, std::string_view tail) {
  const std::size_t room = max_file_name_bytes - tail.size();
  if (stem.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
    stem.resize(cut);
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  }
  return stem + std::string(tail);
}

}  // namespace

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
  if (name.size() <= max_file_name_bytes) return name;
  auto [stem, extension] = split_extension(name);
  return fitted_name(std::move(stem), extension);
}

std::optional<std::filesystem::path> free_download_path(
    const std::filesystem::path& folder, std::string_view file_name,
    const std::function<bool(const std::filesystem::path&)>& taken) {
  // The number goes before the extension.
  const auto [stem, extension] = split_extension(file_name);
  for (int n = 0; n < 10'000; ++n) {
    const auto candidate =
        folder / fitted_name(stem, n == 0 ? extension : " (" + std::to_string(n) + ")" + extension);
    std::error_code error;
    const bool exists = std::filesystem::exists(std::filesystem::symlink_status(candidate, error));
    if (!exists && !taken(candidate)) return candidate;
  }
  return std::nullopt;
}

std::error_code folder_write_error(const std::filesystem::path& folder) {
  // An unnamed file leaves nothing behind even if the process ends here.
  int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    return {};
  }
  // File systems without unnamed files answer with one of these; a named
  // probe tells the truth there.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
    return {errno, std::generic_category()};
  std::string probe = (folder / ".varqo-write-XXXXXX").string();
  fd = g_mkstemp_full(probe.data(), O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return {errno, std::generic_category()};
  ::close(fd);
  g_unlink(probe.c_str());
  return {};
}

std::string download_outcome_script(const DownloadOutcome& outcome) {
  nlohmann::json value = {
      {"name", outcome.file_name},
      {"folder", outcome.folder.string()},
      {"failure", outcome.failure.empty() ? nlohmann::json() : nlohmann::json(outcome.failure)}};
  // ASCII-only JSON is also a valid script literal, whatever the name holds.
  return "window.__VARQO_ON_DOWNLOAD__ && window.__VARQO_ON_DOWNLOAD__(" +
         value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) + ");";
}

}  // namespace varqo::shell
