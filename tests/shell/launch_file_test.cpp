/*
 * Tests for picking a document from the command line, resolving it against a folder, reading it
 * under size and text rules, and handing it out once through PendingOpen. TempDir gives each test
 * a fresh folder that is removed when the test ends. outcome flattens a FileRead into either its
 * text or its fault, so the table rows compare with a single EXPECT_EQ.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "launch_file.hpp"

namespace app_lib {
namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "plotch-unit-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so the template must be a writable buffer, which
    // data() of a non-const string provides.
    path_ = mkdtemp(tmpl.data());
  }
  // remove_all deletes the folder together with every file the test wrote into it.
  ~TempDir() { fs::remove_all(path_); }
  std::string file(const std::string& name, const std::string& bytes) const {
    const fs::path p = path_ / name;
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before its path is returned. Binary mode keeps the bytes untranslated, and an
    // existing file of the same name is truncated.
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

TEST(FindLaunchFile, FirstQualifyingArgumentAsTyped) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> expected;
  };
  // The rows show the rules. The extension matches in any letter case but only as a suffix, so
  // ".bak" fails. A bare ".quarnplotch" qualifies, and args[0] is always skipped. Flags such as
  // --automation do not stop the search, and the argument is returned exactly as typed.
  const std::vector<Case> cases = {
      {{"/usr/bin/quarn-plotch"}, std::nullopt},
      {{"/usr/bin/quarn-plotch", "C:\\Docs\\Plan.QUARNPLOTCH"}, "C:\\Docs\\Plan.QUARNPLOTCH"},
      {{"plotch", "notes.txt", "a.quarnplotch", "b.quarnplotch"}, "a.quarnplotch"},
      {{"plotch", "plan.quarnplotch.bak"}, std::nullopt},
      {{"plotch", ".quarnplotch"}, ".quarnplotch"},
      {{"plotch", "quarnplotch"}, std::nullopt},
      {{"/opt/x.quarnplotch"}, std::nullopt},  // the program's own path is never taken
      {{"/opt/x.quarnplotch", "--automation", "My Docs/Übersicht.QuarnPlotch"}, "My Docs/Übersicht.QuarnPlotch"},
      {{"plotch", "a|b.quarnplotch"}, "a|b.quarnplotch"},
      {{"plotch", "relative/dir/plan.quarnplotch"}, "relative/dir/plan.quarnplotch"},
      {{"plotch", "plan.quarnplotch\xC4\xB0"}, std::nullopt},  // İ lowers to "i" + U+0307
  };
  for (const Case& c : cases) {
    EXPECT_EQ(find_launch_file(c.args), c.expected) << (c.args.size() > 1 ? c.args[1] : c.args[0]);
  }
}

TEST(ResolveAgainst, RelativePathsJoinTheGivenFolder) {
  EXPECT_EQ(resolve_against("plan.quarnplotch", "/home/ann/work"), "/home/ann/work/plan.quarnplotch");
  // Dot segments are not normalised, an absolute path ignores the folder, and an empty folder
  // leaves a relative path unchanged.
  EXPECT_EQ(resolve_against("../p.quarnplotch", "/home/ann"), "/home/ann/../p.quarnplotch");
  EXPECT_EQ(resolve_against("/abs/p.quarnplotch", "/home/ann"), "/abs/p.quarnplotch");
  EXPECT_EQ(resolve_against("p.quarnplotch", ""), "p.quarnplotch");
}

// The text read, or the fault that kept it.
std::variant<std::string, FileFault> outcome(const FileRead& read) {
  // A FileRead tests true when it holds the text; otherwise problem() carries the fault.
  if (read) return *read;
  return read.problem().fault;
}

TEST(ReadDocumentFile, OnlyRegularUtf8FilesOfSaneSize) {
  TempDir dir;
  const std::string bom = "\xEF\xBB\xBF{\"scene\":null}";
  using Outcome = std::variant<std::string, FileFault>;
  struct Case {
    const char* name;
    FileRead read;
    Outcome expected;
  };
  // The 2000-byte file is read under limits of 1999 and 2000, which shows a size equal to the
  // limit is accepted and one byte more is refused.
  const std::string big = dir.file("big.quarnplotch", std::string(2000, 'a'));
  const std::vector<Case> cases = {
      {"a document", read_document_file(dir.file("ok.quarnplotch", "{\"scene\":null}")), "{\"scene\":null}"},
      {"a byte-order mark stays in the text", read_document_file(dir.file("bom.quarnplotch", bom)), bom},
      {"an empty file", read_document_file(dir.file("empty.quarnplotch", "")), ""},
      {"Latin-1 bytes", read_document_file(dir.file("latin1.quarnplotch", "caf\xE9")), FileFault::NotText},
      {"a missing file", read_document_file((dir.path() / "missing.quarnplotch").string()), FileFault::FileMissing},
      {"a folder", read_document_file(dir.path().string()), FileFault::NotAFile},
      {"a device that never ends", read_document_file("/dev/zero"), FileFault::NotAFile},
      {"one byte over the limit", read_document_file(big, 1999), FileFault::TooLarge},
      {"at the limit", read_document_file(big, 2000), std::string(2000, 'a')},
      // Bytes that are not text still read as bytes.
      {"a picture", read_document_file_bytes(dir.file("pic.png", "\x89PNG\xFF")), "\x89PNG\xFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(c.read), c.expected) << c.name;
}

// A file larger than the limit is refused from its size alone, before a byte is read.
TEST(ReadDocumentFile, ALargeFileIsRefusedUnread) {
  TempDir dir;
  const std::string path = dir.file("huge.quarnplotch", "");
  // The file is extended to one byte past kMaxDocumentBytes without writing any data. TooLarge
  // must therefore come from the size alone, and the described message names the limit as 256 MiB.
  std::filesystem::resize_file(path, kMaxDocumentBytes + 1);  // sparse: nothing is stored
  const FileRead read = read_document_file(path);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.problem().fault, FileFault::TooLarge);
  EXPECT_EQ(describe(read.problem()), "the document is larger than 256 MiB");
}

TEST(TakeLaunchFile, AnswersOnceThenNull) {
  TempDir dir;
  PendingOpen readable(dir.file("plan.quarnplotch", "{\"scene\":{}}"));
  const auto first = take_launch_file(readable);
  // The outer optional is empty when nothing is pending. The inner FileRead is false when the read
  // failed.
  ASSERT_TRUE(first && *first);
  EXPECT_EQ(**first, "{\"scene\":{}}");
  // The second call finds nothing pending, so the same file is never opened twice.
  EXPECT_EQ(take_launch_file(readable), std::nullopt);

  PendingOpen missing((dir.path() / "gone.quarnplotch").string());
  const auto gone = take_launch_file(missing);
  ASSERT_TRUE(gone);
  EXPECT_EQ(outcome(*gone), (std::variant<std::string, FileFault>(FileFault::FileMissing)));
  EXPECT_EQ(missing.take(), std::nullopt);  // consumed although the read failed

  PendingOpen none(std::nullopt);
  EXPECT_EQ(take_launch_file(none), std::nullopt);
}

TEST(TakeLaunchFile, RelativePathReadsFromTheWorkingDirectory) {
  TempDir dir;
  dir.file("here.quarnplotch", "{\"scene\":null}");
  const fs::path before = fs::current_path();
  // The process working directory is restored before any assertion. A failing ASSERT would return
  // early and leave the process inside the folder that TempDir then deletes.
  fs::current_path(dir.path());
  PendingOpen pending(std::string("here.quarnplotch"));
  const auto text = take_launch_file(pending);
  fs::current_path(before);
  ASSERT_TRUE(text && *text);
  EXPECT_EQ(**text, "{\"scene\":null}");
}

}  // namespace
}  // namespace app_lib
