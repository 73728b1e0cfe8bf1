#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>

#include "harness.hpp"

namespace e2e {
namespace {

const char* kReady = "return document.readyState === 'complete' && document.title.startsWith('Quarn Plotch')";
const char* kEngineReady = "return !!(window.__plotch && window.__plotch.engine)";
const char* kSceneNames =
    "try { return (JSON.parse(localStorage.getItem('quarnplotch:scenes')) || []).map((r) => r && r.name); }"
    " catch (e) { return []; }";

std::string document(const std::string& name) {
  return json({{"id", "e2e0000001"},
               {"name", name},
               {"created", 1700000000000},
               {"modified", 1700000000000},
               {"scene", nullptr}})
      .dump();
}

bool has_scene(WebDriver& driver, const std::string& name) {
  const json names = driver.execute(kSceneNames);
  return names.is_array() && std::find(names.begin(), names.end(), json(name)) != names.end();
}

// A listener of the page's own, beside the editor's, recording every handed-over text.
void listen_in_page(WebDriver& driver) {
  const json ok = driver.execute_async(
      "const done = arguments[0]; window.__e2eGot = [];"
      "const s = window.__plotchShell;"
      "const key = s.transformCallback((r) => window.__e2eGot.push(r.payload));"
      "s.invoke('plugin:event|listen', {event: 'open-plotch-file', target: {kind: 'Any'}, handler: key})"
      ".then(() => done(true), (e) => done(String(e)));");
  ASSERT_EQ(ok, true);
}

// Whether the editor imports launch documents: true once the document shows
// in the stored scene list; false when the editor never asked for it.
std::optional<bool> wait_for_launch_import(WebDriver& driver, const std::string& name) {
  if (!driver.wait_for(kEngineReady, 60)) return false;
  if (wait_until(30, [&] { return has_scene(driver, name); })) return true;
  const json pending = driver.execute_async(
      "const done = arguments[0];"
      "window.__plotchShell.invoke('take_launch_file').then(done, (e) => done(String(e)));");
  if (pending.is_string() && pending.get<std::string>().find(name) != std::string::npos) return false;
  return std::nullopt;  // asked for and then lost: a fault
}

class DocumentsTest : public ::testing::Test {
 protected:
  std::string write_doc(const std::string& relative, const std::string& name) {
    const std::string path = sandbox.root() + "/" + relative;
    write_file(path, document(name));
    return path;
  }
  Exit second_launch(const std::vector<std::string>& args, const std::string& cwd = "") {
    std::vector<std::string> argv = {release_binary()};
    argv.insert(argv.end(), args.begin(), args.end());
    Child later(argv, cwd, sandbox.root() + "/later.log");
    return later.wait(30);
  }
  Sandbox sandbox;
};

TEST_F(DocumentsTest, LocalStorageSurvivesARestart) {
  const char* kStoredScenes = "return localStorage.getItem('quarnplotch:scenes')";
  const std::string doc = write_doc("Kept Plan.quarnplotch", "E2E Kept Plan");
  json scenes;
  {
    WebDriver driver;
    ASSERT_TRUE(driver.start({doc}));
    ASSERT_TRUE(driver.wait_for(kReady, 60));
    // With the editor's import in place, the imported scene must come back too.
    const auto imported = wait_for_launch_import(driver, "E2E Kept Plan");
    ASSERT_TRUE(imported.has_value());
    if (*imported) scenes = driver.execute(kStoredScenes);
    driver.execute("localStorage.setItem('plotch-e2e-probe', 'kept'); return null");
    // Closed the way a desktop session closes it, at once after the write.
    const std::vector<int> pids = pids_of(automation_binary());
    ASSERT_EQ(pids.size(), 1u);
    kill(pids[0], SIGTERM);
    ASSERT_TRUE(wait_until(30, [&] { return pids_of(automation_binary()).empty(); }));
    driver.stop();
  }
  ASSERT_TRUE(wait_until(30, [&] { return !sandbox.instance_running(); }));
  WebDriver driver;
  ASSERT_TRUE(driver.start());
  ASSERT_TRUE(driver.wait_for(kReady, 60));
  EXPECT_EQ(driver.execute("return localStorage.getItem('plotch-e2e-probe')"), "kept");
  if (scenes.is_string()) {
    const auto ids = [](const json& text) {
      json out = json::array();
      for (const json& r : json::parse(text.get<std::string>())) out.push_back(r.value("id", ""));
      return out;
    };
    ASSERT_TRUE(driver.wait_for(kEngineReady, 60));
    const json after = driver.execute(kStoredScenes);
    ASSERT_TRUE(after.is_string());
    EXPECT_EQ(ids(after), ids(scenes));
  }
}

// Needs the editor's launch-document import: checks the stored scene list.
TEST_F(DocumentsTest, LaunchDocumentBecomesAScene) {
  const std::string doc = write_doc("docs/Launch Plan.quarnplotch", "E2E Launch Plan");
  WebDriver driver;
  ASSERT_TRUE(driver.start({doc}));
  ASSERT_TRUE(driver.wait_for(kReady, 60));
  const auto imported = wait_for_launch_import(driver, "E2E Launch Plan");
  ASSERT_TRUE(imported.has_value()) << "the editor took the launch document but stored no scene: "
                                    << driver.execute(kSceneNames);
  if (!*imported) GTEST_SKIP() << "this editor build does not import launch documents";
  // The launch document is handed out once.
  EXPECT_EQ(driver.execute_async("const done = arguments[0];"
                                 "window.__plotchShell.invoke('take_launch_file').then(done, (e) => done(String(e)));"),
            nullptr);
}

TEST_F(DocumentsTest, SecondLaunchHandsItsDocumentToTheRunningWindow) {
  const std::string first = write_doc("First Plan.quarnplotch", "E2E First Plan");
  const std::string doc = write_doc("with space/Second Plan.quarnplotch", "E2E Second Plan");
  WebDriver driver;
  ASSERT_TRUE(driver.start({first}));
  ASSERT_TRUE(driver.wait_for(kReady, 60));
  const auto editor_imports = wait_for_launch_import(driver, "E2E First Plan");
  ASSERT_TRUE(editor_imports.has_value());
  listen_in_page(driver);
  const json scenes_before = driver.execute(kSceneNames);

  // No document: the later process ends with 0 and nothing is handed over.
  const Exit bare = second_launch({});
  ASSERT_TRUE(bare.exited);
  EXPECT_EQ(bare.status, 0);

  const Exit with_doc = second_launch({doc});
  ASSERT_TRUE(with_doc.exited);
  EXPECT_EQ(with_doc.status, 0);
  ASSERT_TRUE(wait_until(20, [&] { return driver.execute("return window.__e2eGot.length") == 1; }));
  EXPECT_EQ(driver.execute("return window.__e2eGot[0]"), document("E2E Second Plan"));

  // A relative path is read from the later launch's own folder; "|" stays part of the argument.
  write_doc("elsewhere/a|b.quarnplotch", "E2E Relative Plan");
  const Exit relative = second_launch({"a|b.quarnplotch"}, sandbox.root() + "/elsewhere");
  ASSERT_TRUE(relative.exited);
  EXPECT_EQ(relative.status, 0);
  ASSERT_TRUE(wait_until(20, [&] { return driver.execute("return window.__e2eGot.length") == 2; }));
  EXPECT_EQ(driver.execute("return window.__e2eGot[1]"), document("E2E Relative Plan"));

  // A text larger than one message reaches the page whole (it is no document: the editor keeps no scene of it).
  const std::string large = json({{"pad", std::string(3u << 20, '-')}}).dump();
  write_file(sandbox.root() + "/Large.quarnplotch", large);
  const Exit handed = second_launch({sandbox.root() + "/Large.quarnplotch"});
  ASSERT_TRUE(handed.exited);
  ASSERT_TRUE(wait_until(60, [&] { return driver.execute("return window.__e2eGot.length") == 3; }));
  EXPECT_EQ(driver.execute("return window.__e2eGot[2] === arguments[0]", json::array({large})), true);

  // With the editor's import in place, each handed-over document adds one scene.
  if (*editor_imports) {
    EXPECT_TRUE(wait_until(20, [&] { return has_scene(driver, "E2E Relative Plan"); })) << driver.execute(kSceneNames);
    EXPECT_TRUE(has_scene(driver, "E2E Second Plan"));
    EXPECT_EQ(driver.execute(kSceneNames).size(), scenes_before.size() + 2);
  }
}

// Ctrl+ and a key, as the user presses them.
void press_ctrl(WebDriver& driver, const std::string& key) {
  const std::string ctrl = "\xEE\x80\x89";  // U+E009
  driver.perform_actions(json::array({{{"type", "key"},
                                       {"id", "keyboard"},
                                       {"actions",
                                        {{{"type", "keyDown"}, {"value", ctrl}},
                                         {{"type", "keyDown"}, {"value", key}},
                                         {{"type", "keyUp"}, {"value", key}},
                                         {{"type", "keyUp"}, {"value", ctrl}}}}}}));
}

// The editor's own save and open, through the native dialogs (answered from a
// file) and the file service, with a document far larger than one message.
TEST_F(DocumentsTest, ASeventyMebibyteDocumentSavedOpensAgainAndAFailedSaveSaysWhy) {
  constexpr std::size_t kPad = 70u * 1024 * 1024;
  const std::string big = sandbox.root() + "/Large Plan.quarnplotch";
  const std::string nowhere = sandbox.root() + "/no such folder/Plan.quarnplotch";
  write_file(sandbox.root() + "/answers.txt", nowhere + "\n" + big + "\n" + big + "\n");
  WebDriver driver;
  ASSERT_TRUE(driver.start({"--dialog-answers=" + sandbox.root() + "/answers.txt"}));
  ASSERT_TRUE(driver.wait_for(kEngineReady, 60));
  // A stored scene to work on: keys do nothing on the home screen.
  const json record = json::parse(document("E2E Large Plan"));
  driver.execute("localStorage.setItem('quarnplotch:scenes', arguments[0]);"
                 "localStorage.setItem('quarnplotch:activeScene', arguments[1]); location.reload(); return null",
                 json::array({json::array({record}).dump(), record["id"]}));
  ASSERT_TRUE(driver.wait_for("return !!(window.__plotch && window.__plotch.scenes && window.__plotch.engine)"
                              " && window.__plotch.scenes.getView().homeOpen === false",
                              60));
  // Every toast shown, in order; each stands only 2.6 s.
  driver.execute(
      "window.__e2eToasts = [];"
      "new MutationObserver(() => document.querySelectorAll('.toast').forEach((t) => {"
      "  if (!t.__seen) { t.__seen = true; window.__e2eToasts.push(t.textContent); } }))"
      ".observe(document.body, {childList: true, subtree: true}); return null");
  const auto toasts = [&] { return driver.execute("return window.__e2eToasts"); };
  const auto toasted = [&](const std::string& text) {
    return wait_until(300, [&] {
      const json t = toasts();
      return t.is_array() && std::find(t.begin(), t.end(), json(text)) != t.end();
    });
  };

  press_ctrl(driver, "s");
  EXPECT_TRUE(toasted("Could not save \xE2\x80\x94 the folder is no longer there")) << toasts();

  // The drawing carries 70 MiB of data of its own, as large embedded pictures would.
  driver.execute(
      "const e = window.__plotch.engine; const text = e.toSceneText.bind(e); const pad = 'x'.repeat(arguments[0]);"
      "e.toSceneText = () => '{\"e2ePad\":\"' + pad + '\",' + text().slice(1); return null",
      json::array({kPad}));
  press_ctrl(driver, "s");
  ASSERT_TRUE(toasted("Saved .quarnplotch")) << toasts();
  EXPECT_GT(std::filesystem::file_size(big), kPad);

  const json before = driver.execute("return window.__plotch.scenes.sceneRecords.length");
  press_ctrl(driver, "o");
  EXPECT_TRUE(wait_until(300, [&] {
    return driver.execute("const r = window.__plotch.scenes.sceneRecords;"
                          "return r.length === arguments[0] + 1 && r[0].scene && r[0].scene.e2ePad.length === "
                          "arguments[1]",
                          json::array({before, kPad})) == json(true);
  })) << toasts();
  const json shown = toasts();
  EXPECT_EQ(std::find(shown.begin(), shown.end(), json("Could not import \xE2\x80\x94 not a valid Quarn Plotch file")),
            shown.end())
      << shown;
}

}  // namespace
}  // namespace e2e
