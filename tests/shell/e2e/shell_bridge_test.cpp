#include <gtest/gtest.h>

#include <chrono>

#include "session_fixture.hpp"

namespace e2e {
namespace {

const char* kReady = "return document.readyState === 'complete' && document.title.startsWith('Quarn Plotch')";

class BridgeTest : public ShellSession {
 protected:
  const char* ready_script() const override { return kReady; }
};

TEST_F(BridgeTest, AnswersTheCommandAndItsErrors) {
  EXPECT_EQ(call(driver, "window.__plotchShell.invoke('take_launch_file')"), json::array({"ok", nullptr}));
  EXPECT_EQ(call(driver, "window.__plotchShell.invoke('Take_Launch_File')"),
            json::array({"err", "Command Take_Launch_File not found"}));
  EXPECT_EQ(call(driver, "window.__plotchShell.invoke('plugin:window|set_title', {title: 'x'})"),
            json::array({"err", "Command plugin:window|set_title not allowed by ACL"}));
  EXPECT_EQ(call(driver, "window.__plotchShell.invoke('plugin:fs|read_text_file', {path: '/etc/hostname'})"),
            json::array({"err", "path /etc/hostname was not chosen in a dialog of this program"}));
}

TEST_F(BridgeTest, MessagesWithoutTheSecretAreRefused) {
  EXPECT_EQ(call(driver,
                 "window.webkit.messageHandlers.plotch.postMessage(JSON.stringify({cmd: 'take_launch_file', args: {}}))"),
            json::array({"err", "Command take_launch_file not allowed by ACL"}));
  // Frames other than the top one get no bridge.
  EXPECT_EQ(driver.execute_async("const done = arguments[0]; const f = document.createElement('iframe');"
                                 "f.srcdoc = '<p>x</p>'; f.onload = () => done(typeof f.contentWindow.__plotchShell);"
                                 "document.body.appendChild(f);"),
            "undefined");
}

TEST_F(BridgeTest, NavigationStaysOnTheEmbeddedFiles) {
  // First an address the policy lets through, set the same way: it loads within
  // the wait, so the wait below is long enough for a navigation to happen here.
  const auto started = std::chrono::steady_clock::now();
  driver.execute("location.href = 'plotch://localhost/index.html?probe'; return null");
  ASSERT_TRUE(wait_until(60, [&] {
    return driver.execute("return location.search === '?probe' && document.readyState === 'complete'") == json(true);
  }));
  const double allowed_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  driver.execute("window.__e2eStayed = true; location.href = 'file:///etc/hostname'; return null");
  EXPECT_FALSE(wait_until(2 + 3 * allowed_s, [&] {
    return driver.execute("return window.__e2eStayed === true && location.search === '?probe'") != json(true);
  }));
  EXPECT_EQ(driver.execute("return location.protocol"), "plotch:");
}

TEST_F(BridgeTest, DownloadsLandInTheDownloadFolderWithoutOverwriting) {
  const std::string folder = sandbox.downloads();
  const std::string script =
      "const a = document.createElement('a');"
      "a.href = URL.createObjectURL(new Blob([arguments[0]], {type: 'text/plain'}));"
      "a.download = '../../escape.txt'; document.body.appendChild(a); a.click(); a.remove(); return true;";
  driver.execute(script, json::array({"first"}));
  ASSERT_TRUE(wait_until(20, [&] { return read_file(folder + "/escape.txt") == "first"; }));
  driver.execute(script, json::array({"second"}));
  ASSERT_TRUE(wait_until(20, [&] { return read_file(folder + "/escape (1).txt") == "second"; }));
  EXPECT_EQ(read_file(folder + "/escape.txt"), "first");
}

// Texts larger than one message cross in parts, both ways, and come out as they
// went in: no character is cut in two where a part ends.
TEST(ShellBridgeParts, LargeTextsCrossWholeAndUnchanged) {
  Sandbox sandbox;
  const std::string target = sandbox.root() + "/Parts.quarnplotch";
  write_file(sandbox.root() + "/answers.txt", target + "\n" + target + "\n" + target + "\n" + target + "\n");
  WebDriver driver;
  ASSERT_TRUE(driver.start({"--dialog-answers=" + sandbox.root() + "/answers.txt"}));
  ASSERT_TRUE(driver.wait_for(kReady, 60));
  // Pairs of UTF-16 halves after one lead and after two: for one of the two, the
  // first part ends between the halves of a pair, wherever the text starts.
  for (const std::string& lead : {std::string("a"), std::string("ab")}) {
    SCOPED_TRACE(lead);
    const json written = call(driver,
                              "window.__plotchShell.invoke('plugin:dialog|save', {options: {}}).then((path) => {"
                              "  window.__e2eText = '" + lead + "' + '\\ud83d\\ude00'.repeat(600000);"
                              "  return window.__plotchShell.invoke('plugin:fs|write_text_file',"
                              "    {path, data: window.__e2eText}); })");
    ASSERT_EQ(written, json::array({"ok", nullptr}));
    std::string expected = lead;
    for (int i = 0; i < 600000; ++i) expected += "\xF0\x9F\x98\x80";
    EXPECT_TRUE(read_file(target) == expected);
    const json read = call(driver,
                           "window.__plotchShell.invoke('plugin:dialog|open', {options: {}}).then((path) =>"
                           "  window.__plotchShell.invoke('plugin:fs|read_text_file', {path})).then((b64) => {"
                           "    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));"
                           "    return new TextDecoder().decode(bytes) === window.__e2eText; })");
    EXPECT_EQ(read, json::array({"ok", true}));
  }
}

}  // namespace
}  // namespace e2e
