/*
 * Table tests for converting between raw byte-string paths and file URIs, for the URIs that must
 * yield no path, and for the readable name shown for a path. Paths are bytes and need not be
 * UTF-8, so each case is checked in both directions.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "file_uri.hpp"

namespace app_lib {
namespace {

TEST(FileUri, EveryByteStringRoundTrips) {
  struct Case {
    std::string path;
    std::string uri;
  };
  const std::vector<Case> cases = {
      {"/home/ann/Plan.quarnplotch", "file:///home/ann/Plan.quarnplotch"},
      {"/tmp/with space/a|b.quarnplotch", "file:///tmp/with%20space/a%7Cb.quarnplotch"},
      {"/Entw\xfcrfe/x", "file:///Entw%FCrfe/x"},  // Latin-1, not UTF-8
      {"/Entw\xc3\xbcrfe/x", "file:///Entw%C3%BCrfe/x"},
      {"/100%/?#[]", "file:///100%25/%3F%23%5B%5D"},
      {"/a\\b\n\x7f\xff", "file:///a%5Cb%0A%7F%FF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(file_uri_from_path(c.path), c.uri);
    EXPECT_EQ(path_from_file_uri(c.uri), c.path) << c.uri;
  }
  std::string every;
  // Covers every byte value except NUL, which a path cannot hold.
  for (int b = 1; b < 256; ++b) every += static_cast<char>(b);
  EXPECT_EQ(path_from_file_uri(file_uri_from_path("/" + every)), "/" + every);
}

TEST(FileUri, AddressesOfOtherKindsNameNoPath) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"file://localhost/etc/x", "/etc/x"},
      {"file:///a%2fb", "/a/b"},
      {"file://server/etc/x", std::nullopt},
      {"file:etc/x", std::nullopt},
      {"http:///etc/x", std::nullopt},
      {"/etc/x", std::nullopt},
      {"file:///a%0", std::nullopt},
      {"file:///a%", std::nullopt},
      {"file:///a%G0", std::nullopt},
      {"file:///a%00b", std::nullopt},  // no NUL inside a path
      {"file:///a?query", std::nullopt},
      {"file:///a#frag", std::nullopt},
  };
  // Only an empty or localhost authority yields a path, and an escaped slash decodes to a real
  // slash. A short or non-hex escape, %00, a query or a fragment yields no path.
  for (const auto& [uri, path] : cases) EXPECT_EQ(path_from_file_uri(uri), path) << uri;
}

TEST(FileUri, DisplayNameIsReadableUtf8) {
  // The invalid Latin-1 byte becomes the replacement character U+FFFD, while valid UTF-8 passes
  // through unchanged.
  EXPECT_EQ(display_name("/Entw\xfcrfe/x"), "/Entw\xEF\xBF\xBDrfe/x");
  EXPECT_EQ(display_name("/Entw\xc3\xbcrfe/x"), "/Entw\xc3\xbcrfe/x");
}

}  // namespace
}  // namespace app_lib
