#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace varqo::shell {

// One file of the page, stored Brotli-compressed in the executable.
struct EmbeddedAsset {
  std::string_view path;  // "/index.html", "/assets/index-abc.js", ...
  const unsigned char* data;
  std::size_t size;          // compressed
  std::size_t decoded_size;  // original
};

// The table generated at build time from dist/ (see embed_tool.cpp).
std::span<const EmbeddedAsset> embedded_assets();

// The page answers every path: an exact file, the path with ".html", the path
// with "/index.html", otherwise "/index.html" (the page routes by itself).
// Nullptr only when the table has no "/index.html" at all.
const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> table,
                                std::string_view request_path);

// Media type by extension; module scripts are refused without a JavaScript type.
std::string_view media_type(std::string_view path);

// How to answer a request for a body of `size` bytes given its Range header
// (empty when absent). One byte range is served as 206; an unsatisfiable one
// as 416; anything else (no header, another unit, several ranges, bad syntax)
// gets the whole body, as HTTP lets a server ignore a Range it won't honour.
struct RangeAnswer {
  unsigned status = 200;      // 200, 206 or 416
  std::size_t offset = 0;     // first byte of the body sent
  std::size_t length = 0;     // bytes of the body sent
  std::string content_range;  // "bytes 0-99/1234" or "bytes */1234"; empty for 200
};
RangeAnswer answer_range(std::string_view range_header, std::size_t size);

std::string brotli_compress(std::string_view bytes);
// Decodes into a fresh buffer; nothing when the stream is corrupt or its size
// differs from `decoded_size`.
std::optional<std::string> brotli_decompress(const unsigned char* data, std::size_t size,
                                             std::size_t decoded_size);
inline std::optional<std::string> decode_asset(const EmbeddedAsset& asset) {
  return brotli_decompress(asset.data, asset.size, asset.decoded_size);
}

}  // namespace varqo::shell

namespace varqo::shell {

// Also generated at build time: varqo.conf.json as it was when the app was
// built, and the window's default icon (32x32 PNG; empty when none was built).
std::string_view embedded_config();
std::span<const unsigned char> embedded_icon();

}  // namespace varqo::shell
