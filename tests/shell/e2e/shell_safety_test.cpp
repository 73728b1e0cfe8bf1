// What a page or the file system hands the shell never ends it, and the web
// view offers the page nothing beyond what the editor needs.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>

#include "session_fixture.hpp"

namespace e2e {
namespace {

namespace fs = std::filesystem;

std::string invoke(const std::string& cmd, const json& args) {
  return "window.__plotchShell.invoke(" + json(cmd).dump() + ", " + args.dump() + ")";
}

bool running(const std::string& binary) { return !pids_of(binary).empty(); }

// The answers file lists the same path twice, one line for each dialog the test opens. The save
// chooser answers first and the open chooser second, so both hand back the file inside the folder
// whose name is not UTF-8.
TEST(ShellPaths, AFolderNameThatIsNotUtf8SavesAndOpens) {
  Sandbox sandbox;
  // A 0xFC byte can never begin a UTF-8 sequence, so this folder name is not valid UTF-8.
  const std::string folder = sandbox.root() + "/Entw\xfc" "rfe";
  fs::create_directories(folder);
  const std::string target = folder + "/Plan.quarnplotch";
  write_file(sandbox.root() + "/answers.txt", target + "\n" + target + "\n");
  WebDriver driver;
  ASSERT_TRUE(driver.start({"--dialog-answers=" + sandbox.root() + "/answers.txt"}));
  ASSERT_TRUE(driver.wait_for(kEngineReady, 60));

  const json filters = json::array({{{"name", "Quarn Plotch"}, {"extensions", {"quarnplotch"}}}});
  const json saved = call(driver, invoke("plugin:dialog|save",
                                         {{"options", {{"defaultPath", "Quarn Plotch.quarnplotch"}, {"filters", filters}}}}));
  ASSERT_EQ(saved[0], "ok") << saved;
  ASSERT_TRUE(saved[1].is_string()) << saved;
  // The write goes to whatever path the save returned, and the check reads the file through the
  // test's own path. The name's bytes must therefore come through the round trip unchanged for the
  // contents to match.
  EXPECT_EQ(call(driver, invoke("plugin:fs|write_text_file", {{"path", saved[1]}, {"data", "{\"kept\":true}"}})),
            json::array({"ok", nullptr}));
  EXPECT_EQ(read_file(target), "{\"kept\":true}");

  const json opened = call(driver, invoke("plugin:dialog|open",
                                          {{"options", {{"multiple", false}, {"directory", false}, {"filters", filters}}}}));
  ASSERT_EQ(opened[0], "ok") << opened;
  // The path the open chooser returned is passed back as it is. Its answer is compared with a
  // fixed encoded string, not with the written text.
  EXPECT_EQ(call(driver, invoke("plugin:fs|read_text_file", {{"path", opened[1]}})),
            json::array({"ok", "eyJrZXB0Ijp0cnVlfQ=="}));
  // The shell process must still be alive after both round trips through the odd folder name.
  EXPECT_TRUE(running(automation_binary()));
}

using ShellRequests = ShellSession;
using ShellWebView = ShellSession;

TEST_F(ShellRequests, WrongTypedMembersAreAnsweredAndTheShellStaysUp) {
  // The answer is the shell's own message naming the member, never the JSON library's
  // ("type must be boolean, but is string") nor a crash of the request.
  struct Case {
    std::string cmd;
    json args;
    std::string message;
  };
  // Each case gets exactly one member of the wrong type, at a different depth. They include an
  // indexed path into nested arrays and a negative number where a whole number is needed.
  const std::vector<Case> requests = {
      {"plugin:dialog|open", {{"options", {{"directory", "yes"}}}}, "args.options.directory must be a boolean"},
      {"plugin:dialog|open", {{"options", {{"multiple", 1}}}}, "args.options.multiple must be a boolean"},
      {"plugin:dialog|save", {{"options", {{"filters", {{{"extensions", {5}}}}}}}},
       "args.options.filters[0].extensions[0] must be a string"},
      {"plugin:dialog|message", {{"message", json::array()}}, "args.message must be a string"},
      {"plugin:fs|write_text_file", {{"path", "/tmp/x"}, {"data", 12}}, "args.data must be a string"},
      {"plugin:event|listen", {{"event", "e"}, {"handler", -3}}, "args.handler must be a whole number"},
  };
  for (const Case& c : requests) {
    EXPECT_EQ(call(driver, invoke(c.cmd, c.args)), json::array({"err", c.message})) << c.cmd << " " << c.args;
  }
  // Here the arguments are a bare number, not an object. The shell rejects them before it looks at
  // any member.
  EXPECT_EQ(call(driver, "window.__plotchShell.invoke('plugin:fs|read_file', 7)"),
            json::array({"err", "args must be an object"}));
  // A well-formed request afterwards still answers ok, so none of the bad ones left the shell
  // unable to serve.
  EXPECT_EQ(call(driver, invoke("plugin:app|version", json::object()))[0], "ok");
  EXPECT_TRUE(running(automation_binary()));
}

// The script scans a 20-pixel grid starting at (5,5) and returns the first point whose element is
// neither a canvas nor inside one. Its listener reads defaultPrevented inside a setTimeout, so
// every page handler has already run.
TEST_F(ShellWebView, RightClickOutsideTheCanvasShowsNoMenuOfTheWebView) {
  // Where the right-click lands: an element outside the canvas whose menu event no page code takes.
  const json spot = driver.execute(
      "window.__e2eMenus = [];"
      "window.addEventListener('contextmenu', (e) => setTimeout(() => window.__e2eMenus.push(e.defaultPrevented)));"
      "for (let y = 5; y < innerHeight; y += 20) for (let x = 5; x < innerWidth; x += 20) {"
      "  const el = document.elementFromPoint(x, y);"
      "  if (el && el.tagName !== 'CANVAS' && !el.closest('canvas')) return [x, y]; }"
      "return null;");
  ASSERT_TRUE(spot.is_array()) << "no spot outside the canvas";
  // Viewable windows are counted before the click, so a menu that popped up would show as one
  // extra window.
  const int before = viewable_windows();
  const json origin = driver.execute("return [window.screenX, window.screenY]");
  // The page-relative point plus the window's screen origin gives the screen coordinates that
  // click_on_screen needs.
  ASSERT_TRUE(click_on_screen(origin[0].get<int>() + spot[0].get<int>(), origin[1].get<int>() + spot[1].get<int>(), 3));
  // The click reached the page and nothing there kept the web view from its own menu.
  ASSERT_TRUE(driver.wait_for("return window.__e2eMenus.length === 1", 20)) << driver.execute("return window.__e2eMenus");
  // False means no page code cancelled the event, so only the shell can be what keeps the web
  // view's menu away.
  EXPECT_EQ(driver.execute("return window.__e2eMenus[0]"), false);
  // The web view's menu pops up in the same turn of its main loop as the event, so it
  // would be up before a script round trip through that loop answers.
  EXPECT_EQ(driver.execute_async("const done = arguments[0]; requestAnimationFrame(() => setTimeout(() => done(1), 200));"), 1);
  // The window count is unchanged after the wait, so no menu window appeared.
  EXPECT_EQ(viewable_windows(), before);
}

TEST_F(ShellWebView, ClipboardWorksFromTheUsersKeysOnly) {
  const json scene = {{"id", "clip000001"},
                      {"name", "Clipboard"},
                      {"created", 1},
                      {"modified", 1},
                      {"gridMode", "dot"},
                      {"gridSize", 10},
                      {"background", "quarn"},
                      {"scale", nullptr},
                      {"scene",
                       {{"version", "7.3.1"},
                        {"background", "transparent"},
                        {"objects",
                         {{{"type", "Rect"}, {"version", "7.3.1"}, {"originX", "left"}, {"originY", "top"},
                           {"left", 100}, {"top", 100}, {"width", 80}, {"height", 60}, {"fill", "transparent"},
                           {"stroke", "#f0f0f4"}, {"strokeWidth", 3}, {"qpId", "r1"}, {"qpKind", "rect"}}}}}}};
  // The scenes and the active scene id are written under the keys the page reads. The reload then
  // makes the page start from them.
  driver.execute("localStorage.setItem('quarnplotch:scenes', arguments[0]);"
                 "localStorage.setItem('quarnplotch:activeScene', 'clip000001'); location.reload(); return null",
                 json::array({json::array({scene}).dump()}));
  // The expression yields -1 until the engine exists, so polling it during the reload never
  // throws.
  const std::string count = "(window.__plotch && window.__plotch.engine ? window.__plotch.engine.toSceneJSON().objects.length : -1)";
  const std::string kCount = "return " + count;
  ASSERT_TRUE(driver.wait_for(kCount + " === 1", 60)) << driver.execute(kCount);

  // A script on its own may not reach the clipboard.
  EXPECT_EQ(call(driver, "navigator.clipboard.writeText('from a script')")[0], "err");

  // This builds one keyboard action sequence. Modifiers go down in the given order, the key is
  // pressed and released, then the modifiers are released in reverse order.
  const auto keys = [&](const std::vector<std::string>& held, const std::string& key) {
    json actions = json::array();
    for (const std::string& k : held) actions.push_back({{"type", "keyDown"}, {"value", k}});
    actions.push_back({{"type", "keyDown"}, {"value", key}});
    actions.push_back({{"type", "keyUp"}, {"value", key}});
    for (auto it = held.rbegin(); it != held.rend(); ++it) actions.push_back({{"type", "keyUp"}, {"value", *it}});
    return driver.perform_actions(json::array({{{"type", "key"}, {"id", "keyboard"}, {"actions", actions}}}));
  };
  const std::string ctrl = "\xEE\x80\x89", shift = "\xEE\x80\x88";  // U+E009, U+E008
  keys({ctrl}, "a");
  keys({ctrl}, "c");
  keys({ctrl}, "v");
  // Select all, copy and paste go through the real clipboard. The count reaching 2 shows that the
  // paste added a copy of the one rectangle.
  EXPECT_TRUE(driver.wait_for(kCount + " === 2", 20)) << driver.execute(kCount);
  keys({ctrl, shift}, "c");
  EXPECT_TRUE(driver.wait_for("return document.body.innerText.includes('Copied as PNG')", 20))
      << driver.execute("return document.body.innerText.slice(0, 400)");
}

// Each box is open when the signal comes; the program ends all the same.
TEST(ShellStart, SigtermEndsTheProgramWhileADialogsBoxIsOpen) {
  struct Case {
    const char* name;
    // The callback receives the driver, the path of a file that already exists, and the window
    // count taken before anything opened.
    std::function<void(WebDriver&, const std::string& taken, int windows_before)> open_box;
    int boxes;  // windows the case adds
  };
  const std::vector<Case> cases = {
      {"message box",
       [](WebDriver& driver, const std::string&, int) {
         driver.execute("window.__plotchShell.invoke('plugin:dialog|message', {title: 'Error', message: 'It failed'});"
                        "return null");
       },
       1},
      // Saving over an existing file: the chooser asks "Replace?" in a loop of its own.
      {"the save dialog's question",
       [](WebDriver& driver, const std::string& taken, int before) {
         // defaultPath names the existing file, so confirming that name makes the chooser ask
         // whether to replace it.
         driver.execute("window.__plotchShell.invoke('plugin:dialog|save', {options: {defaultPath: arguments[0]}});"
                        "return null",
                        json::array({taken}));
         // The first new window is the chooser itself.
         ASSERT_TRUE(wait_until(30, [&] { return viewable_windows() > before; })) << "no save dialog";
         // The name field has the focus and the file exists.
         ASSERT_TRUE(wait_until(30, [&] {
           // Return is pressed again and again, each time waiting up to 3 seconds for a second
           // window, because the chooser may not take the key at once.
           press_key_on_screen("Return");
           return wait_until(3, [&] { return viewable_windows() > before + 1; });
         })) << "the chooser never asked";
       },
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox sandbox;
    const std::string taken = sandbox.root() + "/home/Taken.quarnplotch";
    write_file(taken, "{}");
    WebDriver driver;
    ASSERT_TRUE(driver.start());
    ASSERT_TRUE(driver.wait_for(kEngineReady, 60));
    const int before = viewable_windows();
    c.open_box(driver, taken, before);
    // An ASSERT inside the callback only returns from the callback, so a fatal failure there has
    // to be checked here to stop the test.
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(wait_until(20, [&] { return viewable_windows() >= before + c.boxes; })) << "the box never showed";
    const std::vector<int> pids = pids_of(automation_binary());
    // Exactly one process must exist so that SIGTERM reaches the shell itself and nothing else.
    ASSERT_EQ(pids.size(), 1u);
    kill(pids[0], SIGTERM);
    // Success means the process left on its own while its box was still open.
    EXPECT_TRUE(wait_until(30, [&] { return pids_of(automation_binary()).empty(); }));
    driver.stop();
  }
}

TEST(ShellStart, TheWebPageRunsInItsSandbox) {
  Sandbox sandbox;
  const std::string log = sandbox.root() + "/shell.log";
  Child shell({release_binary()}, "", log);
  // The check waits for the web process to appear, so the bubblewrap check is not made before the
  // process tree exists.
  ASSERT_TRUE(wait_until(60, [&] {
    const auto below = descendants_of(shell.pid());
    return std::any_of(below.begin(), below.end(), [](const std::string& e) { return e.ends_with("WebKitWebProcess"); });
  })) << read_file(log);
  const auto below = descendants_of(shell.pid());
  const bool confined = std::any_of(below.begin(), below.end(), [](const std::string& e) { return e.ends_with("/bwrap"); });
  // Either outcome can pass. If the shell logged that it runs the page unsandboxed, there must be
  // no bwrap. Otherwise bwrap must be among the shell's descendants.
  if (read_file(log).find("running the web page without its sandbox") == std::string::npos) {
    EXPECT_TRUE(confined) << "no bubblewrap around the web process";
  } else {
    EXPECT_FALSE(confined);
  }
  shell.signal(SIGTERM);
  EXPECT_TRUE(shell.wait(30).exited);
}

// The test takes the application's bus name on its own connection before the shell starts, so the
// shell's single-instance registration finds it already taken.
TEST(ShellStart, ABusNameHeldByAnotherProgramEndsWith101AndSaysWhy) {
  Sandbox sandbox;
  GError* error = nullptr;
  // The message-bus flag makes the connection register with the bus, which it needs before it can
  // request a name.
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      std::getenv("DBUS_SESSION_BUS_ADDRESS"),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  ASSERT_TRUE(bus) << (error ? error->message : "");
  GVariant* owned = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "RequestName",
                                                g_variant_new("(su)", "com.vantrel.quarnplotch", 4u), nullptr,
                                                G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
  ASSERT_TRUE(owned) << (error ? error->message : "");
  g_variant_unref(owned);
  ASSERT_TRUE(sandbox.instance_running());  // the name is ours, and no program answers on it

  const std::string log = sandbox.root() + "/stderr.txt";
  Child shell({release_binary()}, "", log);
  const Exit exit = shell.wait(30);
  // The connection is dropped only after the shell has exited, so the name stays held for the
  // shell's whole run.
  g_object_unref(bus);
  ASSERT_TRUE(exit.exited);
  // Exit status 101 is the code this test requires when registration fails.
  EXPECT_EQ(exit.status, 101) << read_file(log);
  EXPECT_NE(read_file(log).find("error while running Quarn Plotch application: cannot register as the single instance"),
            std::string::npos)
      << read_file(log);
}

}  // namespace
}  // namespace e2e
