#include "scene_keeping.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>
#include <vector>

#include "launch_file.hpp"

namespace app_lib {
namespace {

using nlohmann::json;

constexpr std::string_view kScenesKey = "quarnplotch:scenes";
constexpr std::string_view kDatabaseHeader{"SQLite format 3\0", 16};
// The files the database engine keeps beside a database while it is open or after a crash.
constexpr const char* kJournalSuffixes[] = {"-wal", "-shm", "-journal"};

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool writable(const std::string& path) { return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0; }

// Moves a database and the journal files beside it; false when the database itself stays.
bool move_database(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return false;
  for (const char* suffix : kJournalSuffixes) {
    const std::string journal = from + suffix;
    if (exists(journal)) ::rename(journal.c_str(), (to + suffix).c_str());
  }
  return true;
}

void remove_database(const std::string& path) {
  ::unlink(path.c_str());
  for (const char* suffix : kJournalSuffixes) ::unlink((path + suffix).c_str());
}

std::string clock_stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  localtime_r(&now, &local);
  char out[32];
  std::strftime(out, sizeof out, "%Y%m%d-%H%M%S", &local);
  return out;
}

// UTF-16 in the host's order (how the web engine stores its values) as UTF-8;
// an unpaired surrogate becomes U+FFFD.
std::string utf8_from_utf16(const unsigned char* bytes, std::size_t size) {
  std::string out;
  out.reserve(size / 2);
  const std::size_t units = size / 2;
  const auto unit = [&](std::size_t i) { return static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)); };
  for (std::size_t i = 0; i < units; ++i) {
    char32_t c = unit(i);
    if (c >= 0xd800 && c <= 0xdbff && i + 1 < units && unit(i + 1) >= 0xdc00 && unit(i + 1) <= 0xdfff) {
      c = 0x10000 + ((c - 0xd800) << 10) + (unit(i + 1) - 0xdc00);
      ++i;
    } else if (c >= 0xd800 && c <= 0xdfff) {
      c = 0xfffd;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xc0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xe0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
      out += static_cast<char>(0xf0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (c & 0x3f));
    }
  }
  return out;
}

// A path as a database address, so that no character of it is taken for part of the address.
std::string database_uri(const std::string& path, const char* query) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "file:";
  for (const unsigned char c : path) {
    const bool plain = std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out + "?" + query;
}

class Database {
 public:
  explicit Database(const std::string& uri) {
    if (sqlite3_open_v2(uri.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
      code_ = db_ ? sqlite3_extended_errcode(db_) : SQLITE_CANTOPEN;
    }
  }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database() { sqlite3_close(db_); }

  // The scenes' value, nothing when the database holds none; sets `code()` on a failure.
  std::optional<std::string> scenes() {
    if (code_ != SQLITE_OK) return std::nullopt;
    if (!whole()) return std::nullopt;
    sqlite3_stmt* statement = nullptr;
    code_ = sqlite3_prepare_v2(db_, "SELECT value FROM ItemTable WHERE key = ?1", -1, &statement, nullptr);
    if (code_ != SQLITE_OK) {
      // A database without the engine's table holds no list (the engine makes the table).
      if (code_ == SQLITE_ERROR) code_ = SQLITE_DONE;
      return std::nullopt;
    }
    sqlite3_bind_text(statement, 1, kScenesKey.data(), static_cast<int>(kScenesKey.size()), SQLITE_STATIC);
    std::optional<std::string> out;
    code_ = sqlite3_step(statement);
    if (code_ == SQLITE_ROW) {
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, 0));
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, 0));
      out = sqlite3_column_type(statement, 0) == SQLITE_TEXT
                ? std::string(reinterpret_cast<const char*>(bytes), size)
                : utf8_from_utf16(bytes, size);
      code_ = SQLITE_OK;
    }
    sqlite3_finalize(statement);
    return out;
  }
  int code() const { return code_ & 0xff; }

 private:
  // What the web engine asks before it trusts a database.
  bool whole() {
    sqlite3_stmt* statement = nullptr;
    code_ = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &statement, nullptr);
    if (code_ != SQLITE_OK) return false;
    code_ = sqlite3_step(statement);
    const bool ok = code_ == SQLITE_ROW &&
                    std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) == "ok";
    if (code_ == SQLITE_ROW) code_ = ok ? SQLITE_OK : SQLITE_CORRUPT;
    sqlite3_finalize(statement);
    return ok;
  }

  sqlite3* db_ = nullptr;
  int code_ = SQLITE_OK;
};

}  // namespace

SceneStorePaths SceneStorePaths::under(const std::string& data_dir) {
  SceneStorePaths p;
  p.data_dir = data_dir;
  p.storage_dir = data_dir + "/localstorage";
  // The web engine names the file after the editor's origin, plotch://localhost.
  p.storage_file = p.storage_dir + "/plotch_localhost_0.localstorage";
  p.kept_copy = data_dir + "/kept-scenes.json";
  p.held_file = p.storage_file + ".held";
  return p;
}

ListCopy list_from_text(std::string text) {
  ListCopy copy;
  const json value = json::parse(text, nullptr, false);
  if (!value.is_array()) {
    copy.state = ListCopy::State::Damaged;
    return copy;
  }
  copy.state = ListCopy::State::Whole;
  for (const json& record : value) {
    if (!record.is_object()) continue;
    const auto modified = record.find("modified");
    if (modified != record.end() && modified->is_number() && modified->get<double>() > copy.newest) {
      copy.newest = modified->get<double>();
    }
  }
  copy.text = std::move(text);
  return copy;
}

ListCopy read_storage_scenes(const std::string& database) {
  ListCopy copy;
  const int fd = ::open(database.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) copy = ListCopy::of(ListCopy::State::Unreadable, errno);
    return copy;
  }
  char head[16] = {};
  const ssize_t got = ::pread(fd, head, sizeof head, 0);
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  if (!regular) return ListCopy::of(ListCopy::State::Damaged);
  // An empty file is a database not yet written.
  if (got == 0) return ListCopy::of(ListCopy::State::NoList);
  if (got != static_cast<ssize_t>(sizeof head) || std::string_view(head, sizeof head) != kDatabaseHeader) {
    return ListCopy::of(ListCopy::State::Damaged);
  }
  std::optional<std::string> text;
  int code = SQLITE_OK;
  {
    Database db(database_uri(database, "mode=ro"));
    text = db.scenes();
    code = db.code();
  }
  // A journal it cannot use beside the file (a read-only folder): read the file as it stands.
  if (!text && code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_NOTADB && code != SQLITE_CORRUPT) {
    Database db(database_uri(database, "immutable=1"));
    text = db.scenes();
    code = db.code();
    // Without its journal the file may be behind what the engine last wrote.
    if (text) {
      ListCopy behind = list_from_text(std::move(*text));
      behind.partial = true;
      return behind;
    }
  }
  if (text) return list_from_text(std::move(*text));
  if (code == SQLITE_OK || code == SQLITE_DONE) return ListCopy::of(ListCopy::State::NoList);
  if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) return ListCopy::of(ListCopy::State::Damaged);
  return ListCopy::of(ListCopy::State::Unreadable, EIO);
}

ListSource choose_scene_list(const ListCopy& kept, const ListCopy& storage, const ListCopy& held) {
  ListSource best = ListSource::None;
  double newest = 0;
  // In order of trust: a later one wins only with a strictly newer record.
  const std::pair<ListSource, const ListCopy*> copies[] = {
      {ListSource::Kept, &kept}, {ListSource::Storage, &storage}, {ListSource::Held, &held}};
  for (const auto& [source, copy] : copies) {
    if (copy->state != ListCopy::State::Whole) continue;
    // A list read without its journal stands in only where no other is whole.
    if (copy->partial && best != ListSource::None) continue;
    if (best == ListSource::None || copy->newest > newest) {
      best = source;
      newest = copy->newest;
    }
  }
  return best;
}

StoreFindings check_scene_store(const SceneStorePaths& paths, const StoreCalls& calls) {
  using State = ListCopy::State;
  StoreFindings out;
  ListCopy kept;
  if (exists(paths.kept_copy)) {
    FileRead read = read_document_file(paths.kept_copy);
    kept = read ? list_from_text(std::move(*read)) : ListCopy::of(State::Unreadable, read.problem().error);
  }
  ListCopy storage = read_storage_scenes(paths.storage_file);
  ListCopy held = read_storage_scenes(paths.held_file);

  const std::string room_folder = exists(paths.storage_dir) ? paths.storage_dir : paths.data_dir;
  const auto free = calls.free_bytes(room_folder);
  const bool full = free && *free < kRoomToOpenStorage;
  const bool present = storage.state == State::Whole || storage.state == State::NoList;
  const bool storage_writable = writable(paths.storage_dir) && (storage.state == State::Missing || writable(paths.storage_file));

  if (storage.state == State::Damaged) {
    const std::string aside = paths.storage_file + ".damaged-" + (calls.now_stamp ? calls.now_stamp() : clock_stamp());
    out.notice = move_database(paths.storage_file, aside)
                     ? "The stored scenes were damaged; the damaged file is kept at " + aside
                     : "The stored scenes cannot be read or written at " + paths.storage_file;
  } else if (storage.state == State::Unreadable || (present && !storage_writable)) {
    out.notice = "The stored scenes cannot be read or written at " + paths.storage_file;
  } else if (full) {
    out.notice = "The disk is full: scenes cannot be saved at " + paths.data_dir + " until there is room";
    // The engine would delete a file it cannot open. An older held file gives way to a newer one only.
    const bool newer = held.state != State::Whole || (storage.state == State::Whole && storage.newest > held.newest);
    if (present && newer && move_database(paths.storage_file, paths.held_file)) {
      held = storage;
      storage = ListCopy::of(State::Missing);
    }
  }

  const ListSource source = choose_scene_list(kept, storage, held);
  const ListCopy* chosen = source == ListSource::Kept      ? &kept
                           : source == ListSource::Storage ? &storage
                           : source == ListSource::Held    ? &held
                                                           : nullptr;
  bool kept_newest = source == ListSource::Kept;
  if (chosen && !kept_newest) kept_newest = static_cast<bool>(keep_scene_list(paths, chosen->text, calls.save));
  // A held file goes only once the shell's copy holds a list as new as it.
  if (kept_newest && exists(paths.held_file) && held.state != State::Unreadable) remove_database(paths.held_file);
  if (chosen) out.scenes = chosen->text;
  return out;
}

FileWrite keep_scene_list(const SceneStorePaths& paths, const std::string& text, const SaveCalls& calls) {
  return write_file_replacing(paths.kept_copy, text, kMaxDocumentBytes, calls);
}

}  // namespace app_lib
