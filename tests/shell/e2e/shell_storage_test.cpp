// The stored scenes against a full disk, a damaged storage file and a
// read-only one. Each case has a data folder of its own (a small tmpfs where
// the disk is to fill); the page is read through the automation build, which
// is the release shell with a driver let in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "session_fixture.hpp"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kStartedUp = "return !!document.querySelector('#app[data-startup=\"done\"]')";
constexpr const char* kAppId = "com.vantrel.quarnplotch";
constexpr const char* kSaved =
    "return [...document.querySelectorAll('[data-status=\"save\"]')].some((e) => e.textContent === 'SAVED')";
// What the toasts said since the page started, collected as they come.
constexpr const char* kWatchToasts =
    "window.__told = [...document.querySelectorAll('.toast')].map((t) => t.textContent);"
    "new MutationObserver((changes) => { for (const c of changes) for (const n of c.addedNodes)"
    "  if (n.classList && n.classList.contains('toast')) window.__told.push(n.textContent); })"
    "  .observe(document.body, {childList: true, subtree: true}); return null";
// Left edges of the rectangles of the scene on the canvas.
constexpr const char* kCanvasLefts =
    "return window.__plotch.engine.toSceneJSON().objects.map((o) => Math.round(o.left)).sort((a, b) => a - b)";

std::string data_dir(const Sandbox& sandbox) { return sandbox.root() + "/data/" + kAppId; }
std::string storage_file(const Sandbox& sandbox) {
  return data_dir(sandbox) + "/localstorage/plotch_localhost_0.localstorage";
}

// The data folder on a tmpfs of its own, which a file can fill.
class SmallDisk {
 public:
  explicit SmallDisk(const Sandbox& sandbox) : path_(data_dir(sandbox)) {
    fs::create_directories(path_);
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=8m") == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  void fill() {
    const int fd = ::open((path_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    const std::string block(64 * 1024, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    // The last few bytes too.
    while (::write(fd, "x", 1) > 0) {
    }
    ::close(fd);
  }
  void free() { fs::remove(path_ + "/filler"); }

 private:
  std::string path_;
  bool mounted_ = false;
};

// Ends the program the driver started as a user would (so it writes what waits), and waits for it.
void end_program(WebDriver& driver, const Sandbox& sandbox) {
  for (const int pid : pids_of(automation_binary())) kill(pid, SIGTERM);
  wait_until(30, [&] { return pids_of(automation_binary()).empty() && !sandbox.instance_running(); });
  driver.stop();
}

// Started, its start-up done and its toasts watched.
bool start(WebDriver& driver, const std::string& binary = automation_binary()) {
  if (!driver.start({}, binary) || !driver.wait_for(kStartedUp, 60)) return false;
  driver.execute(kWatchToasts);
  return true;
}

json told(WebDriver& driver) { return driver.execute("return window.__told"); }

// Rectangle number `n` (from 0) dragged out on the canvas; true once the page has it.
bool draw_rectangle(WebDriver& driver, int n) { return drag_out_rectangle(driver, 200 + 150 * n, 300, n + 1); }

// A new scene with `n` rectangles, each called saved by the status.
void make_saved_scene(WebDriver& driver, int n) {
  driver.execute("window.__plotch.scenes.newSceneFromHome(); return null");
  ASSERT_TRUE(driver.wait_for("return window.__plotch.scenes.getView().currentListed && "
                              "window.__plotch.engine.toSceneJSON().objects.length === 0",
                              30));
  for (int i = 0; i < n; ++i) {
    ASSERT_TRUE(draw_rectangle(driver, i));
    ASSERT_TRUE(driver.wait_for(kSaved, 10)) << "rectangle " << i << " never saved";
  }
}

bool any_told(const json& texts, const std::string& part) {
  for (const json& t : texts) {
    if (t.is_string() && t.get<std::string>().find(part) != std::string::npos) return true;
  }
  return false;
}

std::string slurp(const std::string& path) { return read_file(path); }

// Stored before, the disk full at the start: the scene is shown and kept, the
// user is told, and once there is room it is written again.
TEST(ShellStore, AFullDiskAtStartLosesNoScene) {
  Sandbox sandbox;
  SmallDisk disk(sandbox);
  ASSERT_TRUE(disk.mounted()) << "no tmpfs: " << std::strerror(errno);
  {
    WebDriver driver;
    ASSERT_TRUE(start(driver));
    make_saved_scene(driver, 3);
    end_program(driver, sandbox);
  }
  // Stored by the web view alone, as an older version left it: the shell's own copy is gone.
  fs::remove(data_dir(sandbox) + "/kept-scenes.json");
  disk.fill();
  {
    WebDriver driver;
    ASSERT_TRUE(start(driver));
    EXPECT_EQ(driver.execute(kCanvasLefts), json::array({200, 350, 500}));
    EXPECT_TRUE(any_told(told(driver), "The disk is full")) << told(driver);
    // An edit now is not called saved, and says why.
    ASSERT_TRUE(draw_rectangle(driver, 3));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_FALSE(driver.execute(kSaved).get<bool>());
    EXPECT_TRUE(any_told(told(driver), "Could not save — the disk is full")) << told(driver);
    end_program(driver, sandbox);
  }
  EXPECT_TRUE(fs::exists(storage_file(sandbox)) || fs::exists(storage_file(sandbox) + ".held"));
  disk.free();
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "room again" : "the start after");
    WebDriver driver;
    ASSERT_TRUE(start(driver));
    const json lefts = driver.execute(kCanvasLefts);
    ASSERT_TRUE(lefts.is_array());
    EXPECT_GE(lefts.size(), 3u) << lefts;
    EXPECT_EQ(json(std::vector<json>(lefts.begin(), lefts.begin() + 3)), json::array({200, 350, 500}));
    end_program(driver, sandbox);
  }
  EXPECT_FALSE(fs::exists(storage_file(sandbox) + ".held"));
}

// The disk fills while the program runs: what the status called saved survives a restart.
TEST(ShellStore, ADiskThatFillsWhileRunningNeverCallsAnEditSaved) {
  Sandbox sandbox;
  SmallDisk disk(sandbox);
  ASSERT_TRUE(disk.mounted()) << "no tmpfs: " << std::strerror(errno);
  {
    WebDriver driver;
    ASSERT_TRUE(start(driver));
    make_saved_scene(driver, 1);
    disk.fill();
    for (int i = 1; i < 4; ++i) ASSERT_TRUE(draw_rectangle(driver, i));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_FALSE(driver.execute(kSaved).get<bool>()) << "an edit on a full disk called saved";
    const json texts = told(driver);
    EXPECT_TRUE(any_told(texts, "Could not save — the disk is full")) << texts;
    // Killed before there is room again: nothing of it may have been called saved.
    for (const int pid : pids_of(automation_binary())) kill(pid, SIGKILL);
    wait_until(30, [&] { return pids_of(automation_binary()).empty(); });
    driver.stop();
  }
  disk.free();
  WebDriver driver;
  ASSERT_TRUE(start(driver));
  const json lefts = driver.execute(kCanvasLefts);
  ASSERT_TRUE(lefts.is_array());
  ASSERT_FALSE(lefts.empty()) << "the rectangle called saved is gone";
  EXPECT_EQ(lefts[0], 200);
  end_program(driver, sandbox);
}

// Damaged before the start: the last good scenes are shown, the damaged file
// is kept aside, and the user is told once.
TEST(ShellStore, ADamagedStorageFileGivesBackTheLastGoodScenes) {
  Sandbox sandbox;
  {
    WebDriver driver;
    ASSERT_TRUE(start(driver));
    make_saved_scene(driver, 2);
    end_program(driver, sandbox);
  }
  const std::string file = storage_file(sandbox);
  std::string bytes = slurp(file);
  ASSERT_GE(bytes.size(), 4096u);
  bytes.replace(0, 4096, std::string(4096, '\x5a'));
  write_file(file, bytes);
  {
    WebDriver driver;
    ASSERT_TRUE(start(driver));
    EXPECT_EQ(driver.execute(kCanvasLefts), json::array({200, 350}));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const json texts = told(driver);
    ASSERT_EQ(texts.size(), 1u) << texts;
    const std::string said = texts[0];
    EXPECT_NE(said.find("damaged"), std::string::npos) << said;
    const std::string aside = said.substr(said.find(file));
    EXPECT_EQ(slurp(aside), bytes) << "the damaged file was not kept as it was";
    end_program(driver, sandbox);
  }
  WebDriver driver;
  ASSERT_TRUE(start(driver));
  EXPECT_EQ(driver.execute(kCanvasLefts), json::array({200, 350}));
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_EQ(told(driver), json::array()) << "told again at the next start";
  end_program(driver, sandbox);
}

// The storage file 0444 in a folder 0555, the program run without the
// capabilities that let root past them: the user is told where, the file is
// left as it was, and nothing is lost once the modes are back.
TEST(ShellStore, AReadOnlyStorageIsSaidAndLosesNothing) {
  Sandbox sandbox;
  {
    WebDriver driver;
    ASSERT_TRUE(start(driver));
    make_saved_scene(driver, 1);
    end_program(driver, sandbox);
  }
  const std::string file = storage_file(sandbox);
  const std::string folder = fs::path(file).parent_path();
  const std::string before = slurp(file);
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  const std::string plain = sandbox.root() + "/no-capabilities.sh";
  write_file(plain, "#!/bin/sh\nexec setpriv --bounding-set=-all --inh-caps=-all \"" + automation_binary() +
                        "\" \"$@\"\n");
  chmod(plain.c_str(), 0755);
  {
    WebDriver driver;
    ASSERT_TRUE(start(driver, plain));
    ASSERT_EQ(driver.execute("return window.__plotch.scenes.getView().scenes.length"), 1);
    EXPECT_EQ(driver.execute(kCanvasLefts), json::array({200}));
    EXPECT_TRUE(any_told(told(driver), "cannot be read or written at " + file)) << told(driver);
    ASSERT_TRUE(draw_rectangle(driver, 1));
    EXPECT_TRUE(driver.wait_for(kSaved, 10)) << "the shell's own copy took no edit";
    end_program(driver, sandbox);
  }
  EXPECT_EQ(slurp(file), before) << "written over while read-only";
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  ASSERT_EQ(chmod(file.c_str(), 0644), 0);
  WebDriver driver;
  ASSERT_TRUE(start(driver));
  EXPECT_EQ(driver.execute(kCanvasLefts), json::array({200, 350}));
  end_program(driver, sandbox);
}

}  // namespace
}  // namespace e2e
