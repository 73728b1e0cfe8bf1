// The program's life around its page, on the release binary driven as a user
// drives it (X input, signals, a killed process). The automation build only
// puts scenes into the store beforehand and reads it afterwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "session_fixture.hpp"

namespace e2e {
namespace {

constexpr const char* kStartedUp = "return !!document.querySelector('#app[data-startup=\"done\"]')";
constexpr const char* kSceneId = "life000001";
// Where the rectangles of the stored scene are, left to right; null when there is no such scene.
constexpr const char* kStoredLefts =
    "try { const r = (JSON.parse(localStorage.getItem('quarnplotch:scenes')) || [])"
    "  .find((s) => s && s.id === 'life000001');"
    "  return r && r.scene ? r.scene.objects.map((o) => Math.round(o.left)).sort((a, b) => a - b) : null;"
    "} catch (e) { return null; }";

json stored_rect(int i) {
  return {{"type", "Rect"},  {"version", "7.3.1"}, {"originX", "left"},       {"originY", "top"},
          {"left", 100 + 120 * i}, {"top", 100},   {"width", 80},             {"height", 60},
          {"fill", "transparent"}, {"stroke", "#f0f0f4"}, {"strokeWidth", 3}, {"qpId", "r" + std::to_string(i)},
          {"qpKind", "rect"}};
}

// The rectangle tool's button in the page: its centre and the rows it spans.
constexpr const char* kRectangleTool =
    "const b = document.querySelector('[data-tool=\"rect\"]').getBoundingClientRect();"
    "return {x: Math.round(b.left + b.width / 2), y: Math.round(b.top + b.height / 2),"
    "  top: Math.floor(b.top), bottom: Math.ceil(b.bottom)};";

// The store holds one scene of `rects` rectangles, and the editor opens on it; `tool`, when
// given, gets where the editor shows the rectangle tool.
void store_scene(int rects, json* tool = nullptr) {
  json objects = json::array();
  for (int i = 0; i < rects; ++i) objects.push_back(stored_rect(i));
  const json record = {{"id", kSceneId},     {"name", "Life"},       {"created", 1},         {"modified", 1},
                       {"gridMode", "dot"},  {"gridSize", 10},       {"background", "quarn"}, {"scale", nullptr},
                       {"scene", {{"version", "7.3.1"}, {"background", "transparent"}, {"objects", objects}}}};
  WebDriver driver;
  ASSERT_TRUE(driver.start());
  ASSERT_TRUE(driver.wait_for(kStartedUp, 60));
  driver.execute("localStorage.setItem('quarnplotch:scenes', arguments[0]);"
                 "localStorage.setItem('quarnplotch:activeScene', arguments[1]); return null",
                 json::array({json::array({record}).dump(), kSceneId}));
  if (tool) *tool = driver.execute(kRectangleTool);
  // Ended by the program itself: the driver's own ending kills it.
  const std::vector<int> pids = pids_of(automation_binary());
  ASSERT_EQ(pids.size(), 1u);
  kill(pids[0], SIGTERM);
  ASSERT_TRUE(wait_until(30, [] { return pids_of(automation_binary()).empty(); }));
}

// The objects of the stored scene as the next start of the program finds them.
json stored_lefts(const Sandbox& sandbox) {
  if (!wait_until(30, [&] { return !sandbox.instance_running(); })) return "an instance still runs";
  WebDriver driver;
  if (!driver.start() || !driver.wait_for(kStartedUp, 60)) return "no editor";
  return driver.execute(kStoredLefts);
}

// The release binary, reporting each time its editor becomes ready.
class ReleaseShell {
 public:
  ReleaseShell(const Sandbox& sandbox, const std::string& cwd = "")
      : report_(fresh(sandbox.root() + "/startup.txt")),
        log_(sandbox.root() + "/shell.log"),
        child_({"env", "PLOTCH_STARTUP_REPORT=" + report_, "ASAN_OPTIONS=detect_leaks=0", release_binary()}, cwd,
               log_) {}

  int readies() const {
    std::istringstream lines(read_file(report_));
    int n = 0;
    for (std::string line; std::getline(lines, line);) n += line.starts_with("editor-ready ");
    return n;
  }
  // Ready `n` times, and the start-up load of its scene given time to finish.
  bool ready(int n) {
    if (!wait_until(90, [&] { return readies() >= n; })) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    return true;
  }
  std::string log() const { return read_file(log_); }
  Child& child() { return child_; }

  // A rectangle drawn with its tool's key and the mouse, inside the drawing
  // area; done once the page has drawn it where the drag ended.
  bool draw_rectangle(int at_x) {
    const auto window = largest_window();
    if (!window) return false;
    const int x = window->x + at_x, y = window->y + 350;
    const auto corner = [&] { return screen_pixels(x + 120 - 4, y + 80 - 4, 9, 9); };
    const auto before = corner();
    return click_on_screen(x, y, 1) && press_key_on_screen("r") && drag_on_screen(x, y, x + 120, y + 80) &&
           wait_until(30, [&] { return corner() != before; });
  }

 private:
  static std::string fresh(const std::string& path) {
    std::remove(path.c_str());
    return path;
  }
  std::string report_;
  std::string log_;
  Child child_;
};

// What a sanitizer or GTK says about the program's own faults.
void expect_no_fault_reported(const std::string& log) {
  for (const char* mark : {"CRITICAL", "AddressSanitizer", "runtime error:", "LeakSanitizer"}) {
    EXPECT_EQ(log.find(mark), std::string::npos) << mark << " in:\n" << log;
  }
}

// Closing the window, a log-out's SIGTERM and a SIGINT end the program alike:
// the edit still waiting for its autosave is written first. One store through
// them all, each ending's rectangle drawn further right.
TEST(ShellEnding, AnEditJustBeforeTheEndIsKept) {
  struct Ending {
    const char* name;
    std::function<void(ReleaseShell&)> end;
    bool edit_kept;
  };
  const std::vector<Ending> endings = {
      {"closing the window", [](ReleaseShell&) { ASSERT_TRUE(ask_windows_to_close()); }, true},
      {"SIGTERM", [](ReleaseShell& shell) { shell.child().signal(SIGTERM); }, true},
      {"SIGINT", [](ReleaseShell& shell) { shell.child().signal(SIGINT); }, true},
      // Ctrl+C in a terminal reaches the web process too, which ends with what it
      // had not written; the program still ends cleanly.
      {"SIGINT to the whole process group", [](ReleaseShell& shell) { shell.child().signal_group(SIGINT); }, false},
  };
  Sandbox sandbox;
  store_scene(0);
  if (::testing::Test::HasFatalFailure()) return;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < endings.size(); ++i) {
    SCOPED_TRACE(endings[i].name);
    ASSERT_TRUE(wait_until(30, [&] { return !sandbox.instance_running(); }));
    ReleaseShell shell(sandbox);
    ASSERT_TRUE(shell.ready(1)) << shell.log();
    ASSERT_TRUE(shell.draw_rectangle(300 + 250 * static_cast<int>(i)));
    // Well inside the autosave's wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    endings[i].end(shell);
    const Exit exit = shell.child().wait(30);
    ASSERT_TRUE(exit.exited);
    EXPECT_EQ(exit.status, 0) << shell.log();
    kept += endings[i].edit_kept;
  }
  // Left to right: the rectangle of each ending that keeps it, in order.
  const json lefts = stored_lefts(sandbox);
  ASSERT_TRUE(lefts.is_array()) << lefts;
  EXPECT_EQ(lefts.size(), kept) << "rectangles kept at " << lefts;
}

// The automation build behind a script that writes its exit status to
// `status_file()`: the driver starts the program and never tells it.
class StatusKeepingBinary {
 public:
  explicit StatusKeepingBinary(const Sandbox& sandbox)
      : script_(sandbox.root() + "/keep-status.sh"), status_(sandbox.root() + "/status") {
    write_file(script_, "#!/bin/sh\n\"" + automation_binary() + "\" \"$@\"\necho $? > \"" + status_ + "\"\n");
    chmod(script_.c_str(), 0755);
  }
  const std::string& path() const { return script_; }
  // The exit status once the program has ended.
  std::optional<int> wait(double seconds) const {
    if (!wait_until(seconds, [&] { return !read_file(status_).empty(); })) return std::nullopt;
    return std::stoi(read_file(status_));
  }

 private:
  std::string script_;
  std::string status_;
};


// The page is busy when the signal comes, as it is while it makes a thumbnail:
// the program waits for it rather than ending under it.
TEST(ShellEnding, ABusyPageStillWritesItsLastEdit) {
  Sandbox sandbox;
  store_scene(0);
  if (::testing::Test::HasFatalFailure()) return;
  const StatusKeepingBinary binary(sandbox);
  {
    WebDriver driver;
    ASSERT_TRUE(driver.start({}, binary.path()));
    ASSERT_TRUE(driver.wait_for(kStartedUp, 60));
    ASSERT_TRUE(drag_out_rectangle(driver, 400, 300, 1));
    driver.execute("setTimeout(() => { const t = performance.now(); while (performance.now() - t < 1000) {} });"
                   "return null");
    const std::vector<int> pids = pids_of(automation_binary());
    ASSERT_EQ(pids.size(), 1u);
    kill(pids[0], SIGTERM);
    EXPECT_EQ(binary.wait(30), 0);
    driver.stop();
  }
  EXPECT_EQ(stored_lefts(sandbox).size(), 1u);
}

// A page that never answers holds up the end only for a moment.
TEST(ShellEnding, APageThatNeverAnswersIsGivenUp) {
  Sandbox sandbox;
  const StatusKeepingBinary binary(sandbox);
  WebDriver driver;
  ASSERT_TRUE(driver.start({}, binary.path()));
  ASSERT_TRUE(driver.wait_for(kStartedUp, 60));
  driver.execute("setTimeout(() => { for (;;) {} }, 200); return null");
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  const std::vector<int> pids = pids_of(automation_binary());
  ASSERT_EQ(pids.size(), 1u);
  kill(pids[0], SIGTERM);
  EXPECT_EQ(binary.wait(30), 0);
}

// The chooser asks "Replace?" in a loop of its own; the signal comes meanwhile.
TEST(ShellEnding, SigtermWithTheReplaceQuestionOpenEndsCleanly) {
  Sandbox sandbox;
  const std::string folder = sandbox.root() + "/home";
  write_file(folder + "/Quarn Plotch.quarnplotch", "{}");
  store_scene(1);
  if (::testing::Test::HasFatalFailure()) return;
  ReleaseShell shell(sandbox, folder);
  ASSERT_TRUE(shell.ready(1)) << shell.log();
  const int before = viewable_windows();
  const auto window = largest_window();
  ASSERT_TRUE(window);
  ASSERT_TRUE(click_on_screen(window->x + 700, window->y + 500, 1));
  ASSERT_TRUE(press_keys_on_screen({"Control_L", "s"}));
  ASSERT_TRUE(wait_until(30, [&] { return viewable_windows() > before; })) << "no save dialog";
  // The name field has the focus, and its file exists in the folder it shows.
  ASSERT_TRUE(wait_until(30, [&] {
    press_key_on_screen("Return");
    return wait_until(3, [&] { return viewable_windows() > before + 1; });
  })) << "the chooser never asked";
  shell.child().signal(SIGTERM);
  const Exit exit = shell.child().wait(30);
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.status, 0);
  expect_no_fault_reported(shell.log());
  EXPECT_EQ(read_file(folder + "/Quarn Plotch.quarnplotch"), "{}");
}

// The web process killed: the editor comes back by itself on the stored
// scene and goes on storing edits. Killed again soon after, the program asks
// before it loads the editor once more.
TEST(ShellRecovery, TheEditorComesBackWhenItsWebProcessIsKilled) {
  Sandbox sandbox;
  store_scene(1);
  if (::testing::Test::HasFatalFailure()) return;
  ReleaseShell shell(sandbox);
  ASSERT_TRUE(shell.ready(1)) << shell.log();
  const auto kill_web_process = [&] {
    const std::vector<int> pages = descendant_pids_of(shell.child().pid(), "WebKitWebProcess");
    for (const int pid : pages) kill(pid, SIGKILL);
    return !pages.empty();
  };

  ASSERT_TRUE(kill_web_process());
  ASSERT_TRUE(shell.ready(2)) << "the editor did not come back\n" << shell.log();
  ASSERT_TRUE(shell.draw_rectangle(700));
  // Past the autosave's wait: stored without the program's ending.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));

  const int before = viewable_windows();
  ASSERT_TRUE(kill_web_process());
  ASSERT_TRUE(wait_until(30, [&] { return viewable_windows() > before; })) << "no question";
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_EQ(shell.readies(), 2) << "loaded again without asking";
  ASSERT_TRUE(press_key_on_screen("Return"));  // "Reload", the default answer
  ASSERT_TRUE(shell.ready(3)) << "not reloaded on the answer\n" << shell.log();
  EXPECT_EQ(viewable_windows(), before);

  shell.child().signal(SIGTERM);
  const Exit exit = shell.child().wait(30);
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.status, 0);
  expect_no_fault_reported(shell.log());
  EXPECT_EQ(stored_lefts(sandbox).size(), 2u);
}

// The notice of a reload stands above the page rather than over it: the toolbar is shown
// whole below it, and a click on the rectangle tool picks the tool while the notice shows.
TEST(ShellRecovery, TheToolbarTakesClicksWhileTheReloadNoticeShows) {
  Sandbox sandbox;
  json tool;
  store_scene(1, &tool);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(tool.is_object()) << tool.dump();
  const int tool_x = tool["x"], tool_y = tool["y"], top = tool["top"], bottom = tool["bottom"];
  ReleaseShell shell(sandbox);
  ASSERT_TRUE(shell.ready(1)) << shell.log();
  const auto window = largest_window();
  ASSERT_TRUE(window);
  const int width = window->width;
  constexpr int kMostShift = 200;
  const auto band = [&](int height) { return screen_pixels(window->x, window->y, width, height); };
  // The toolbar as it rests: two looks in a row alike.
  std::vector<unsigned long> before = band(bottom);
  ASSERT_TRUE(wait_until(20, [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<unsigned long> again = band(bottom);
    const bool rests = again == before;
    before = std::move(again);
    return rests;
  }));
  ASSERT_EQ(before.size(), static_cast<std::size_t>(width * bottom));

  const std::vector<int> pages = descendant_pids_of(shell.child().pid(), "WebKitWebProcess");
  ASSERT_FALSE(pages.empty());
  for (const int pid : pages) kill(pid, SIGKILL);
  ASSERT_TRUE(shell.ready(2)) << "the editor did not come back\n" << shell.log();

  // How far down the toolbar's rows now are, the notice above them; none when they are covered.
  std::vector<unsigned long> after;
  const auto shown_at = [&](int shift) {
    for (int y = top; y < bottom; ++y) {
      if (!std::equal(before.begin() + y * width, before.begin() + (y + 1) * width,
                      after.begin() + (y + shift) * width)) {
        return false;
      }
    }
    return true;
  };
  std::optional<int> shift;
  wait_until(15, [&] {
    after = band(bottom + kMostShift);
    if (after.size() != static_cast<std::size_t>(width * (bottom + kMostShift))) return false;
    for (int s = 1; s <= kMostShift && !shift; ++s) {
      if (shown_at(s)) shift = s;
    }
    return shift.has_value();
  });
  ASSERT_TRUE(shift) << "the toolbar is not shown whole below a notice";

  ASSERT_TRUE(click_on_screen(window->x + tool_x, window->y + tool_y + *shift, 1));
  const int x = window->x + 700, y = window->y + 400;
  ASSERT_TRUE(drag_on_screen(x, y, x + 120, y + 80));
  // Past the autosave's wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  shell.child().signal(SIGTERM);
  const Exit exit = shell.child().wait(30);
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.status, 0);
  EXPECT_EQ(stored_lefts(sandbox).size(), 2u) << "no rectangle drawn: the click did not pick the tool";
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

using ShellMessages = ShellSession;

// However long the text, the box stays on the screen with its button, the text scrolling.
TEST_F(ShellMessages, AMessageOfAnyLengthStaysOnTheScreen) {
  const ScreenRect screen = screen_rect();
  struct Case {
    const char* name;
    std::string text;
  };
  std::string words, lines;
  while (words.size() < 400'000) words += "Lorem ipsum dolor sit amet, consectetur adipiscing elit. ";
  while (lines.size() < 400'000) lines += "a short line\n";
  const std::vector<Case> cases = {
      {"one paragraph of words", words}, {"many lines", lines}, {"one unbroken run", std::string(400'000, 'x')},
      {"a few words", "It failed."}, {"a page of words", words.substr(0, 5000)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = viewable_windows();
    driver.execute("window.__e2eAnswer = undefined;"
                   "window.__plotchShell.invoke('plugin:dialog|message', {title: 'Error', message: arguments[0]})"
                   ".then((v) => { window.__e2eAnswer = v; }); return null",
                   json::array({c.text}));
    ASSERT_TRUE(wait_until(60, [&] { return viewable_windows() > before; })) << "the box never showed";
    // Once it has laid out its text: the same place and size a second apart.
    std::vector<ScreenRect> rects = viewable_window_rects();
    ASSERT_TRUE(wait_until(60, [&] {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      const std::vector<ScreenRect> now = viewable_window_rects();
      const bool same = now == rects;
      rects = now;
      return same;
    }));
    for (const ScreenRect& r : rects) {
      SCOPED_TRACE(std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
                   std::to_string(r.height));
      EXPECT_GE(r.x, 0);
      EXPECT_GE(r.y, 0);
      EXPECT_LE(r.x + r.width, screen.width);
      EXPECT_LE(r.y + r.height, screen.height);
    }
    ASSERT_TRUE(press_key_on_screen("Return"));  // its OK button
    EXPECT_TRUE(driver.wait_for("return window.__e2eAnswer === true", 30));
    EXPECT_EQ(viewable_windows(), before);
  }
}

}  // namespace
}  // namespace e2e
