#pragma once

// The app's data and cache folders hold the account session (a cookie) and
// what pages stored: other users on the machine must not read them. Each
// function answers nothing when the path is private, else why it is not.

#include <filesystem>
#include <optional>
#include <string>

namespace varqo::shell {

// A folder only its owner may enter (0700): made when missing, together with
// missing parents (0700 too, as the XDG base directories ask), or tightened
// when it exists with another mode. Existing parents are left as they are.
std::optional<std::string> private_folder(const std::filesystem::path& path);

// A regular file (not a symbolic link) only its owner may read or write
// (0600): made empty when missing, tightened when it exists with another
// mode. Its content is kept.
std::optional<std::string> private_file(const std::filesystem::path& path);

// An SQLite database: the file itself, made empty when missing so that SQLite
// opens it instead of creating its own with the umask's mode, and whichever of
// its journal companions already exist. New companions get the database's mode.
std::optional<std::string> private_database(const std::filesystem::path& path);

}  // namespace varqo::shell
