/*
 * Tests the Shell, which answers JSON requests from the page. It covers the launch document,
 * dialog and file commands that reach only paths chosen in a dialog, event listen and emit with
 * delivery to page handlers, second launches, large messages read in the background, messages and
 * answers split into parts, and the document size limit. FakePlatform stands in for the native
 * side: dialogs answer from a queue, delivered events are recorded as parsed JSON, and background
 * work can run at once, wait for run_held, or be dropped. ShellTest gives each test a fresh
 * temporary folder, a Shell built with a fixed secret, and helpers that return whatever answer
 * arrived synchronously.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "file_uri.hpp"
#include "shell.hpp"

namespace app_lib {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Records what the shell asks of the platform; dialogs answer from a queue
// and background work runs at once.
class FakePlatform final : public Platform {
 public:
  // Answers handed to dialogs in order; once the queue is empty, a dialog answers nullopt, as if
  // cancelled.
  std::deque<std::optional<std::string>> dialog_answers;
  // Options of each dialog actually shown, so tests can check what the shell passed and that
  // refused requests opened none.
  std::vector<DialogOptions> dialogs;
  // Each delivered event record with the handler it went to, parsed so tests can read its members.
  std::vector<std::pair<std::uint64_t, json>> delivered;
  int focus_requests = 0;
  bool dialogs_fail = false;  // the native side throws, as a broken backend might
  // Background work runs at once, waits until `run_held`, or is lost (as at a quit).
  enum class Background { Run, Hold, Drop } background = Background::Run;
  // Work and completion pairs kept while background is Hold, oldest first.
  std::deque<std::pair<std::function<void()>, std::function<void()>>> held;

  void open_dialog(const DialogOptions& o, PathCallback done) override { answer(o, std::move(done)); }
  void save_dialog(const DialogOptions& o, PathCallback done) override { answer(o, std::move(done)); }
  void message_dialog(const std::string&, const std::string&, std::function<void()> done) override { done(); }
  void run_in_background(std::function<void()> work, std::function<void()> done) override {
    // Hold queues the work. Both Hold and Drop return without running it, so under Drop the done
    // callback is never called.
    if (background == Background::Hold) held.emplace_back(std::move(work), std::move(done));
    if (background != Background::Run) return;
    work();
    done();
  }
  // Runs the oldest held piece of work; false when none is held.
  bool run_held() {
    if (held.empty()) return false;
    auto [work, done] = std::move(held.front());
    held.pop_front();
    // Runs work, then done, as a finished worker would; done may queue further held work, which a
    // later call runs.
    work();
    done();
    return true;
  }
  void deliver_event(std::uint64_t handler, const std::string& record) override {
    // json::parse throws on a record that is not JSON, which fails the test that caused it.
    delivered.emplace_back(handler, json::parse(record));
  }
  bool focus_main_window() override {
    ++focus_requests;
    return true;
  }
  void open_external(const std::string&) override {}

 private:
  void answer(const DialogOptions& o, PathCallback done) {
    // Throws before recording, so a failed dialog leaves dialogs unchanged.
    if (dialogs_fail) throw std::runtime_error("no dialog today");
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
    // mkdtemp fills in the XXXXXX in place, creates a unique folder and returns the same buffer.
    dir = mkdtemp(tmpl.data());
  }
  void TearDown() override { fs::remove_all(dir); }

  // Writes bytes to a file under dir, creating any parent folders, and returns the full path.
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
    // The callback runs inside handle_page_message only if the shell answers synchronously;
    // otherwise got stays at "no answer".
    CommandAnswer got{false, "no answer"};
    json message = {{"cmd", cmd}, {"args", args}};
    // An empty secret leaves the member out entirely, rather than sending an empty string.
    if (!secret.empty()) message["secret"] = secret;
    shell.handle_page_message(message.dump(), source, [&](CommandAnswer a) { got = std::move(a); });
    return got;
  }

  // Sends the text as it stands; "no answer" when the shell has not answered yet.
  CommandAnswer send_text(Shell& shell, std::string text) {
    CommandAnswer got{false, "no answer"};
    shell.handle_page_message(std::move(text), {"main", true}, [&](CommandAnswer a) { got = std::move(a); });
    return got;
  }

  // The page's side of an answer or event kept back in parts: takes them and
  // puts the JSON text together again.
  json whole(Shell& shell, const json& value) {
    if (!value.is_object() || !value.contains(kPartsKey)) return value;
    std::string text;
    for (std::uint64_t i = 0; i < value[kPartsKey]["count"]; ++i) {
      const CommandAnswer part =
          send(shell, std::string(kTakePart), {{"id", value[kPartsKey]["id"]}, {"index", i}});
      EXPECT_TRUE(part.ok) << part.body;
      // Each part answers a JSON string holding a slice of the text; parsing removes that layer
      // before the slices are joined.
      text += json::parse(part.body).get<std::string>();
    }
    return json::parse(text);
  }

  // A file of `size` bytes that takes no room: its holes read as zeros.
  std::string sparse_file(const std::string& name, std::uintmax_t size) {
    const std::string p = file(name, "");
    // resize_file extends the file with a hole, so a file one byte over kMaxDocumentBytes costs no
    // disk space.
    fs::resize_file(p, size);
    return p;
  }

  fs::path dir;
  AssetTable assets;
  // context is built from assets during member initialisation, so assets must be declared before
  // it, as it is.
  AppContext context = build_app_context(assets);
  FakePlatform platform;
};

TEST_F(ShellTest, TakeLaunchFileAnswersTheTextOnceAndIgnoresArguments) {
  auto shell = make_shell(file("plan.quarnplotch", "{\"scene\":null,\"name\":\"Plan\"}"));
  // Arguments are ignored; the body is the file's text as a JSON string.
  const CommandAnswer first = send(*shell, "take_launch_file", {{"ignored", true}});
  ASSERT_TRUE(first.ok);
  EXPECT_EQ(json::parse(first.body), "{\"scene\":null,\"name\":\"Plan\"}");
  // The launch document is given only once; a second request answers null, not an error.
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
  // Names match case-sensitively. The three expected messages tell apart an unknown name, a plugin
  // command refused by ACL, and a plugin command this program does not provide.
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
  // A source whose second field is false is refused even for a dialog, before any dialog opens.
  EXPECT_EQ(send(*shell, "plugin:dialog|open", {}, {"main", false}).body,
            "Command plugin:dialog|open not allowed by ACL");
  EXPECT_TRUE(platform.dialogs.empty());
  CommandAnswer got;
  // Text that is not JSON is answered with an error rather than thrown out of the call.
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
  // The dialog answers a file URI for the chosen path, and the path is granted for reading.
  const json handle = json::parse(send(*shell, "plugin:dialog|open", open_args).body);
  EXPECT_EQ(handle, file_uri_from_path(picture));
  ASSERT_EQ(platform.dialogs.size(), 1u);
  // Filter names and extensions reach the platform's DialogOptions unchanged.
  EXPECT_EQ(platform.dialogs[0].filters.at(0).name, "Images");
  EXPECT_EQ(platform.dialogs[0].filters.at(0).extensions, (std::vector<std::string>{"png", "jpg"}));

  // The handle the dialog gave, and the plain path it stands for, both reach the file.
  for (const json& path : {handle, json(picture)}) {
    // Both forms must resolve to the same granted file.
    const CommandAnswer read = send(*shell, "plugin:fs|read_file", {{"path", path}});
    ASSERT_TRUE(read.ok) << read.body;
    EXPECT_EQ(json::parse(read.body), "/9j/4CBqcGVn");
  }
  // A file never chosen is refused even though it exists under the same folder.
  EXPECT_FALSE(send(*shell, "plugin:fs|read_text_file", {{"path", secret}}).ok);
  EXPECT_FALSE(send(*shell, "plugin:fs|write_text_file", {{"path", picture}, {"data", "x"}}).ok);  // read grant only
  // 9 bytes, four of them before the five of " jpeg": the refused write left the picture
  // untouched.
  EXPECT_EQ(fs::file_size(picture), 9u);
}

TEST_F(ShellTest, SaveWritesTheChosenPathAndReportsFailures) {
  auto shell = make_shell();
  const std::string target = (dir / "Quarn Plotch.quarnplotch").string();
  platform.dialog_answers.push_back(target);
  const json save_args = {{"options",
                           {{"defaultPath", "Quarn Plotch.quarnplotch"},
                            {"filters", {{{"name", "Quarn Plotch"}, {"extensions", {"quarnplotch"}}}}}}}};
  // A save dialog answers the URI of its path and grants that path for writing.
  EXPECT_EQ(json::parse(send(*shell, "plugin:dialog|save", save_args).body), file_uri_from_path(target));
  EXPECT_EQ(platform.dialogs.back().default_path, "Quarn Plotch.quarnplotch");
  EXPECT_TRUE(send(*shell, "plugin:fs|write_text_file", {{"path", target}, {"data", "{\"é\":1}"}}).ok);
  std::ifstream in(target, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{\"é\":1}");  // UTF-8, no mark
  // read_text_file answers in the same encoded string form as read_file, not as the plain text.
  EXPECT_EQ(json::parse(send(*shell, "plugin:fs|read_text_file", {{"path", target}}).body), "eyLDqSI6MX0=");

  // A cancelled dialog answers null; a failed write is an error, not success.
  platform.dialog_answers.push_back(std::nullopt);
  EXPECT_EQ(send(*shell, "plugin:dialog|save", save_args).body, "null");
  const std::string unwritable = (dir / "no-such-folder" / "x.quarnplotch").string();
  platform.dialog_answers.push_back(unwritable);
  // The path is granted although its folder does not exist. The write then fails with a message
  // naming the path and the reason, and no file appears.
  send(*shell, "plugin:dialog|save", save_args);
  const CommandAnswer failed = send(*shell, "plugin:fs|write_text_file", {{"path", unwritable}, {"data", "{}"}});
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.body, "cannot write " + unwritable + ": the folder is no longer there");
  EXPECT_FALSE(fs::exists(unwritable));
}

TEST_F(ShellTest, PathsThatAreNotUtf8RoundTripThroughThePage) {
  auto shell = make_shell();
  const fs::path folder = dir / "Entw\xfcrfe";  // Latin-1, as an old file system may hold it
  fs::create_directories(folder);
  const std::string target = (folder / "Plan \xe9t\xe9.quarnplotch").string();
  const json save_args = {{"options", {{"defaultPath", "Quarn Plotch.quarnplotch"}}}};

  platform.dialog_answers.push_back(target);
  // The handle is a file URI that carries the non-UTF-8 bytes, and path_from_file_uri gives them
  // back exactly.
  const CommandAnswer chosen = send(*shell, "plugin:dialog|save", save_args);
  ASSERT_TRUE(chosen.ok) << chosen.body;
  const json handle = json::parse(chosen.body);
  ASSERT_TRUE(handle.is_string());
  EXPECT_EQ(path_from_file_uri(handle.get<std::string>()), target);

  // Writing through the handle reaches the exact byte path, not a re-encoded one.
  const CommandAnswer written = send(*shell, "plugin:fs|write_text_file", {{"path", handle}, {"data", "{\"n\":1}"}});
  ASSERT_TRUE(written.ok) << written.body;
  std::ifstream in(target, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{\"n\":1}");

  platform.dialog_answers.push_back(target);
  const json reopened = json::parse(send(*shell, "plugin:dialog|open", json::object()).body);
  const CommandAnswer read = send(*shell, "plugin:fs|read_text_file", {{"path", reopened}});
  ASSERT_TRUE(read.ok) << read.body;
  EXPECT_EQ(json::parse(read.body), "eyJuIjoxfQ==");

  // Messages show the path readably; they never carry the raw bytes.
  const std::string other = (folder / "other.quarnplotch").string();
  // other was never granted, so this is refused, and the Latin-1 byte appears in the message as
  // U+FFFD (EF BF BD in UTF-8).
  const CommandAnswer denied = send(*shell, "plugin:fs|read_text_file", {{"path", file_uri_from_path(other)}});
  EXPECT_FALSE(denied.ok);
  EXPECT_NE(denied.body.find("Entw\xEF\xBF\xBDrfe"), std::string::npos) << denied.body;
}

// Every member of every request, sent with each JSON type it must not have:
// the request is answered with an error naming the member, nothing runs, and
// the shell keeps answering.
TEST_F(ShellTest, EveryWrongTypedMemberIsAnsweredWithAnError) {
  auto shell = make_shell();
  const std::string doc = file("doc.quarnplotch", "{}");
  platform.dialog_answers.push_back(doc);
  send(*shell, "plugin:dialog|save", json::object());  // grants `doc`, so file requests reach their members
  platform.dialogs.clear();

  // The kinds of JSON value a member may hold; has_kind maps each kind to the check that accepts
  // it.
  enum Kind { Text, Flag, Count, Object, Array };
  struct Member {
    std::string pointer;  // where in the arguments
    Kind kind;
  };
  struct Case {
    std::string cmd;
    json args;  // well-formed
    std::vector<Member> members;
  };
  const json filters = {{{"name", "Images"}, {"extensions", {"png"}}}};
  const std::vector<Member> dialog_members = {
      {"/options", Object},           {"/options/title", Text},
      {"/options/defaultPath", Text}, {"/options/directory", Flag},
      {"/options/multiple", Flag},    {"/options/filters", Array},
      {"/options/filters/0", Object}, {"/options/filters/0/name", Text},
      {"/options/filters/0/extensions", Array}, {"/options/filters/0/extensions/0", Text},
  };
  const json dialog_args = {{"options",
                             {{"title", "t"},
                              {"defaultPath", "a.quarnplotch"},
                              {"directory", false},
                              {"multiple", false},
                              {"filters", filters}}}};
  const std::vector<Case> cases = {
      {"plugin:dialog|open", dialog_args, dialog_members},
      {"plugin:dialog|save", dialog_args, dialog_members},
      {"plugin:dialog|message", {{"title", "t"}, {"message", "m"}}, {{"/title", Text}, {"/message", Text}}},
      {"plugin:fs|read_file", {{"path", doc}}, {{"/path", Text}}},
      {"plugin:fs|read_text_file", {{"path", doc}}, {{"/path", Text}}},
      {"plugin:fs|write_text_file", {{"path", doc}, {"data", "{}"}}, {{"/path", Text}, {"/data", Text}}},
      {"plugin:event|listen",
       {{"event", "e"}, {"target", {{"kind", "Any"}}}, {"handler", 1}},
       {{"/event", Text}, {"/target", Object}, {"/target/kind", Text}, {"/handler", Count}}},
      {"plugin:event|unlisten", {{"event", "e"}, {"eventId", 1}}, {{"/event", Text}, {"/eventId", Count}}},
      {"plugin:event|emit", {{"event", "e"}, {"payload", 1}}, {{"/event", Text}}},
  };
  const auto has_kind = [](const json& v, Kind k) {
    switch (k) {
      case Text: return v.is_string();
      case Flag: return v.is_boolean();
      // Count accepts only unsigned integers, so -1 and 1.5 count as wrong.
      case Count: return v.is_number_unsigned();
      case Object: return v.is_object();
      case Array: return v.is_array();
    }
    return false;
  };
  // "/options/filters/0/name" is reported as "args.options.filters[0].name".
  const auto location = [](const std::string& pointer) {
    std::string out = "args";
    std::size_t at = 1;
    while (at < pointer.size()) {
      // The last token has no slash after it, so find gives npos, and min clamps that to the end
      // of the pointer.
      const std::size_t next = std::min(pointer.find('/', at), pointer.size());
      const std::string token = pointer.substr(at, next - at);
      // A token starting with a digit is an array index and is written in brackets.
      out += std::isdigit(static_cast<unsigned char>(token[0])) ? "[" + token + "]" : "." + token;
      at = next + 1;
    }
    return out;
  };
  // Each member's kind accepts exactly one of these eight values, so every member is sent seven
  // wrong ones.
  const std::vector<json> values = {"x", true, 7u, json::object(), json::array(), nullptr, -1, 1.5};
  int sent = 0;
  for (const Case& c : cases) {
    // Sending the well-formed request first shows that only the replaced member causes the error.
    ASSERT_TRUE(send(*shell, c.cmd, c.args).ok) << c.cmd << " as sent is well-formed";
    for (const Member& m : c.members) {
      for (const json& value : values) {
        if (has_kind(value, m.kind)) continue;
        json args = c.args;
        // Assigning through a json_pointer replaces the member in place, as with
        // /options/filters/0/extensions/0.
        args[json::json_pointer(m.pointer)] = value;
        platform.dialogs.clear();
        const CommandAnswer a = send(*shell, c.cmd, args);
        ++sent;
        EXPECT_FALSE(a.ok) << c.cmd << " " << m.pointer << " = " << value.dump();
        // The message must begin with the member's location, as in "args.options.filters[0].name
        // must be ".
        EXPECT_TRUE(a.body.starts_with(location(m.pointer) + " must be ")) << c.cmd << " " << m.pointer << ": " << a.body;
        EXPECT_TRUE(platform.dialogs.empty()) << c.cmd << " " << m.pointer << " opened a dialog";
      }
    }
  }
  // 33 members across the cases, times 7 wrong values each, makes 231 sends. The floor catches a
  // table that has shrunk.
  EXPECT_GT(sent, 150);
  // Arguments that are no object at all, and a message that is no request.
  for (const json& args : {json(5), json("x"), json::array(), json(true)}) {
    json message = {{"cmd", "plugin:fs|read_file"}, {"args", args}, {"secret", "s3cret"}};
    // got starts as ok, so a failure must come from the shell actually answering.
    CommandAnswer got{true, "no answer"};
    shell->handle_page_message(message.dump(), {"main", true}, [&](CommandAnswer a) { got = std::move(a); });
    EXPECT_FALSE(got.ok) << args.dump();
    EXPECT_EQ(got.body, "args must be an object");
  }
  // The shell still answers afterwards, and doc holds what it held before, since none of the bad
  // writes ran.
  EXPECT_EQ(json::parse(send(*shell, "plugin:fs|read_text_file", {{"path", doc}}).body), "e30=");
}

TEST_F(ShellTest, AFaultBehindARequestBecomesItsError) {
  auto shell = make_shell();
  platform.dialogs_fail = true;
  int answers = 0;
  CommandAnswer got;
  // The platform's exception is caught and turned into exactly one failed answer whose text
  // contains the exception's message.
  shell->handle_page_message(json({{"cmd", "plugin:dialog|open"}, {"args", json::object()}, {"secret", "s3cret"}}).dump(),
                             {"main", true}, [&](CommandAnswer a) {
                               ++answers;
                               got = std::move(a);
                             });
  EXPECT_EQ(answers, 1);
  EXPECT_FALSE(got.ok);
  EXPECT_NE(got.body.find("no dialog today"), std::string::npos) << got.body;
  platform.dialogs_fail = false;
  // Clearing the fault is enough; the earlier throw left the shell able to answer.
  EXPECT_TRUE(send(*shell, "plugin:dialog|open").ok);
}

TEST_F(ShellTest, SecondLaunchFocusesAndEmitsTheDocument) {
  auto shell = make_shell();
  const json listen = {{"event", "open-plotch-file"}, {"target", {{"kind", "Any"}}}, {"handler", 7}};
  // The body is the listener's event id; delivered records carry it, and unlisten takes it.
  const CommandAnswer id = send(*shell, "plugin:event|listen", listen);
  ASSERT_TRUE(id.ok);

  const std::string doc = file("my docs/plan one.quarnplotch", "{\"scene\":null}");
  // Focuses the window and delivers the document's text as the payload to handler 7.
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
  // The missing path comes first and the good doc second, yet nothing is delivered.
  shell->on_second_launch({"/usr/bin/quarn-plotch", (dir / "missing.quarnplotch").string(), doc}, "");
  // A relative path read from dir, whose bytes are not UTF-8.
  shell->on_second_launch({"/usr/bin/quarn-plotch", "bad.quarnplotch"}, dir.string());
  // Each of the three later launches still focused: 1 + 3 = 4.
  EXPECT_EQ(platform.focus_requests, 4);
  EXPECT_EQ(platform.delivered.size(), 1u);

  // A relative path is read from the later launch's own folder.
  file("sub/rel.quarnplotch", "{\"scene\":1}");
  // The relative path resolves against this launch's folder, dir/sub, not the shell's own.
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
  // With no listener yet, the document is kept rather than delivered.
  shell->on_second_launch({"quarn-plotch", doc}, "");
  EXPECT_TRUE(platform.delivered.empty());
  shell->on_page_replaced();  // kept across a reload of the page

  // The first listener receives the kept document even without a target member.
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
  // Replacing the page drops handler 1, so the document handed over next is kept and reaches
  // handler 2 only.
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
  // Only the listener of that name is reached, and the payload keeps its JSON structure.
  EXPECT_TRUE(send(*shell, "plugin:event|emit", {{"event", "ping"}, {"payload", {{"n", 1}}}}).ok);
  ASSERT_EQ(platform.delivered.size(), 1u);
  EXPECT_EQ(platform.delivered[0].first, 5u);
  EXPECT_EQ(platform.delivered[0].second["payload"]["n"], 1);
  EXPECT_FALSE(send(*shell, "plugin:event|listen", {{"event", "ping"}}).ok);  // no handler
}

// A document's request is read on a worker, not on the main thread, and only once.
TEST_F(ShellTest, LargeMessagesAreReadInTheBackground) {
  auto shell = make_shell();
  const std::string target = (dir / "big.quarnplotch").string();
  platform.dialog_answers.push_back(target);
  // The save dialog grants target for writing before the large requests arrive.
  send(*shell, "plugin:dialog|save");
  platform.background = FakePlatform::Background::Hold;

  // Each quote is escaped in the JSON text, so the message is about twice kLargeMessageBytes long.
  const std::string doc(kLargeMessageBytes, '"');  // every byte escaped in the request
  const std::string message =
      json({{"cmd", "plugin:fs|write_text_file"}, {"args", {{"path", target}, {"data", doc}}}, {"secret", "s3cret"}})
          .dump();
  std::vector<CommandAnswer> got;
  for (int i = 0; i < 2; ++i) {
    shell->handle_page_message(message, {"main", true}, [&](CommandAnswer a) { got.push_back(std::move(a)); });
  }
  EXPECT_TRUE(got.empty());  // nothing done on the main thread yet
  // The two identical requests are held as separate work, not merged.
  EXPECT_EQ(platform.held.size(), 2u);
  int steps = 0;
  while (platform.run_held()) ++steps;
  EXPECT_EQ(steps, 4);  // each request's parse, then its write
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(got[0].ok && got[1].ok) << got[0].body << got[1].body;
  std::ifstream in(target, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), doc);
  platform.background = FakePlatform::Background::Run;

  // A small request is answered at once, as before.
  EXPECT_TRUE(send(*shell, "plugin:app|version").ok);
}

TEST_F(ShellTest, MessagesAndAnswersTooLargeForOnePieceTravelInParts) {
  auto shell = make_shell();
  const std::string target = (dir / "parts.quarnplotch").string();
  platform.dialog_answers.push_back(target);
  send(*shell, "plugin:dialog|save");

  // A document of one and a half parts with characters of every width, sent in three parts.
  std::string doc;
  while (doc.size() < kPartBytes * 3 / 2) doc += "{\"n\":\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x96\x8C\"},";
  const std::string message =
      json({{"secret", "s3cret"}, {"cmd", "plugin:fs|write_text_file"}, {"args", {{"path", target}, {"data", doc}}}})
          .dump();
  // Parts 0 and 1 take third bytes each and part 2 takes the rest, so the remainder of the
  // division is not lost.
  const std::size_t third = message.size() / 3;
  const auto part = [&](std::uint64_t index, const std::string& secret = "s3cret") {
    // A part is kPartMark, then a JSON header with the secret, message id 9, its index and a count
    // of 3, then a newline and its slice of the message.
    return std::string(1, kPartMark) + json({{"secret", secret}, {"part", 9}, {"index", index}, {"count", 3}}).dump() +
           "\n" + message.substr(index * third, index == 2 ? std::string::npos : third);
  };
  EXPECT_FALSE(send_text(*shell, part(0, "guess")).ok);  // parts need the secret too
  // Incomplete parts answer null, and nothing is written until the last one arrives.
  EXPECT_EQ(send_text(*shell, part(0)).body, "null");
  EXPECT_EQ(send_text(*shell, part(1)).body, "null");
  EXPECT_FALSE(fs::exists(target));
  const CommandAnswer written = send_text(*shell, part(2));
  EXPECT_TRUE(written.ok) << written.body;
  std::ifstream in(target, std::ios::binary);
  ASSERT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), doc);

  // Reading it back: the answer waits in parts for the page to take them.
  platform.dialog_answers.push_back(target);
  send(*shell, "plugin:dialog|open");
  const CommandAnswer read = send(*shell, "plugin:fs|read_text_file", {{"path", target}});
  ASSERT_TRUE(read.ok) << read.body;
  EXPECT_LT(read.body.size(), 100u);
  const json text = whole(*shell, json::parse(read.body));
  ASSERT_TRUE(text.is_string());
  // Four encoded characters per three bytes, rounded up: a 300-byte doc would give (300 + 2) / 3 *
  // 4 = 400.
  EXPECT_EQ(text.get<std::string>().size(), (doc.size() + 2) / 3 * 4);
  EXPECT_FALSE(send(*shell, std::string(kTakePart), {{"id", 1}, {"index", 0}}).ok);  // let go once taken
}

TEST_F(ShellTest, ALargeHandedOverDocumentReachesEveryListenerInParts) {
  auto shell = make_shell();
  const json listen = {{"event", "open-plotch-file"}, {"target", {{"kind", "Any"}}}, {"handler", 1}};
  send(*shell, "plugin:event|listen", listen);
  send(*shell, "plugin:event|listen", {{"event", "open-plotch-file"}, {"handler", 2}});
  // Each backslash doubles when escaped in the record, so the padding alone exceeds four times
  // kPartBytes.
  const std::string doc = "{\"scene\":null,\"pad\":\"" + std::string(kPartBytes * 2, '\\') + "\"}";
  shell->on_second_launch({"quarn-plotch", file("large.quarnplotch", doc)}, "");
  ASSERT_EQ(platform.delivered.size(), 2u);
  for (const auto& [handler, stand_in] : platform.delivered) {
    EXPECT_TRUE(stand_in.contains(kPartsKey)) << handler;
    const json record = whole(*shell, stand_in);
    EXPECT_EQ(record["event"], "open-plotch-file");
    EXPECT_EQ(record["payload"], doc) << handler;
  }
}

TEST_F(ShellTest, ADocumentOverTheLimitIsRefusedInPlainWordsEveryWay) {
  // One byte over the limit, which is enough to be refused.
  const std::string huge = sparse_file("huge.quarnplotch", kMaxDocumentBytes + 1);
  const std::string said = "the document is larger than 256 MiB";

  auto launched = make_shell(huge);
  // The launch document is refused with a reason rather than the quiet null answered for a missing
  // file.
  const CommandAnswer launch = send(*launched, "take_launch_file");
  EXPECT_FALSE(launch.ok);
  EXPECT_EQ(launch.body, "cannot read the launch document: " + said);

  auto shell = make_shell();
  platform.dialog_answers.push_back(huge);
  send(*shell, "plugin:dialog|open");
  const CommandAnswer opened = send(*shell, "plugin:fs|read_text_file", {{"path", huge}});
  // A granted read gives the same reason, prefixed with the path.
  EXPECT_EQ(opened.body, "cannot read " + huge + ": " + said);

  send(*shell, "plugin:event|listen", {{"event", "open-plotch-file"}, {"handler", 4}});
  shell->on_second_launch({"quarn-plotch", huge}, "");
  ASSERT_EQ(platform.delivered.size(), 1u);
  // A second launch delivers an object holding the reason in place of the text.
  EXPECT_EQ(platform.delivered[0].second["payload"], json({{"refused", said}}));

  // Other failures stay as quiet as before: no launch document, no event.
  auto missing = make_shell((dir / "gone.quarnplotch").string());
  EXPECT_EQ(send(*missing, "take_launch_file").body, "null");
  shell->on_second_launch({"quarn-plotch", (dir / "gone.quarnplotch").string()}, "");
  EXPECT_EQ(platform.delivered.size(), 1u);
}

TEST_F(ShellTest, ARequestWhoseWorkIsLostIsStillAnswered) {
  auto shell = make_shell(file("plan.quarnplotch", "{}"));
  // Drop loses both the work and its completion; the shell must still answer once, with a failure.
  platform.background = FakePlatform::Background::Drop;
  int answers = 0;
  CommandAnswer got;
  // take_launch_file goes through run_in_background, so under Drop its work never runs.
  shell->handle_page_message(json({{"cmd", "take_launch_file"}, {"secret", "s3cret"}}).dump(), {"main", true},
                             [&](CommandAnswer a) {
                               ++answers;
                               got = std::move(a);
                             });
  EXPECT_EQ(answers, 1);
  EXPECT_FALSE(got.ok);
  EXPECT_EQ(got.body, "the request was dropped before it was answered");
}

TEST(EventHub, KeepsABoundedNumberOfUnheardEvents) {
  EventHub hub;
  // Twenty events emitted to be kept while no one listens, then one that is not kept.
  for (int i = 0; i < 20; ++i) hub.emit("open-plotch-file", json(std::to_string(i)).dump(), true);
  hub.emit("other", "1", false);
  const auto [id, due] = hub.listen("open-plotch-file", 9);
  // Only the newest kMaxKept remain: payloads 4 through 19 are sixteen events, so the oldest four
  // were dropped.
  ASSERT_EQ(due.size(), EventHub::kMaxKept);
  EXPECT_EQ(json::parse(due.front().record())["payload"], "4");
  EXPECT_EQ(json::parse(due.back().record())["payload"], "19");
  EXPECT_TRUE(hub.listen("other", 1).second.empty());  // not kept
}

}  // namespace
}  // namespace app_lib
