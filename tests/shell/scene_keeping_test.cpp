/*
 * Tests how the shell keeps the scene list apart from the web engine. It reads the engine's SQLite
 * local-storage file directly and chooses among the shell's kept copy, the storage file and a held
 * file. It moves a damaged storage file aside, holds the storage file while the disk is full, and
 * writes the kept copy so that a failed write leaves the old copy intact. The SceneStore fixture
 * gives each test its own temporary root with a localstorage folder, SceneStorePaths derived from
 * that root, and StoreCalls whose stamp is fixed so that the names of files moved aside are
 * predictable.
 */
#include "scene_keeping.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace app_lib {
namespace {

namespace fs = std::filesystem;
using State = ListCopy::State;

// Reads in binary mode so that bytes such as NUL, used to damage the storage file, survive the
// comparison.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces the file with exactly these bytes; the temporary stream flushes and closes at the end
// of the statement.
void spill(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// UTF-8 as the web engine stores a value: UTF-16 in little-endian order.
std::string utf16le(const std::u16string& text) {
  std::string out;
  for (const char16_t c : text) {
    out += static_cast<char>(c & 0xff);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

// A local-storage database as the web engine writes it, holding these items.
void write_storage(const fs::path& path, const std::vector<std::pair<std::string, std::u16string>>& items) {
  sqlite3* db = nullptr;
  // ASSERT inside a void helper only returns from the helper, so the caller's test goes on but is
  // marked failed.
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // The table shape the reader is tested against: unique text keys, with values stored as blobs of
  // UTF-16LE.
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB NOT NULL ON CONFLICT FAIL)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  for (const auto& [key, value] : items) {
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO ItemTable VALUES (?1, ?2)", -1, &st, nullptr), SQLITE_OK);
    const std::string blob = utf16le(value);
    // SQLITE_TRANSIENT makes SQLite copy the key and blob, since blob is destroyed at the end of
    // each loop pass.
    sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_blob(st, 2, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
}

// Widens each byte to one UTF-16 unit, which is right only for ASCII, the only text list_at
// produces.
std::u16string wide(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

// A one-scene list whose modified stamp decides which copy counts as newest; a different name lets
// two lists with the same stamp differ in text.
std::string list_at(int modified, const std::string& name = "A") {
  return R"([{"id":"a","name":")" + name + R"(","modified":)" + std::to_string(modified) + "}]";
}

class SceneStore : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep parallel runs apart, and remove_all clears anything left
    // by an earlier crashed run.
    root = fs::temp_directory_path() / ("scene-store-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "localstorage");
    paths = SceneStorePaths::under(root.string());
    // A fixed stamp makes the aside name predictable: storage_file + ".damaged-STAMP".
    calls.now_stamp = [] { return std::string("STAMP"); };
  }
  void TearDown() override { fs::remove_all(root); }
  // A disk with no room: the check sees none, and every write of the kept copy fails so.
  void fill_disk() {
    // Only free_bytes and save.pwrite are replaced here.
    calls.free_bytes = [](const std::string&) { return std::optional<std::uintmax_t>(4096); };
    calls.save.pwrite = [](int, const void*, std::size_t, off_t) -> ssize_t {
      // errno is set before returning -1 so that the failure is described as a full disk.
      errno = ENOSPC;
      return -1;
    };
  }
  // Assigning a default StoreCalls restores every call, including now_stamp, so the fixed stamp is
  // gone after this.
  void free_disk() { calls = StoreCalls{}; }

  fs::path root;
  SceneStorePaths paths;
  StoreCalls calls;
};

TEST_F(SceneStore, TheStorageFileIsReadWithoutTheWebEngine) {
  const fs::path db = root / "db";
  // Each case builds whatever lies at db; the read must then give this state and, only for a whole
  // list, its text converted to UTF-8.
  struct Case {
    const char* name;
    std::function<void()> make;
    State state;
    std::string text;
  };
  // "é" and a character outside the basic plane, as the engine's UTF-16 holds them.
  const std::u16string odd = u"[{\"name\":\"caf\u00e9 \U0001F600\",\"modified\":7}]";
  const std::vector<Case> cases = {
      {"no file", [] {}, State::Missing, ""},
      {"an empty file", [&] { spill(db, ""); }, State::NoList, ""},
      {"a list", [&] { write_storage(db, {{"quarnplotch:prefs", u"{}"}, {"quarnplotch:scenes", odd}}); }, State::Whole,
       "[{\"name\":\"caf\xc3\xa9 \xf0\x9f\x98\x80\",\"modified\":7}]"},
      {"no list", [&] { write_storage(db, {{"quarnplotch:prefs", u"{}"}}); }, State::NoList, ""},
      {"its first 4 KiB overwritten",
       [&] {
         // Overwriting the first 4096 bytes destroys the SQLite header, so the file no longer
         // opens as a database and must read as Damaged rather than Missing.
         write_storage(db, {{"quarnplotch:scenes", wide(list_at(1))}});
         std::string bytes = slurp(db);
         bytes.replace(0, 4096, std::string(4096, 'x'));
         spill(db, bytes);
       },
       State::Damaged, ""},
      {"cut short after its first page",
       [&] {
         write_storage(db, {{"quarnplotch:scenes", wide(list_at(1))}});
         // Keeps the first 4096 + 100 bytes: the header survives but the rest is cut off, which
         // must still read as Damaged rather than NoList.
         spill(db, slurp(db).substr(0, 4096 + 100));
       },
       State::Damaged, ""},
      {"a text file", [&] { spill(db, "[{\"id\":\"a\"}]"); }, State::Damaged, ""},
      {"a folder", [&] { fs::create_directory(db); }, State::Damaged, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the previous case's file or folder so it never leaks into the next case.
    fs::remove_all(db);
    c.make();
    const ListCopy copy = read_storage_scenes(db.string());
    EXPECT_EQ(copy.state, c.state);
    EXPECT_EQ(copy.text, c.text);
  }
}

TEST(SceneLists, TheNewestWholeCopyIsChosenTheShellsOwnOnATie) {
  // whole(n) parses a one-scene list stamped n, so the cases compare copies by their newest
  // modified stamp.
  const auto whole = [](int newest) { return list_from_text(list_at(newest)); };
  const ListCopy none = ListCopy::of(State::Missing);
  // Read without the journal beside it (a read-only folder, a full disk): perhaps behind.
  ListCopy partial = whole(9);
  // Marked partial: the list is whole, but it was read without its journal.
  partial.partial = true;
  // Unterminated JSON; the assert confirms it is Damaged before the cases rely on that.
  const ListCopy damaged = list_from_text("[{\"modified\":99");
  ASSERT_EQ(damaged.state, State::Damaged);
  struct Case {
    const char* name;
    ListCopy kept, storage, held;
    ListSource chosen;
  };
  // The arguments are in the order kept, storage, held. The newest whole copy wins, and the kept
  // copy wins a tie. Damaged copies are skipped, an empty list is still a copy that can be chosen,
  // and a partial read loses to any whole copy but beats having nothing.
  const std::vector<Case> cases = {
      {"nothing anywhere", none, none, none, ListSource::None},
      {"only the web view's", none, whole(5), none, ListSource::Storage},
      {"the shell's newer", whole(6), whole(5), none, ListSource::Kept},
      {"the web view's newer (its last edit)", whole(5), whole(6), none, ListSource::Storage},
      {"a tie", whole(5), whole(5), whole(5), ListSource::Kept},
      {"a held file newest", whole(5), none, whole(9), ListSource::Held},
      {"a damaged copy is never chosen", damaged, whole(1), damaged, ListSource::Storage},
      {"an empty list", list_from_text("[]"), none, none, ListSource::Kept},
      {"a file read without its journal never beats a whole copy", whole(5), partial, none, ListSource::Kept},
      {"a file read without its journal where there is nothing else", none, partial, none, ListSource::Storage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(choose_scene_list(c.kept, c.storage, c.held), c.chosen);
  }
}

TEST_F(SceneStore, ADamagedStorageFileIsKeptAsideAndTheLastGoodListGiven) {
  // Zeroing the first 4096 bytes damages the storage file; the -wal file beside it must be moved
  // aside along with it.
  write_storage(paths.storage_file, {{"quarnplotch:scenes", wide(list_at(1))}});
  std::string damaged = slurp(paths.storage_file);
  damaged.replace(0, 4096, std::string(4096, '\0'));
  spill(paths.storage_file, damaged);
  spill(paths.storage_file + "-wal", "wal");
  spill(paths.kept_copy, list_at(3));

  // The kept list (stamp 3) is answered. Both files are renamed with the .damaged-STAMP suffix,
  // and the notice names the aside path.
  const StoreFindings found = check_scene_store(paths, calls);
  EXPECT_EQ(found.scenes, list_at(3));
  const std::string aside = paths.storage_file + ".damaged-STAMP";
  EXPECT_NE(found.notice.find(aside), std::string::npos) << found.notice;
  EXPECT_EQ(slurp(aside), damaged);
  EXPECT_EQ(slurp(aside + "-wal"), "wal");
  EXPECT_FALSE(fs::exists(paths.storage_file));
  EXPECT_FALSE(fs::exists(paths.storage_file + "-wal"));
}

// Stored by an older version (no copy of the shell's), started on a full
// disk, then again once there is room.
TEST_F(SceneStore, OnAFullDiskTheStorageFileIsHeldUntilTheShellsCopyHasIt) {
  write_storage(paths.storage_file, {{"quarnplotch:scenes", wide(list_at(4))}});
  const std::string stored = slurp(paths.storage_file);
  fill_disk();
  // With no kept copy to fall back on and no room to write one, the storage file is moved to
  // held_file, and its list is still answered.
  const StoreFindings full = check_scene_store(paths, calls);
  EXPECT_EQ(full.scenes, list_at(4));
  EXPECT_NE(full.notice.find("disk is full"), std::string::npos) << full.notice;
  EXPECT_FALSE(fs::exists(paths.storage_file)) << "left where the web engine would delete it";
  EXPECT_EQ(slurp(paths.held_file), stored);
  EXPECT_FALSE(fs::exists(paths.kept_copy));

  // The web engine made a fresh, empty file meanwhile; still no room.
  write_storage(paths.storage_file, {});
  // The fresh storage file has no list, so held_file must stay as it is and keep supplying the
  // stamp-4 list.
  const StoreFindings still = check_scene_store(paths, calls);
  EXPECT_EQ(still.scenes, list_at(4));
  EXPECT_EQ(slurp(paths.held_file), stored) << "an empty file took the held one's place";

  free_disk();
  // With room again, the held list becomes the kept copy and held_file is removed, leaving no
  // notice.
  const StoreFindings room = check_scene_store(paths, calls);
  EXPECT_EQ(room.scenes, list_at(4));
  EXPECT_EQ(room.notice, "");
  EXPECT_EQ(slurp(paths.kept_copy), list_at(4));
  EXPECT_FALSE(fs::exists(paths.held_file));
}

TEST_F(SceneStore, TheShellsCopyFollowsTheNewestWholeList) {
  struct Case {
    const char* name;
    std::optional<std::string> kept;
    std::optional<std::string> storage;
    std::optional<std::string> scenes;
  };
  // Each case starts with neither file present. nullopt means no file; an empty storage text means
  // a database that has no list in it.
  const std::vector<Case> cases = {
      {"a first start", std::nullopt, std::nullopt, std::nullopt},
      {"stored by an older version", std::nullopt, list_at(2), list_at(2)},
      {"the web view's last edit", list_at(2), list_at(3, "B"), list_at(3, "B")},
      {"the web view's storage lost its write", list_at(5), list_at(3), list_at(5)},
      {"the web view's storage emptied", list_at(5), "", list_at(5)},
      {"the shell's copy damaged", "[{", list_at(3), list_at(3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(paths.kept_copy);
    fs::remove(paths.storage_file);
    if (c.kept) spill(paths.kept_copy, *c.kept);
    if (c.storage && c.storage->empty()) write_storage(paths.storage_file, {});
    if (c.storage && !c.storage->empty()) write_storage(paths.storage_file, {{"quarnplotch:scenes", wide(*c.storage)}});
    const StoreFindings found = check_scene_store(paths, calls);
    EXPECT_EQ(found.scenes, c.scenes);
    EXPECT_EQ(found.notice, "");
    // Whenever a list is chosen, the kept copy on disk ends up equal to it, even when the kept
    // copy itself was the damaged one.
    if (c.scenes) {
      EXPECT_EQ(slurp(paths.kept_copy), *c.scenes);
    }
  }
}

TEST_F(SceneStore, AKeptListThatCannotBeWrittenLeavesTheOldOneWhole) {
  spill(paths.kept_copy, list_at(1));
  fill_disk();
  // keep_scene_list writes only through the given save calls, so the failing pwrite makes it
  // return a false FileWrite that carries the problem.
  const FileWrite written = keep_scene_list(paths, list_at(2), calls.save);
  ASSERT_FALSE(written);
  EXPECT_EQ(describe(written.problem()), "the disk is full");
  // The failed write must leave the previous kept list unchanged, byte for byte.
  EXPECT_EQ(slurp(paths.kept_copy), list_at(1));
  free_disk();
  EXPECT_TRUE(keep_scene_list(paths, list_at(2), calls.save));
  EXPECT_EQ(slurp(paths.kept_copy), list_at(2));
}

}  // namespace
}  // namespace app_lib
