#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "shell.hpp"

namespace app_lib {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Records what the shell asks of the platform; dialogs answer from a queue
// and background work runs at once.
class FakePlatform final : public Platform {
 public:
  std::deque<std::optional<std::string>> dialog_answers;
  std::vector<DialogOptions> dialogs;
  std::vector<std::pair<std::uint64_t, json>> delivered;
  int focus_requests = 0;

  void open_dialog(const DialogOptions& o, PathCallback done) override { answer(o, std::move(done)); }
  void save_dialog(const DialogOptions& o, PathCallback done) override { answer(o, std::move(done)); }
  void message_dialog(const std::string&, const std::string&, std::function<void()> done) override { done(); }
  void run_in_background(std::function<void()> work, std::function<void()> done) override {
    work();
    done();
  }
  void deliver_event(std::uint64_t handler, const std::string& record) override {
    delivered.emplace_back(handler, json::parse(record));
  }
  bool focus_main_window() override {
    ++focus_requests;
    return true;
  }
  void open_external(const std::string&) override {}

 private:
  void answer(const DialogOptions& o, PathCallback done) {
    dialogs.push_back(o);
    std::optional<std::string> a;
    if (!dialog_answers.empty()) {
      a = dialog_answers.front();
      dialog_answers.pop_front();
    }
    done(a);
  }
};

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "plotch-shell-XXXXXX").string();
    dir = mkdtemp(tmpl.data());
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string file(const std::string& name, const std::string& bytes) {
    const fs::path p = dir / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }

  std::unique_ptr<Shell> make_shell(std::optional<std::string> launch = std::nullopt) {
    return std::make_unique<Shell>(context, platform, std::move(launch), "s3cret");
  }

  CommandAnswer send(Shell& shell, const std::string& cmd, const json& args = json::object(),
                     RequestSource source = {"main", true}, const std::string& secret = "s3cret") {
    CommandAnswer got{false, "no answer"};
    json message = {{"cmd", cmd}, {"args", args}};
    if (!secret.empty()) message["secret"] = secret;
    shell.handle_page_message(message.dump(), source, [&](CommandAnswer a) { got = std::move(a); });
    return got;
  }

  fs::path dir;
  AssetTable assets;
  AppContext context = build_app_context(assets);
  FakePlatform platform;
};

TEST_F(ShellTest, TakeLaunchFileAnswersTheTextOnceAndIgnoresArguments) {
  auto shell = make_shell(file("plan.quarnplotch", "{\"scene\":null,\"name\":\"Plan\"}"));
  const CommandAnswer first = send(*shell, "take_launch_file", {{"ignored", true}});
  ASSERT_TRUE(first.ok);
  EXPECT_EQ(json::parse(first.body), "{\"scene\":null,\"name\":\"Plan\"}");
  const CommandAnswer second = send(*shell, "take_launch_file");
  EXPECT_TRUE(second.ok);
  EXPECT_EQ(second.body, "null");
}

TEST_F(ShellTest, UnknownCommandsAndRefusalsAnswerTheirErrors) {
  auto shell = make_shell();
  struct Case {
    std::string cmd;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"Take_Launch_File", "Command Take_Launch_File not found"},
      {"open_everything", "Command open_everything not found"},
      {"plugin:window|set_title", "Command plugin:window|set_title not allowed by ACL"},
      {"plugin:fs|remove", "Command plugin:fs|remove not allowed by ACL"},
      {"plugin:window|title", "Command plugin:window|title is not provided by this program"},
  };
  for (const Case& c : cases) {
    const CommandAnswer a = send(*shell, c.cmd);
    EXPECT_FALSE(a.ok) << c.cmd;
    EXPECT_EQ(a.body, c.error);
  }
}

TEST_F(ShellTest, OnlyTheTopFrameBridgeOfOurOwnPagesIsAnswered) {
  auto shell = make_shell(file("plan.quarnplotch", "{\"scene\":null}"));
  // No secret, a wrong secret, a foreign page: refused, and the launch file stays pending.
  EXPECT_FALSE(send(*shell, "take_launch_file", {}, {"main", true}, "").ok);
  EXPECT_FALSE(send(*shell, "take_launch_file", {}, {"main", true}, "guess").ok);
  EXPECT_FALSE(send(*shell, "take_launch_file", {}, {"main", false}).ok);
  EXPECT_EQ(send(*shell, "plugin:dialog|open", {}, {"main", false}).body,
            "Command plugin:dialog|open not allowed by ACL");
  EXPECT_TRUE(platform.dialogs.empty());
  CommandAnswer got;
  shell->handle_page_message("not json", {"main", true}, [&](CommandAnswer a) { got = a; });
  EXPECT_FALSE(got.ok);
  EXPECT_EQ(json::parse(send(*shell, "take_launch_file").body), "{\"scene\":null}");
}

TEST_F(ShellTest, FileServiceReachesOnlyPathsChosenInADialog) {
  auto shell = make_shell();
  const std::string picture = file("photo.JPG", "\xFF\xD8\xFF\xE0 jpeg");
  const std::string secret = file("private/notes.txt", "do not read");

  EXPECT_FALSE(send(*shell, "plugin:fs|read_file", {{"path", picture}}).ok);  // not chosen yet
  platform.dialog_answers.push_back(picture);
  const json open_args = {{"options",
                           {{"multiple", false},
                            {"directory", false},
                            {"filters", {{{"name", "Images"}, {"extensions", {"png", "jpg"}}}}}}}};
  EXPECT_EQ(json::parse(send(*shell, "plugin:dialog|open", open_args).body), picture);
  ASSERT_EQ(platform.dialogs.size(), 1u);
  EXPECT_EQ(platform.dialogs[0].filters.at(0).name, "Images");
  EXPECT_EQ(platform.dialogs[0].filters.at(0).extensions, (std::vector<std::string>{"png", "jpg"}));

  const CommandAnswer read = send(*shell, "plugin:fs|read_file", {{"path", picture}});
  ASSERT_TRUE(read.ok) << read.body;
  EXPECT_EQ(json::parse(read.body), "/9j/4CBqcGVn");
  EXPECT_FALSE(send(*shell, "plugin:fs|read_text_file", {{"path", secret}}).ok);
  EXPECT_FALSE(send(*shell, "plugin:fs|write_text_file", {{"path", picture}, {"data", "x"}}).ok);  // read grant only
  EXPECT_EQ(fs::file_size(picture), 9u);
}

TEST_F(ShellTest, SaveWritesTheChosenPathAndReportsFailures) {
  auto shell = make_shell();
  const std::string target = (dir / "Quarn Plotch.quarnplotch").string();
  platform.dialog_answers.push_back(target);
  const json save_args = {{"options",
                           {{"defaultPath", "Quarn Plotch.quarnplotch"},
                            {"filters", {{{"name", "Quarn Plotch"}, {"extensions", {"quarnplotch"}}}}}}}};
  EXPECT_EQ(json::parse(send(*shell, "plugin:dialog|save", save_args).body), target);
  EXPECT_EQ(platform.dialogs.back().default_path, "Quarn Plotch.quarnplotch");
  EXPECT_TRUE(send(*shell, "plugin:fs|write_text_file", {{"path", target}, {"data", "{\"é\":1}"}}).ok);
  std::ifstream in(target, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{\"é\":1}");  // UTF-8, no mark
  EXPECT_EQ(json::parse(send(*shell, "plugin:fs|read_text_file", {{"path", target}}).body), "eyLDqSI6MX0=");

  // A cancelled dialog answers null; a failed write is an error, not success.
  platform.dialog_answers.push_back(std::nullopt);
  EXPECT_EQ(send(*shell, "plugin:dialog|save", save_args).body, "null");
  const std::string unwritable = (dir / "no-such-folder" / "x.quarnplotch").string();
  platform.dialog_answers.push_back(unwritable);
  send(*shell, "plugin:dialog|save", save_args);
  const CommandAnswer failed = send(*shell, "plugin:fs|write_text_file", {{"path", unwritable}, {"data", "{}"}});
  EXPECT_FALSE(failed.ok);
  EXPECT_FALSE(fs::exists(unwritable));
}

TEST_F(ShellTest, WriteReplacesThroughATemporaryFile) {
  const std::string target = file("doc.quarnplotch", "old");
  EXPECT_TRUE(write_file_replacing(target, "new content"));
  std::ifstream in(target, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new content");
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(dir)) count += entry.is_regular_file();
  EXPECT_EQ(count, 1u);  // no temporary left behind
  EXPECT_FALSE(write_file_replacing(dir.string(), "x"));  // a folder is not replaced
}

TEST_F(ShellTest, SecondLaunchFocusesAndEmitsTheDocument) {
  auto shell = make_shell();
  const json listen = {{"event", "open-plotch-file"}, {"target", {{"kind", "Any"}}}, {"handler", 7}};
  const CommandAnswer id = send(*shell, "plugin:event|listen", listen);
  ASSERT_TRUE(id.ok);

  const std::string doc = file("my docs/plan one.quarnplotch", "{\"scene\":null}");
  shell->on_second_launch({"/usr/bin/quarn-plotch", doc}, "/elsewhere");
  EXPECT_EQ(platform.focus_requests, 1);
  ASSERT_EQ(platform.delivered.size(), 1u);
  EXPECT_EQ(platform.delivered[0].first, 7u);
  EXPECT_EQ(platform.delivered[0].second["event"], "open-plotch-file");
  EXPECT_EQ(platform.delivered[0].second["id"], json::parse(id.body));
  EXPECT_EQ(platform.delivered[0].second["payload"], "{\"scene\":null}");

  // No document, a missing one, one that is not UTF-8: focus only.
  file("bad.quarnplotch", "\xFF\xFE");
  shell->on_second_launch({"/usr/bin/quarn-plotch"}, dir.string());
  shell->on_second_launch({"/usr/bin/quarn-plotch", (dir / "missing.quarnplotch").string(), doc}, "");
  shell->on_second_launch({"/usr/bin/quarn-plotch", "bad.quarnplotch"}, dir.string());
  EXPECT_EQ(platform.focus_requests, 4);
  EXPECT_EQ(platform.delivered.size(), 1u);

  // A relative path is read from the later launch's own folder.
  file("sub/rel.quarnplotch", "{\"scene\":1}");
  shell->on_second_launch({"quarn-plotch", "rel.quarnplotch"}, (dir / "sub").string());
  ASSERT_EQ(platform.delivered.size(), 2u);
  EXPECT_EQ(platform.delivered[1].second["payload"], "{\"scene\":1}");

  // After unlisten nothing reaches the handler.
  send(*shell, "plugin:event|unlisten", {{"event", "open-plotch-file"}, {"eventId", json::parse(id.body)}});
  shell->on_second_launch({"quarn-plotch", doc}, "");
  EXPECT_EQ(platform.delivered.size(), 2u);
}

TEST_F(ShellTest, DocumentHandedOverBeforeAnyListenerWaitsForIt) {
  auto shell = make_shell();
  const std::string doc = file("early.quarnplotch", "{\"scene\":\"early\"}");
  shell->on_second_launch({"quarn-plotch", doc}, "");
  EXPECT_TRUE(platform.delivered.empty());
  shell->on_page_replaced();  // kept across a reload of the page

  send(*shell, "plugin:event|listen", {{"event", "open-plotch-file"}, {"handler", 3}});
  ASSERT_EQ(platform.delivered.size(), 1u);
  EXPECT_EQ(platform.delivered[0].first, 3u);
  EXPECT_EQ(platform.delivered[0].second["payload"], "{\"scene\":\"early\"}");
  // Delivered once only.
  send(*shell, "plugin:event|listen", {{"event", "open-plotch-file"}, {"handler", 4}});
  EXPECT_EQ(platform.delivered.size(), 1u);
}

TEST_F(ShellTest, ListenersOfAReplacedPageAreDropped) {
  auto shell = make_shell();
  send(*shell, "plugin:event|listen", {{"event", "open-plotch-file"}, {"handler", 1}});
  shell->on_page_replaced();
  shell->on_second_launch({"quarn-plotch", file("a.quarnplotch", "{}")}, "");
  EXPECT_TRUE(platform.delivered.empty());  // kept for the new page instead
  send(*shell, "plugin:event|listen", {{"event", "open-plotch-file"}, {"handler", 2}});
  ASSERT_EQ(platform.delivered.size(), 1u);
  EXPECT_EQ(platform.delivered[0].first, 2u);
}

TEST_F(ShellTest, PageEventsReachListenersOfTheirName) {
  auto shell = make_shell();
  send(*shell, "plugin:event|listen", {{"event", "ping"}, {"handler", 5}});
  send(*shell, "plugin:event|listen", {{"event", "other"}, {"handler", 6}});
  EXPECT_TRUE(send(*shell, "plugin:event|emit", {{"event", "ping"}, {"payload", {{"n", 1}}}}).ok);
  ASSERT_EQ(platform.delivered.size(), 1u);
  EXPECT_EQ(platform.delivered[0].first, 5u);
  EXPECT_EQ(platform.delivered[0].second["payload"]["n"], 1);
  EXPECT_FALSE(send(*shell, "plugin:event|listen", {{"event", "ping"}}).ok);  // no handler
}

TEST(EventHub, KeepsABoundedNumberOfUnheardEvents) {
  EventHub hub;
  for (int i = 0; i < 20; ++i) hub.emit("open-plotch-file", json(std::to_string(i)).dump(), true);
  hub.emit("other", "1", false);
  const auto [id, due] = hub.listen("open-plotch-file", 9);
  ASSERT_EQ(due.size(), EventHub::kMaxKept);
  EXPECT_EQ(json::parse(due.front().record_json)["payload"], "4");
  EXPECT_EQ(json::parse(due.back().record_json)["payload"], "19");
  EXPECT_TRUE(hub.listen("other", 1).second.empty());  // not kept
}

}  // namespace
}  // namespace app_lib
