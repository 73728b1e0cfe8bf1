/*
 * Tests the shell's web policy helpers: verdicts for URIs a frame navigates to, reduction of
 * suggested download names to plain file names, numbering of download paths that clash with files
 * on disk or with reservations still held, and UTF-8 checking and repair.
 */
#include <gtest/gtest.h>

#include <set>

#include "utf8.hpp"
#include "web_policy.hpp"

namespace app_lib {
namespace {

TEST(Navigation, FramesStayOnTheEmbeddedFiles) {
  using V = NavigationVerdict;
  // The host must be exactly localhost, blob URIs are allowed only with the local origin, scheme
  // matching ignores case, and file, javascript, ftp and empty URIs are refused.
  const std::vector<std::pair<std::string, V>> cases = {
      {"plotch://localhost/index.html", V::Allow},
      {"plotch://localhost/", V::Allow},
      {"plotch://localhost", V::Allow},
      {"plotch://localhost.evil.example/", V::Refuse},
      {"plotch://other/index.html", V::Refuse},
      {"blob:plotch://localhost/4b1c-77", V::Allow},  // export downloads
      {"blob:https://evil.example/1", V::Refuse},
      {"data:image/png;base64,AAAA", V::Allow},
      {"about:blank", V::Allow},
      {"https://example.com/download", V::OpenExternally},
      {"HTTP://example.com/", V::OpenExternally},
      {"mailto:someone@example.com", V::OpenExternally},
      {"file:///etc/passwd", V::Refuse},
      {"javascript:alert(1)", V::Refuse},
      {"ftp://example.com/", V::Refuse},
      {"", V::Refuse},
  };
  for (const auto& [uri, verdict] : cases) EXPECT_EQ(classify_navigation(uri), verdict) << uri;
  EXPECT_TRUE(is_local_page("plotch://localhost/index.html"));
  EXPECT_FALSE(is_local_page("plotch://localhostx/index.html"));
}

TEST(Downloads, NamesArePlainFileNames) {
  // Directory parts, leading dots and line breaks are dropped and a trailing dot and space
  // trimmed; names left empty or "..", fall back to "download".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Quarn Plotch.png", "Quarn Plotch.png"},
      {"../../.bashrc", "bashrc"},
      {"/etc/cron.d/job", "job"},
      {"..\\..\\evil.exe", "evil.exe"},
      {"line\nbreak.svg", "linebreak.svg"},
      {"..", "download"},
      {"", "download"},
      {"trailing. ", "trailing"},
  };
  for (const auto& [given, plain] : cases) EXPECT_EQ(plain_file_name(given), plain) << given;
}

TEST(Downloads, ExistingAndPendingNamesGetANumber) {
  std::set<std::string> on_disk = {"/dl/plan.png", "/dl/plan (1).png", "/dl/README"};
  // The namer sees the disk only through this callback, here backed by the set.
  DownloadNamer namer([&](const std::string& p) { return on_disk.contains(p); });
  // plan.png and plan (1).png exist, so the first free number is 2; the next call skips 2 because
  // it is still reserved.
  EXPECT_EQ(namer.reserve("/dl", "plan.png"), "/dl/plan (2).png");
  EXPECT_EQ(namer.reserve("/dl", "plan.png"), "/dl/plan (3).png");  // (2) is still downloading
  EXPECT_EQ(namer.reserve("/dl/", "README"), "/dl/README (1)");
  EXPECT_EQ(namer.reserve("/dl", "new.pdf"), "/dl/new.pdf");
  namer.release("/dl/plan (2).png");
  // Releasing frees (2) again, and the "../" is stripped before numbering.
  EXPECT_EQ(namer.reserve("/dl", "../plan.png"), "/dl/plan (2).png");
}

TEST(Utf8, ValidatesAndReplacesMalformedSequences) {
  EXPECT_TRUE(is_valid_utf8("plain"));
  EXPECT_TRUE(is_valid_utf8("\xEF\xBB\xBF\xC3\xA9\xF0\x9F\x98\x80"));
  for (const char* bad : {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF"}) {
    EXPECT_FALSE(is_valid_utf8(bad)) << bad;
  }
  // Each malformed byte or truncated sequence becomes one U+FFFD mark.
  EXPECT_EQ(sanitize_utf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(sanitize_utf8("\xE2\x82"), "\xEF\xBF\xBD");  // one truncated sequence, one mark
}

}  // namespace
}  // namespace app_lib
