/*
 * End-to-end tests that launch the packaged binary as a child process and check how it starts,
 * stops and shapes its window. The start tests drive the process directly through Child's wait and
 * signal. The window tests attach a WebDriver session and inspect the page with injected scripts.
 * Each test creates its own Sandbox before anything else, and the logs and data folders the tests
 * read from sit under that sandbox's root.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>

#include "harness.hpp"

namespace e2e {
namespace {

TEST(ShellStart, WithoutDisplayExitsWith101AndSaysWhy) {
  Sandbox sandbox;
  const std::string log = sandbox.root() + "/stderr.txt";
  // env -u removes both DISPLAY and WAYLAND_DISPLAY, so no display server of either kind is
  // reachable. Standard error goes to the log file so its message can be checked.
  Child shell({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", release_binary()}, "", log);
  const Exit exit = shell.wait(30);
  // This is an ASSERT rather than an EXPECT because, if the child had not exited within 30
  // seconds, its status would mean nothing.
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.status, 101);
  EXPECT_NE(read_file(log).find("error while running Quarn Plotch application: cannot open display"),
            std::string::npos)
      << read_file(log);
}

TEST(ShellStart, SigtermClosesCleanlyWithStatus0) {
  Sandbox sandbox;
  Child shell({release_binary()}, "", sandbox.root() + "/shell.log");
  // The signal is sent only once the sandbox reports a running instance, so it reaches a program
  // that has finished starting.
  ASSERT_TRUE(wait_until(30, [&] { return sandbox.instance_running(); }));
  shell.signal(SIGTERM);
  const Exit exit = shell.wait(30);
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.status, 0);
}

TEST(ShellStart, WithoutSessionBusRunsAsAnOrdinaryInstance) {
  Sandbox sandbox;
  // The session-bus address points at a socket path under the sandbox that nothing creates, so any
  // bus connection fails.
  Child shell({"env", "DBUS_SESSION_BUS_ADDRESS=unix:path=" + sandbox.root() + "/no-bus", release_binary()}, "",
              sandbox.root() + "/shell.log");
  // The web view's data folder appears once window "main" is up.
  ASSERT_TRUE(wait_until(30, [&] {
    return std::filesystem::exists(sandbox.root() + "/data/com.vantrel.quarnplotch/storage");
  })) << read_file(sandbox.root() + "/shell.log");
  // Half a second more without an exit shows the instance kept running instead of quitting when it
  // found no bus.
  EXPECT_FALSE(shell.wait(0.5).exited);
  shell.signal(SIGTERM);
  const Exit exit = shell.wait(30);
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.status, 0);
}

TEST(ShellStart, ReleaseBuildRefusesAutomation) {
  Sandbox sandbox;
  WebDriver driver;
  // The release binary with a 20-second limit must fail to give a WebDriver session; a successful
  // start would fail the test.
  EXPECT_FALSE(driver.start({}, release_binary(), 20));
}

TEST(ShellWindow, OpensMainOnTheEmbeddedEditor) {
  Sandbox sandbox;
  WebDriver driver;
  ASSERT_TRUE(driver.start());
  // Waits up to 60 seconds for the load to complete and the title to be set; on a timeout the URL,
  // state and title are printed.
  ASSERT_TRUE(driver.wait_for("return document.readyState === 'complete' && document.title.startsWith('Quarn Plotch')", 60))
      << driver.execute("return [location.href, document.readyState, document.title]");
  EXPECT_EQ(driver.execute("return location.href"), "plotch://localhost/index.html");
  EXPECT_EQ(driver.execute("return typeof window.__plotchShell"), "object");
  // 1440 x 900 of content (Xvfb runs no window manager, so no frame).
  EXPECT_EQ(driver.execute("return [window.innerWidth, window.innerHeight]"), json::array({1440, 900}));
  // The page counts as a secure context even though it is served from the custom scheme rather
  // than https.
  EXPECT_EQ(driver.execute("return window.isSecureContext"), true);
  // The asset scheme answers with its content types, and unknown paths with the entry page.
  const json types = driver.execute_async(
      "const done = arguments[0];"
      "const script = document.querySelector('script[type=module][src]').src;"
      "Promise.all([script, '/scenes/123', '/index'].map((u) => fetch(u).then(async (r) =>"
      "  [r.status, r.headers.get('content-type'), /^\\s*<!doctype html/i.test(await r.text())])))"
      ".then(done, (e) => done(String(e)));");
  // Each triple is the status, the content type, and whether the body starts with a doctype. The
  // module script comes back as JavaScript, not HTML. The unknown scene path and '/index' both
  // fall back to the entry page, and all three answer with 200.
  EXPECT_EQ(types, json::parse(R"([[200, "text/javascript", false], [200, "text/html", true], [200, "text/html", true]])"));
  // The handwriting face comes from the embedded files too, with a lower case of its own.
  const json face = driver.execute_async(
      "const done = arguments[0];"
      "document.fonts.load(\"40px 'Merrowscript'\").then((faces) => {"
      "  const ctx = document.createElement('canvas').getContext('2d');"
      "  ctx.font = \"40px 'Merrowscript'\";"
      "  done([faces.length, ctx.measureText('handwriting').width < 0.9 * ctx.measureText('HANDWRITING').width]);"
      "}, (e) => done(String(e)));");
  // Exactly one face loads. Lower case measuring under 90% of the same word in capitals shows the
  // face has its own narrower lower-case glyphs.
  EXPECT_EQ(face, json::parse("[1, true]"));
}

TEST(ShellWindow, CannotBeMadeSmallerThanItsMinimum) {
  Sandbox sandbox;
  WebDriver driver;
  ASSERT_TRUE(driver.start());
  ASSERT_TRUE(driver.wait_for("return document.readyState === 'complete'", 60));
  // The requested 400 by 300 is below the minimum, so the content area is expected to settle at
  // 900 by 600 within 10 seconds.
  driver.set_window_rect(400, 300);
  EXPECT_TRUE(driver.wait_for("return window.innerWidth === 900 && window.innerHeight === 600", 10))
      << driver.execute("return [window.innerWidth, window.innerHeight]");
}

}  // namespace
}  // namespace e2e
