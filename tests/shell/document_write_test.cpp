#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "document_write.hpp"

namespace app_lib {
namespace {

namespace fs = std::filesystem;

std::string content(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Runs `body` in a child process (for limits and identities the test itself
// must not take on); answers its exit status.
int in_child(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class DocumentWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "plotch-write-XXXXXX").string();
    dir = mkdtemp(tmpl.data());
  }
  void TearDown() override {
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir);
  }
  fs::path file(const std::string& name, const std::string& bytes, mode_t mode = 0644) {
    const fs::path p = dir / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    chmod(p.c_str(), mode);
    return p;
  }
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
  }
  static mode_t mode_of(const fs::path& p) {
    struct stat st {};
    stat(p.c_str(), &st);
    return st.st_mode & 07777;
  }
  fs::path dir;
};

TEST_F(DocumentWrite, ReplacesTheContentAndKeepsTheMode) {
  for (const mode_t mode : {0600, 0640, 0664, 0444}) {
    const fs::path doc = file("doc.quarnplotch", "old", mode);
    ASSERT_TRUE(write_file_replacing(doc, "new content")) << std::oct << mode;
    EXPECT_EQ(content(doc), "new content");
    EXPECT_EQ(mode_of(doc), mode) << std::oct << mode;
    EXPECT_EQ(entries(), 1u);  // no temporary left behind
    fs::remove(doc);
  }
}

TEST_F(DocumentWrite, ANewDocumentGetsTheUsualMode) {
  const mode_t mask = umask(022);
  EXPECT_TRUE(write_file_replacing(dir / "fresh.quarnplotch", "{}"));
  umask(mask);
  EXPECT_EQ(mode_of(dir / "fresh.quarnplotch"), 0644u);
  EXPECT_FALSE(write_file_replacing(dir, "x"));  // a folder is not replaced
  EXPECT_FALSE(write_file_replacing(dir / "no-such-folder" / "x.quarnplotch", "x"));
}

TEST_F(DocumentWrite, SymbolicLinksStayAndTheirTargetsChange) {
  const fs::path target = file("real/doc.quarnplotch", "old", 0600);
  fs::create_symlink(target, dir / "absolute.quarnplotch");
  fs::create_symlink("real/doc.quarnplotch", dir / "relative.quarnplotch");
  fs::create_symlink("relative.quarnplotch", dir / "chain.quarnplotch");
  for (const char* link : {"absolute.quarnplotch", "relative.quarnplotch", "chain.quarnplotch"}) {
    const std::string text = std::string("via ") + link;
    ASSERT_TRUE(write_file_replacing(dir / link, text)) << link;
    EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
    EXPECT_EQ(content(target), text);
    EXPECT_EQ(mode_of(target), 0600u);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "real"), fs::directory_iterator()), 1);
  // A link whose target is not there yet creates it.
  fs::create_symlink("real/later.quarnplotch", dir / "dangling.quarnplotch");
  ASSERT_TRUE(write_file_replacing(dir / "dangling.quarnplotch", "later"));
  EXPECT_TRUE(fs::is_symlink(dir / "dangling.quarnplotch"));
  EXPECT_EQ(content(dir / "real/later.quarnplotch"), "later");
  fs::create_symlink("loop.quarnplotch", dir / "loop.quarnplotch");
  EXPECT_FALSE(write_file_replacing(dir / "loop.quarnplotch", "x"));
}

TEST_F(DocumentWrite, EveryHardLinkSeesTheNewContent) {
  const fs::path doc = file("doc.quarnplotch", "old and longer", 0640);
  fs::create_hard_link(doc, dir / "other-name.quarnplotch");
  ASSERT_TRUE(write_file_replacing(doc, "new"));
  EXPECT_EQ(content(doc), "new");
  EXPECT_EQ(content(dir / "other-name.quarnplotch"), "new");
  EXPECT_EQ(fs::hard_link_count(doc), 2u);
  EXPECT_EQ(mode_of(doc), 0640u);
  EXPECT_EQ(entries(), 2u);
}

TEST_F(DocumentWrite, KeepsTheOwnerWherePermitted) {
  if (geteuid() != 0) GTEST_SKIP() << "only a privileged user can give a file to someone else";
  const fs::path doc = file("doc.quarnplotch", "old", 0640);
  ASSERT_EQ(chown(doc.c_str(), 12345, 23456), 0);
  ASSERT_TRUE(write_file_replacing(doc, "new"));
  struct stat st {};
  stat(doc.c_str(), &st);
  EXPECT_EQ(st.st_uid, 12345u);
  EXPECT_EQ(st.st_gid, 23456u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// The folder may refuse new files while the document itself stays writable.
TEST_F(DocumentWrite, WritesInPlaceWhenTheFolderRefusesANewFile) {
  const fs::path folder = dir / "locked";
  fs::create_directories(folder);
  const fs::path doc = file("locked/doc.quarnplotch", "old", 0666);
  const passwd* nobody = getpwnam("nobody");
  if (geteuid() == 0 && !nobody) GTEST_SKIP() << "no unprivileged user to write as";
  chmod(dir.c_str(), 0755);
  chmod(folder.c_str(), 0555);
  const int status = in_child([&] {
    // Privileged users pass every permission check, so write as an ordinary one.
    if (geteuid() == 0 && (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)) return 2;
    return write_file_replacing(doc, "new") ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(content(doc), "new");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(DocumentWrite, AFailedWriteLeavesTheOldContent) {
  const fs::path doc = file("doc.quarnplotch", "old", 0600);
  fs::create_hard_link(file("linked.quarnplotch", "linked old"), dir / "linked-too.quarnplotch");
  const std::string big(4096, 'x');
  // A file size limit makes the write fail part way, through the temporary file and in place alike.
  const int status = in_child([&] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{64, 64};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    const bool replaced = write_file_replacing(doc, big);
    const bool in_place = write_file_replacing(dir / "linked.quarnplotch", big);
    return replaced || in_place ? 1 : 0;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(content(doc), "old");
  EXPECT_EQ(mode_of(doc), 0600u);
  EXPECT_EQ(content(dir / "linked-too.quarnplotch"), "linked old");
  EXPECT_EQ(entries(), 3u);
}

}  // namespace
}  // namespace app_lib
