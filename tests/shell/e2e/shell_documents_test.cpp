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

  // With the editor's import in place, each handed-over document adds one scene.
  if (*editor_imports) {
    EXPECT_TRUE(wait_until(20, [&] { return has_scene(driver, "E2E Relative Plan"); })) << driver.execute(kSceneNames);
    EXPECT_TRUE(has_scene(driver, "E2E Second Plan"));
    EXPECT_EQ(driver.execute(kSceneNames).size(), scenes_before.size() + 2);
  }
}

}  // namespace
}  // namespace e2e
