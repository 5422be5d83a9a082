/*
 * Checks how a request path is turned into an embedded file and how that file is unpacked and
 * served in part. Most lookups run against a small Table whose entries are compressed in memory,
 * so the expected results don't depend on the real page build. The later tests cover media types,
 * the Brotli round trip and byte ranges as plain input and output tables. The last test leaves the
 * Table aside: it decodes the set linked into the program and compares it with the page build on
 * disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/text.hpp"
#include "shell/assets.hpp"

namespace varqo::shell {
namespace {

// A table built the way the build step builds it.
struct Table {
  // The entries point into the strings held by packed, so the Table must stay alive and unchanged
  // while entries are in use. A copied Table would have entries that still point into the first
  // one.
  std::vector<std::string> paths, contents, packed;
  std::vector<EmbeddedAsset> entries;
  // Takes the list of paths and gives each file the text "content of " plus its path, so contents
  // differ from file to file.
  explicit Table(std::vector<std::string> files) : paths(std::move(files)) {
    for (const auto& path : paths) {
      contents.push_back("content of " + path);
      packed.push_back(brotli_compress(contents.back()));
    }
    // Pointers are taken in a second loop, once packed has stopped growing. A push_back can move
    // the strings to new storage, and a short string keeps its bytes inside itself, so a pointer
    // taken in the first loop could be left dangling.
    for (std::size_t i = 0; i < paths.size(); ++i)
      entries.push_back({paths[i], reinterpret_cast<const unsigned char*>(packed[i].data()),
                         packed[i].size(), contents[i].size()});
  }
};

TEST(AssetLookup, FollowsTheFallbackOrder) {
  // "/docs/index.html" and "/docs.txt" share a stem on purpose: a request for "/docs" must reach
  // the folder's page and must not pick up the ".txt" file.
  Table table({"/index.html", "/assets/index-abc.js", "/slide3(2).png", "/about.html",
               "/docs/index.html", "/docs.txt"});
  const struct {
    const char* request;
    const char* served;
  } cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index.html", "/index.html"},
      {"/assets/index-abc.js", "/assets/index-abc.js"},
      {"/assets/index-abc.js/", "/assets/index-abc.js"},  // trailing slash dropped
      {"/slide3%282%29.png", "/slide3(2).png"},           // percent escapes decoded
      {"/slide3(2).png", "/slide3(2).png"},
      {"/about", "/about.html"},      // + ".html"
      {"/docs", "/docs/index.html"},  // + "/index.html"
      {"/docs/", "/docs/index.html"},
      {"/docs.txt", "/docs.txt"},   // exact wins over the fallbacks
      {"/missing", "/index.html"},  // anything else: the page
      {"/assets/missing.js", "/index.html"},
      {"/%zz", "/index.html"},  // malformed escape kept, then not found
  };
  for (const auto& c : cases) {
    // An ASSERT is needed after this call, because the next check dereferences the pointer; the
    // request is printed to tell the table rows apart.
    const auto* asset = find_asset(table.entries, c.request);
    ASSERT_NE(asset, nullptr) << c.request;
    EXPECT_EQ(asset->path, c.served) << c.request;
  }
}

TEST(AssetLookup, NoPageAtAllAnswersNothing) {
  // Without "/index.html" the last fallback has nothing to serve, so the lookup must return null.
  // The exact match still works, which shows the page is not needed for other files.
  Table table({"/assets/a.js"});
  EXPECT_EQ(find_asset(table.entries, "/missing"), nullptr);
  EXPECT_NE(find_asset(table.entries, "/assets/a.js"), nullptr);
}

TEST(AssetLookup, PercentDecoding) {
  // An escaped slash is decoded like other characters: "%2F" becomes "/".
  EXPECT_EQ(percent_decode("/a%20b%2Fc"), "/a b/c");
  EXPECT_EQ(percent_decode("100%"), "100%");
  // An escape needs two hex digits after the percent sign. With one or none the text stays as it
  // is, and reading must stop at the end of the string.
  EXPECT_EQ(percent_decode("%4"), "%4");
  // A bad escape doesn't end the decoding: "%g1" is kept, then "%41" still becomes "A".
  EXPECT_EQ(percent_decode("%g1%41"), "%g1A");
}

TEST(MediaType, ByExtension) {
  const struct {
    const char* path;
    const char* type;
  } cases[] = {
      {"/index.html", "text/html"},
      {"/assets/index-abc.js", "text/javascript"},  // module scripts need a JavaScript type
      {"/assets/index-abc.css", "text/css"},
      {"/slide1.png", "image/png"},
      {"/SLIDE1.PNG", "image/png"},
      {"/video-slide2.mp4", "video/mp4"},
      {"/logo.svg", "image/svg+xml"},
      {"/data.json", "application/json"},
      {"/favicon.ico", "image/vnd.microsoft.icon"},
      {"/fonts/geist.woff2", "font/woff2"},
      {"/photo.jpeg", "image/jpeg"},
      {"/noextension", "application/octet-stream"},
      {"/dir.v2/noextension", "application/octet-stream"},
      {"/file.unknown", "application/octet-stream"},
  };
  // The extension is compared without regard to case, and it must come from the last path segment:
  // in "/dir.v2/noextension" the dot belongs to the folder, so the general binary type is
  // expected.
  for (const auto& c : cases) EXPECT_EQ(media_type(c.path), c.type) << c.path;
}

TEST(Brotli, RoundTripAndCorruption) {
  std::string big;
  // Fills 100000 bytes with a repeating pattern of values from 0 to 250, starting 0, 138, 25. It
  // includes zero bytes and bytes above 127, so code that treated the data as text would fail. The
  // largest product, 99999 * 7919, still fits in a 32-bit int.
  for (int i = 0; i < 100000; ++i) big += static_cast<char>((i * 7919) % 251);
  // The empty string is included because its packed form is not empty and must decode to a present
  // but empty result, not to a failure.
  for (const std::string& original : {std::string(), std::string("x"), big}) {
    const auto packed = brotli_compress(original);
    auto decoded = brotli_decompress(reinterpret_cast<const unsigned char*>(packed.data()),
                                     packed.size(), original.size());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, original);
  }
  // The announced size has to match exactly: for 100000 bytes, both 99999 and 100001 must be
  // refused.
  const auto packed = brotli_compress(big);
  const auto* data = reinterpret_cast<const unsigned char*>(packed.data());
  EXPECT_FALSE(brotli_decompress(data, packed.size(), big.size() - 1));  // longer than announced
  EXPECT_FALSE(brotli_decompress(data, packed.size(), big.size() + 1));  // shorter
  EXPECT_FALSE(brotli_decompress(data, packed.size() / 2, big.size()));  // truncated
}

TEST(ByteRange, AnswersLikeAnHttpServer) {
  // The wanted answer lists status, offset, length and Content-Range text in that order; the size
  // is that of the whole body.
  struct Case {
    std::string_view header;
    std::size_t size;
    RangeAnswer want;
  };
  // Both ends of a range are inclusive, so "bytes=990-5000" of 1000 bytes is cut to 990-999, which
  // is 10 bytes. A suffix counts from the end: "-10" starts at 1000 - 10 = 990, and "-5000" starts
  // at 0. A start at or past the size, or a suffix of zero, gives 416 with the size alone.
  const Case cases[] = {
      {"", 1000, {200, 0, 1000, ""}},
      {"bytes=0-99", 1000, {206, 0, 100, "bytes 0-99/1000"}},
      {"bytes=0-", 1000, {206, 0, 1000, "bytes 0-999/1000"}},
      {"Bytes=990-5000", 1000, {206, 990, 10, "bytes 990-999/1000"}},  // clamped
      {"bytes=999-999", 1000, {206, 999, 1, "bytes 999-999/1000"}},
      {"bytes=-10", 1000, {206, 990, 10, "bytes 990-999/1000"}},
      {"bytes=-5000", 1000, {206, 0, 1000, "bytes 0-999/1000"}},
      {"bytes=1000-", 1000, {416, 0, 0, "bytes */1000"}},
      {"bytes=-0", 1000, {416, 0, 0, "bytes */1000"}},
      {"bytes=0-", 0, {416, 0, 0, "bytes */0"}},
      // Ignored: whole body.
      {"bytes=5-4", 1000, {200, 0, 1000, ""}},
      {"bytes=0-1,5-6", 1000, {200, 0, 1000, ""}},
      {"items=0-1", 1000, {200, 0, 1000, ""}},
      {"bytes=a-1", 1000, {200, 0, 1000, ""}},
      {"bytes=1", 1000, {200, 0, 1000, ""}},
      {"bytes=-", 1000, {200, 0, 1000, ""}},
      {"bytes=99999999999999999999999-", 1000, {200, 0, 1000, ""}},
  };
  for (const auto& c : cases) {
    const auto got = answer_range(c.header, c.size);
    EXPECT_EQ(got.status, c.want.status) << c.header;
    EXPECT_EQ(got.offset, c.want.offset) << c.header;
    EXPECT_EQ(got.length, c.want.length) << c.header;
    EXPECT_EQ(got.content_range, c.want.content_range) << c.header;
  }
}

// The set linked into the app decodes, file for file, to the page build it
// was made from.
TEST(Brotli, EmbeddedSetMatchesThePageBuild) {
  const std::filesystem::path dist = VARQO_DIST_DIR;
  ASSERT_NE(find_asset(embedded_assets(), "/index.html"), nullptr);
  // Folders add 0 to the count and regular files add 1.
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dist))
    files += entry.is_regular_file();
  EXPECT_EQ(embedded_assets().size(), files) << "rebuild after npm run build";
  for (const auto& asset : embedded_assets()) {
    auto decoded = decode_asset(asset);
    ASSERT_TRUE(decoded.has_value()) << asset.path;
    // The leading slash must go first: joining a path that starts with "/" would discard dist and
    // look in the root of the file system.
    std::ifstream file(dist / std::string(asset.path.substr(1)), std::ios::binary);
    if (!file) continue;  // the page was rebuilt since; the count check reports it
    std::ostringstream original;
    // An empty file sets the fail bit on the output stream here, but its text is still the empty
    // string, so the comparison holds.
    original << file.rdbuf();
    EXPECT_EQ(*decoded, original.str()) << asset.path;
  }
  EXPECT_FALSE(embedded_config().empty());
}

}  // namespace
}  // namespace varqo::shell
