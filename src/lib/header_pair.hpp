/*
 * Declares the JSON readers and writers of header pairs; readers answer a failure text or nothing,
 * writers append to `out`.
 */
#pragma once

#include <string>
#include <vector>

#include "lib/header_pair_plain.hpp"
#include "lib/json_read.hpp"

namespace varqo {

json::ReadResult read(const json::Value& v, HeaderPair& out);
json::ReadResult read(const json::Value& v, std::vector<HeaderPair>& out);
void write(std::string& out, const HeaderPair& pair);
void write(std::string& out, const std::vector<HeaderPair>& pairs);

}  // namespace varqo
