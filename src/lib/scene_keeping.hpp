#pragma once
// The shell's own copy of the editor's scene list, kept beside the web view's
// local storage. The web engine deletes a storage file it cannot open (a full
// disk, a damaged file) and its writes to disk fail without a word; this copy
// is written the way documents are (temporary file, sync, rename), so a save
// the editor calls done is on the disk, and at start-up the newest whole list
// of every copy there is goes back to the editor.
#include <sys/statvfs.h>

#include <functional>
#include <optional>
#include <string>

#include "document_file.hpp"
#include "document_write.hpp"

namespace app_lib {

// Where the copies live; every path is fixed by the shell from its data folder.
struct SceneStorePaths {
  std::string data_dir;      // the web view's data folder
  std::string storage_dir;   // its local-storage folder
  std::string storage_file;  // the editor's local-storage database
  std::string kept_copy;     // the shell's own copy of the scene list
  std::string held_file;     // the storage file moved out of the web engine's way while the disk is full

  static SceneStorePaths under(const std::string& data_dir);
};

// One copy of the scene list as read from the disk.
struct ListCopy {
  enum class State { Missing, Unreadable, Damaged, NoList, Whole };
  State state = State::Missing;
  std::string text;  // the list's JSON text when whole
  double newest = 0;  // the latest `modified` of its records
  int error = 0;  // behind Unreadable
  bool partial = false;  // read without the journal beside it, so perhaps behind

  static ListCopy of(State state, int error = 0) {
    ListCopy copy;
    copy.state = state;
    copy.error = error;
    return copy;
  }
};

// The list a JSON text holds: whole when it is an array.
ListCopy list_from_text(std::string text);

// The scene list inside a local-storage database, read without writing to it
// or beside it. Missing when there is no file, Damaged when it is no database
// the engine could open, NoList when it holds no scene list.
ListCopy read_storage_scenes(const std::string& database);

// Which copy the editor is to start from: the one with the newest record;
// on a tie the shell's own (it holds only what was written in full), then the
// web view's. Nothing when none is whole.
enum class ListSource { None, Kept, Storage, Held };
ListSource choose_scene_list(const ListCopy& kept, const ListCopy& storage, const ListCopy& held);

// The calls through which the check looks at the disk; tests replace them.
struct StoreCalls {
  std::function<std::optional<std::uintmax_t>(const std::string& folder)> free_bytes = [](const std::string& folder)
      -> std::optional<std::uintmax_t> {
    struct statvfs s {};
    if (::statvfs(folder.c_str(), &s) != 0) return std::nullopt;
    return static_cast<std::uintmax_t>(s.f_bavail) * s.f_frsize;
  };
  SaveCalls save;
  std::function<std::string()> now_stamp;  // "20250102-030405"; the clock's when empty
};

// Below this much free room the web engine cannot open its storage (its
// journal and shared-memory files) and would delete the file.
inline constexpr std::uintmax_t kRoomToOpenStorage = 1024 * 1024;

struct StoreFindings {
  std::optional<std::string> scenes;  // the list the editor is to start from
  std::string notice;  // what the user is to be told, or nothing
};

// Run before the web engine opens its storage: keeps a storage file it could
// not open safely out of its way (a damaged one aside for good, one on a full
// disk held until there is room), gathers every whole copy, makes the shell's
// own copy hold the newest and lets go of a held file only once it does.
StoreFindings check_scene_store(const SceneStorePaths& paths, const StoreCalls& calls = {});

// Writes the editor's scene list over the shell's copy; a failure says why.
FileWrite keep_scene_list(const SceneStorePaths& paths, const std::string& text, const SaveCalls& calls = {});

}  // namespace app_lib
