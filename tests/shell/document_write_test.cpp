/*
 * Tests write_file_replacing against real files: new content and the old mode are in place,
 * symbolic links and hard links are kept, and owner, extended attributes and access lists survive.
 * Failures must leave the old content and no stray entries. The fixture makes a fresh temporary
 * folder for each test and removes it afterwards. Saves that need a resource limit or another
 * identity run in a forked child through in_child, which reports the result as an exit status.
 * Fault cases either inject their own pwrite and fsync through SaveCalls or, where the test may
 * mount, use a small tmpfs.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "document_write.hpp"

namespace app_lib {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes; a missing file leaves the stream failed, so the range is
// empty and the answer is an empty string.
std::string content(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Runs `body` in a child process (for limits and identities the test itself
// must not take on); answers its exit status.
int in_child(const std::function<int()>& body) {
  // The child ends with _exit so it never runs the parent's atexit handlers or static destructors,
  // such as the test framework's, a second time.
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal is reported as 128 plus the signal number, as shells do, so a crash
  // can never read as success (0).
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Each test gets its own folder under the system temporary directory, so entry counts and listings
// see only what that test and the save made.
class DocumentWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the six X's in place, which is why the template is kept in a writable
    // std::string rather than a literal.
    std::string tmpl = (fs::temp_directory_path() / "plotch-write-XXXXXX").string();
    dir = mkdtemp(tmpl.data());
  }
  void TearDown() override {
    // Some tests narrow the top folder's rights to 0755, so owner read, write and search are added
    // back before remove_all walks it.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir);
  }
  // Creates any missing parent folders, writes the bytes, then sets `mode` with chmod so the
  // process umask cannot narrow it.
  fs::path file(const std::string& name, const std::string& bytes, mode_t mode = 0644) {
    const fs::path p = dir / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    chmod(p.c_str(), mode);
    return p;
  }
  // Counts only the direct entries of the fixture folder, not deeper ones; tests use it to show
  // that no temporary file was left beside the document.
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
  }
  // Keeps the permission bits plus setuid, setgid and sticky, and drops the file-type bits so the
  // result compares directly with values such as 0644.
  static mode_t mode_of(const fs::path& p) {
    struct stat st {};
    stat(p.c_str(), &st);
    return st.st_mode & 07777;
  }
  fs::path dir;
};

TEST_F(DocumentWrite, ReplacesTheContentAndKeepsTheMode) {
  // 0444 makes the document unwritable even for its owner, yet the save must still succeed with
  // the mode kept.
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
  // The expected 0644 depends on the mask, so 022 is set for this save alone and the old mask is
  // restored at once.
  const mode_t mask = umask(022);
  EXPECT_TRUE(write_file_replacing(dir / "fresh.quarnplotch", "{}"));
  umask(mask);
  EXPECT_EQ(mode_of(dir / "fresh.quarnplotch"), 0644u);
  EXPECT_FALSE(write_file_replacing(dir, "x"));  // a folder is not replaced
}

TEST_F(DocumentWrite, SymbolicLinksStayAndTheirTargetsChange) {
  const fs::path target = file("real/doc.quarnplotch", "old", 0600);
  fs::create_symlink(target, dir / "absolute.quarnplotch");
  // A relative link is resolved against the link's own folder, so this link and the absolute one
  // name the same target, and the chain adds a second hop.
  fs::create_symlink("real/doc.quarnplotch", dir / "relative.quarnplotch");
  fs::create_symlink("relative.quarnplotch", dir / "chain.quarnplotch");
  for (const char* link : {"absolute.quarnplotch", "relative.quarnplotch", "chain.quarnplotch"}) {
    const std::string text = std::string("via ") + link;
    ASSERT_TRUE(write_file_replacing(dir / link, text)) << link;
    EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
    EXPECT_EQ(content(target), text);
    EXPECT_EQ(mode_of(target), 0600u);
  }
  // Only the target remains in real/, so no temporary was left beside the file that was actually
  // written.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "real"), fs::directory_iterator()), 1);
  // A link whose target is not there yet creates it.
  fs::create_symlink("real/later.quarnplotch", dir / "dangling.quarnplotch");
  ASSERT_TRUE(write_file_replacing(dir / "dangling.quarnplotch", "later"));
  EXPECT_TRUE(fs::is_symlink(dir / "dangling.quarnplotch"));
  EXPECT_EQ(content(dir / "real/later.quarnplotch"), "later");
}

TEST_F(DocumentWrite, EveryHardLinkSeesTheNewContent) {
  // The old content is longer than the new, so a write that did not truncate would leave old bytes
  // after "new" under both names.
  const fs::path doc = file("doc.quarnplotch", "old and longer", 0640);
  fs::create_hard_link(doc, dir / "other-name.quarnplotch");
  ASSERT_TRUE(write_file_replacing(doc, "new"));
  EXPECT_EQ(content(doc), "new");
  EXPECT_EQ(content(dir / "other-name.quarnplotch"), "new");
  // A link count of 2 shows the inode survived; renaming a new file over the name would split the
  // two names apart.
  EXPECT_EQ(fs::hard_link_count(doc), 2u);
  EXPECT_EQ(mode_of(doc), 0640u);
  EXPECT_EQ(entries(), 2u);
}

TEST_F(DocumentWrite, KeepsTheOwnerWherePermitted) {
  // Giving a file to another user and group needs privilege, so the test is skipped for ordinary
  // users.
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
  // Others get search rights on the fixture folder so the unprivileged user can reach `locked`,
  // while 0555 on `locked` stops anyone but a privileged user from adding an entry there.
  chmod(dir.c_str(), 0755);
  chmod(folder.c_str(), 0555);
  // setuid cannot be undone, so the identity change is confined to a child; 2 marks a failed
  // change of identity, distinct from a failed save (1).
  const int status = in_child([&] {
    // Privileged users pass every permission check, so write as an ordinary one.
    if (geteuid() == 0 && (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)) return 2;
    return write_file_replacing(doc, "new") ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(content(doc), "new");
  // `locked` still holds only the document, so the save wrote in place and made no temporary.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(DocumentWrite, AFailedWriteLeavesTheOldContent) {
  const fs::path doc = file("doc.quarnplotch", "old", 0600);
  // The second document has two names, so its save is the one written in place.
  fs::create_hard_link(file("linked.quarnplotch", "linked old"), dir / "linked-too.quarnplotch");
  const std::string big(4096, 'x');
  // A file size limit makes the write fail part way, through the temporary file and in place alike.
  const int status = in_child([&] {
    // Going past RLIMIT_FSIZE raises SIGXFSZ, which would kill the child; with the signal ignored
    // the write fails with EFBIG instead.
    signal(SIGXFSZ, SIG_IGN);
    // 64 bytes lets a write of the 4096 bytes begin but never finish, so each save fails part way
    // through.
    const rlimit limit{64, 64};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    const bool replaced = static_cast<bool>(write_file_replacing(doc, big));
    const bool in_place = static_cast<bool>(write_file_replacing(dir / "linked.quarnplotch", big));
    // The child reports 0 only when both saves failed.
    return replaced || in_place ? 1 : 0;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(content(doc), "old");
  EXPECT_EQ(mode_of(doc), 0600u);
  EXPECT_EQ(content(dir / "linked-too.quarnplotch"), "linked old");
  // Three entries remain: the document and the two names of the linked one, so neither save left a
  // temporary.
  EXPECT_EQ(entries(), 3u);
}


// A file system of the test's own: a small tmpfs, to be filled or made
// read-only. Needs the right to mount; `ok` says whether it came.
class Mounted {
 public:
  Mounted(fs::path at, const char* options) : at_(std::move(at)) {
    fs::create_directories(at_);
    // ok_ records whether the mount worked, so the destructor unmounts only what this object
    // mounted.
    ok_ = ::mount("tmpfs", at_.c_str(), "tmpfs", 0, options) == 0;
  }
  Mounted(const Mounted&) = delete;
  Mounted& operator=(const Mounted&) = delete;
  ~Mounted() {
    // A detached unmount succeeds even while files on it are still open.
    if (ok_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  bool ok() const { return ok_; }
  bool make_read_only() const {
    // Remounting keeps the files already written and makes the whole file system read-only from
    // then on.
    return ::mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  fs::path at_;
  bool ok_ = false;
};

// Answers sorted names so two listings compare regardless of directory order; a folder that does
// not exist gives an empty list rather than an error.
std::vector<std::string> listing(const fs::path& folder) {
  std::vector<std::string> names;
  if (!fs::is_directory(folder)) return names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The calls of a disk that fails as `fail_pwrite` or `fail_fsync` say (an
// error number, 0 for none): after the first write, or at every sync.
SaveCalls failing_calls(int fail_pwrite, int fail_fsync) {
  SaveCalls calls;
  // The count lives behind a shared_ptr so every copy of the lambda held by std::function shares
  // it.
  auto writes = std::make_shared<int>(0);
  calls.pwrite = [writes, fail_pwrite](int fd, const void* data, std::size_t size, off_t offset) -> ssize_t {
    // Post-increment lets the first call through (it sees 0); every later call fails with
    // fail_pwrite.
    if (fail_pwrite && (*writes)++ > 0) {
      errno = fail_pwrite;
      return -1;
    }
    // Each write is cut to at most 1024 bytes, so a large document needs many calls and the
    // failing second one is sure to come; the 256 KiB used below takes 256 such calls.
    return ::pwrite(fd, data, std::min<std::size_t>(size, 1024), offset);
  };
  // When fail_fsync is non-zero, every sync fails, including any sync of the folder.
  calls.fsync = [fail_fsync](int fd) {
    if (fail_fsync) {
      errno = fail_fsync;
      return -1;
    }
    return ::fsync(fd);
  };
  return calls;
}

TEST_F(DocumentWrite, ASaveThatFailsSaysWhyAndLeavesTheOldFile) {
  const passwd* nobody = getpwnam("nobody");
  const bool can_be_nobody = geteuid() == 0 && nobody;
  chmod(dir.c_str(), 0755);  // the unprivileged user reaches the folders below
  // 256 KiB is more than a 64k tmpfs can hold and more than the 1000-byte limit, so the same data
  // serves every case.
  const std::string big(256 * 1024, 'x');
  struct Case {
    const char* name;
    // Makes what the case needs; answers the path to save to, or nothing to skip.
    std::function<std::optional<fs::path>()> prepare;
    bool as_nobody;  // the save runs as an unprivileged user
    FileFault fault;
    const char* said;
    SaveCalls calls = {};
    std::uintmax_t max_bytes = kMaxDocumentBytes;
  };
  // The mounts must outlive each case's checks; unique_ptr is needed because Mounted can be
  // neither copied nor moved.
  std::vector<std::unique_ptr<Mounted>> mounts;
  // A document "old" on a small disk of its own, with a second hard link, or made read-only.
  const auto on_small_disk = [&](const char* name, bool linked, bool read_only) -> std::optional<fs::path> {
    mounts.push_back(std::make_unique<Mounted>(dir / name, "size=64k"));
    if (!mounts.back()->ok()) return std::nullopt;
    const fs::path doc = file(std::string(name) + "/doc.quarnplotch", "old", 0644);
    if (linked) fs::create_hard_link(doc, dir / name / "other.quarnplotch");
    // The hard link is made before the remount, since afterwards no entry can be created there.
    if (read_only && !mounts.back()->make_read_only()) return std::nullopt;
    return doc;
  };
  const auto nobodys_folder = [&](const char* name) {
    const fs::path folder = dir / name;
    fs::create_directories(folder);
    // The folder is given to the unprivileged user so that, in the read-only cases, only its mode
    // stops the save.
    if (can_be_nobody) chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid);
    return folder;
  };
  const std::vector<Case> cases = {
      {"a new file in a read-only folder",
       [&]() -> std::optional<fs::path> {
         if (!can_be_nobody) return std::nullopt;
         const fs::path folder = nobodys_folder("ro-new");
         // 0555 takes write away from the owner too, so the folder refuses new files.
         chmod(folder.c_str(), 0555);
         return folder / "doc.quarnplotch";
       },
       true, FileFault::ReadOnlyFolder, "the folder is read-only"},
      {"a read-only file in a read-only folder",
       [&]() -> std::optional<fs::path> {
         if (!can_be_nobody) return std::nullopt;
         const fs::path folder = nobodys_folder("ro-old");
         const fs::path doc = file("ro-old/doc.quarnplotch", "old", 0444);
         chown(doc.c_str(), nobody->pw_uid, nobody->pw_gid);
         chmod(folder.c_str(), 0555);
         return doc;
       },
       true, FileFault::ReadOnlyFolder, "the folder is read-only"},
      {"someone else's file and folder",
       [&]() -> std::optional<fs::path> {
         if (!can_be_nobody) return std::nullopt;
         // File and folder stay owned by the test's privileged user, and 0644 lets the
         // unprivileged user only read the file.
         return file("foreign/doc.quarnplotch", "old", 0644);
       },
       true, FileFault::NoWritePermission, "you have no permission to write there"},
      {"a new file in someone else's folder",
       [&]() -> std::optional<fs::path> {
         if (!can_be_nobody) return std::nullopt;
         fs::create_directories(dir / "foreign-new");
         return dir / "foreign-new" / "doc.quarnplotch";
       },
       true, FileFault::NoWritePermission, "you have no permission to write there"},
      {"a full disk", [&] { return on_small_disk("full", false, false); }, false, FileFault::DiskFull,
       "the disk is full"},
      {"a full disk, saving in place over a hard link", [&] { return on_small_disk("full-linked", true, false); },
       false, FileFault::DiskFull, "the disk is full"},
      {"a read-only disk", [&] { return on_small_disk("ro-disk", false, true); }, false, FileFault::ReadOnlyDisk,
       "the disk is read-only"},
      // The same faults where no file system of the test's own can be mounted.
      {"a disk that fills while writing", [&] { return file("filling.quarnplotch", "old"); }, false,
       FileFault::DiskFull, "the disk is full", failing_calls(ENOSPC, 0)},
      {"a disk that cannot keep what was written", [&] { return file("broken.quarnplotch", "old"); }, false,
       FileFault::Failed, "input/output error", failing_calls(0, EIO)},
      {"the same, in place over a hard link",
       [&] {
         const fs::path doc = file("broken-linked.quarnplotch", "old");
         fs::create_hard_link(doc, dir / "broken-linked-too.quarnplotch");
         return doc;
       },
       false, FileFault::Failed, "input/output error", failing_calls(0, EIO)},
      {"a document over the limit", [&] { return file("limit.quarnplotch", "old"); }, false, FileFault::TooLarge,
       "the document is larger than 1000 bytes", {}, 1000},
      {"a folder that is gone", [&] { return dir / "gone" / "doc.quarnplotch"; }, false, FileFault::FolderMissing,
       "the folder is no longer there"},
      {"a link that leads to itself",
       [&] {
         // The link names itself, so resolving it fails with too many levels of links.
         fs::create_symlink("loop.quarnplotch", dir / "loop.quarnplotch");
         return dir / "loop.quarnplotch";
       },
       false, FileFault::LinkLoop, "its symbolic links go round in a circle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto target = c.prepare();
    // Cases that need root or a mount answer nothing and are reported as skipped instead of
    // failing.
    if (!target) {
      std::printf("[ SKIPPED  ] %s: needs root and a tmpfs mount\n", c.name);
      continue;
    }
    const fs::path folder = target->parent_path();
    const std::vector<std::string> before = listing(folder);
    // symlink_status does not follow links, so a looping link counts as present without being
    // resolved; links are left out of the content check.
    const bool existed = fs::exists(fs::symlink_status(*target));
    const std::string old = existed && !fs::is_symlink(*target) ? content(*target) : "";
    int got = -1;
    if (c.as_nobody) {
      got = in_child([&] {
        // 255 stays apart from every code the save can produce, so a failed change of identity is
        // never read as a fault.
        if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) return 255;
        const FileWrite w = write_file_replacing(*target, big, c.max_bytes, c.calls);
        // A fault is reported as 1 plus its enum value, so it never clashes with success (0) even
        // for the first enumerator.
        return w ? 0 : 1 + static_cast<int>(w.problem().fault);
      });
    } else {
      const FileWrite w = write_file_replacing(*target, big, c.max_bytes, c.calls);
      got = w ? 0 : 1 + static_cast<int>(w.problem().fault);
      if (!w) {
        // The message is checked here only, since a child can hand back no more than a number.
        EXPECT_EQ(describe(w.problem()), c.said);
      }
    }
    EXPECT_EQ(got, 1 + static_cast<int>(c.fault));
    // Building the expected problem directly checks the message for the child cases too; Failed
    // cases carry EIO as their error number, the others 0.
    EXPECT_EQ(describe(FileProblem{c.fault, c.fault == FileFault::Failed ? EIO : 0, c.max_bytes}), c.said);
    if (existed && !fs::is_symlink(*target)) {
      EXPECT_EQ(content(*target), old);
    }
    // Comparing whole listings catches a temporary left by a failed save, even in a folder the
    // save could not write to.
    EXPECT_EQ(listing(folder), before);  // no temporary left behind
  }
}

std::optional<std::string> attribute(const fs::path& p, const char* name) {
  std::string value(4096, '\0');
  // A value longer than the 4096-byte buffer makes getxattr fail, which reads the same as a
  // missing attribute.
  const ssize_t got = getxattr(p.c_str(), name, value.data(), value.size());
  if (got < 0) return std::nullopt;
  value.resize(static_cast<std::size_t>(got));
  return value;
}

// An access-control list as the kernel stores it: a version, then (tag,
// permissions, id) entries sorted by tag and id.
std::string acl(const std::vector<std::tuple<std::uint16_t, std::uint16_t, std::uint32_t>>& entries) {
  std::string out;
  const auto put = [&](const void* p, std::size_t n) { out.append(static_cast<const char*>(p), n); };
  const std::uint32_t version = 2;
  put(&version, 4);
  for (const auto& [tag, perm, id] : entries) {
    put(&tag, 2);
    put(&perm, 2);
    put(&id, 4);
  }
  return out;
}

// Used for the owner, owning group, mask and other entries, which name no particular user or
// group.
constexpr std::uint32_t kNoId = 0xFFFFFFFF;
enum : std::uint16_t { kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20 };

TEST_F(DocumentWrite, KeepsExtendedAttributesAndTheAccessList) {
  const fs::path doc = file("doc.quarnplotch", "old", 0640);
  const std::string origin = "drawn on the train";
  // Ann (uid 12345) may read it besides the owner: more than the mode alone says.
  const std::string list = acl({{kUserObj, 6, kNoId}, {kUser, 4, 12345}, {kGroupObj, 4, kNoId}, {kMask, 4, kNoId},
                                {kOther, 0, kNoId}});
  // Either attribute may be refused by the file system, so the test is skipped rather than failed.
  if (setxattr(doc.c_str(), "user.plotch.origin", origin.data(), origin.size(), 0) != 0 ||
      setxattr(doc.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) != 0) {
    GTEST_SKIP() << "this file system keeps no extended attributes: " << std::strerror(errno);
  }
  ASSERT_TRUE(write_file_replacing(doc, "new"));
  EXPECT_EQ(content(doc), "new");
  EXPECT_EQ(attribute(doc, "user.plotch.origin"), origin);
  EXPECT_EQ(attribute(doc, "system.posix_acl_access"), list);
  EXPECT_EQ(mode_of(doc), 0640u);

  // A folder's default list reaches new files only: a document that had no
  // list of its own gets none when it is saved over.
  const fs::path plain = file("plain.quarnplotch", "old", 0600);
  const std::string inherited = acl({{kUserObj, 7, kNoId}, {kUser, 7, 12345}, {kGroupObj, 5, kNoId},
                                     {kMask, 7, kNoId}, {kOther, 5, kNoId}});
  // A default list on the folder is inherited only by entries created there afterwards, which is
  // the case under test.
  ASSERT_EQ(setxattr(dir.c_str(), "system.posix_acl_default", inherited.data(), inherited.size(), 0), 0);
  ASSERT_TRUE(write_file_replacing(plain, "new"));
  // nullopt means the saved document has no access list of its own.
  EXPECT_EQ(attribute(plain, "system.posix_acl_access"), std::nullopt);
  EXPECT_EQ(mode_of(plain), 0600u);
}

TEST_F(DocumentWrite, SyncsTheFolderOnceTheNewFileIsInPlace) {
  const fs::path doc = file("doc.quarnplotch", "old");
  std::vector<std::string> seen_at_folder_sync;
  SaveCalls calls;
  // Only syncs of a directory are recorded, together with what the document's name shows at that
  // moment.
  calls.fsync = [&](int fd) {
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) seen_at_folder_sync.push_back(content(doc));
    return ::fsync(fd);
  };
  ASSERT_TRUE(write_file_replacing(doc, "new", kMaxDocumentBytes, calls));
  // Exactly one folder sync, made after the name already leads to the new content.
  EXPECT_EQ(seen_at_folder_sync, std::vector<std::string>{"new"});
  // A new document's name is made durable the same way.
  seen_at_folder_sync.clear();
  ASSERT_TRUE(write_file_replacing(dir / "fresh.quarnplotch", "x", kMaxDocumentBytes, calls));
  EXPECT_EQ(seen_at_folder_sync.size(), 1u);
}

// The temporary file is named from the document's name and a random suffix of lower-case
// letters and digits; a byte outside them (a NUL cuts the name short) is caught within a few
// hundred saves, the suffix being read from the file the save is writing.
TEST_F(DocumentWrite, TheTemporaryNameHoldsOnlyItsAlphabet) {
  const fs::path doc = file("doc.quarnplotch", "old");
  const std::string prefix = ".~doc.quarnplotch.";
  std::vector<std::string> names;
  SaveCalls calls;
  // /proc/self/fd links to the path of the open file, so each save's first write reveals the
  // temporary's name.
  calls.pwrite = [&](int fd, const void* data, std::size_t size, off_t offset) {
    char link[4096];
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(proc.c_str(), link, sizeof link);
    // readlink adds no terminating NUL, so the length n bounds the string.
    if (n > 0) names.push_back(fs::path(std::string(link, static_cast<std::size_t>(n))).filename().string());
    return ::pwrite(fd, data, size, offset);
  };
  // Syncing is stubbed out so the 300 saves stay quick.
  calls.fsync = [](int) { return 0; };
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(write_file_replacing(doc, "new", kMaxDocumentBytes, calls));
  // "new" fits in a single write, so each save adds one name.
  ASSERT_EQ(names.size(), 300u);
  for (const std::string& name : names) {
    // The 18-byte prefix plus eight suffix characters gives names of exactly 26 bytes.
    ASSERT_EQ(name.size(), prefix.size() + 8) << name;
    ASSERT_TRUE(name.starts_with(prefix)) << name;
    for (const char c : name.substr(prefix.size())) {
      ASSERT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) << "byte " << int(c) << " in " << name;
    }
  }
  // After 300 saves only the document remains.
  EXPECT_EQ(entries(), 1u);
}

}  // namespace
}  // namespace app_lib
