#pragma once
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app_config.hpp"
#include "document_write.hpp"
#include "event_hub.hpp"
#include "launch_file.hpp"
#include "message_parts.hpp"
#include "permissions.hpp"
#include "platform.hpp"
#include "scene_keeping.hpp"

namespace app_lib {

inline constexpr std::string_view kOpenFileEvent = "open-plotch-file";
inline constexpr std::string_view kTakeLaunchFile = "take_launch_file";
inline constexpr std::string_view kTakeStoredScenes = "take_stored_scenes";
inline constexpr std::string_view kKeepScenes = "keep_scenes";

// One answer to the page: a JSON value, or an error message.
struct CommandAnswer {
  bool ok = true;
  std::string body;  // JSON text when ok, the error message otherwise
  bool whole = false;  // goes to the page in one piece however large (a part itself)

  static CommandAnswer value(std::string json) { return {true, std::move(json)}; }
  static CommandAnswer error(std::string message) { return {false, std::move(message)}; }
};
using Reply = std::function<void(CommandAnswer)>;

struct CommandRequest {
  std::string key;
  nlohmann::json args = nlohmann::json::object();
  RequestSource source;
  Reply reply;
};

// Messages up to this size are read on the main thread; larger ones (a
// document being saved) on a worker, so that the window never waits for them.
inline constexpr std::size_t kLargeMessageBytes = 64 * 1024;

// A fresh random token; only the injected bridge script learns it.
std::string make_launch_secret();

// Reads and writes only the paths that a native dialog of this run returned.
class DialogGrants {
 public:
  void grant_read(const std::string& path) { readable_.insert(path); }
  void grant_write(const std::string& path) {
    writable_.insert(path);
    readable_.insert(path);
  }
  bool may_read(const std::string& path) const { return readable_.contains(path); }
  bool may_write(const std::string& path) const { return writable_.contains(path); }

 private:
  std::set<std::string> readable_;
  std::set<std::string> writable_;
};

class Shell {
 public:
  Shell(const AppContext& context, Platform& platform, std::optional<std::string> launch_path,
        std::string secret);

  const std::string& secret() const { return secret_; }

  // Entry for every message of the bridge: {"secret", "cmd", "args"} as JSON text.
  // Answers every message exactly once and never throws: a malformed request
  // or a fault inside the shell becomes that request's error. Large messages
  // are parsed in the background, so their answers may overtake earlier ones.
  void handle_page_message(std::string message_json, const RequestSource& source, Reply reply);

  // The program's own command; false when `request.key` is not one of it.
  bool handle_front_end_command(CommandRequest& request);

  void on_second_launch(const std::vector<std::string>& args, const std::string& cwd);

  // Window "main" began showing a new page.
  void on_page_replaced();

  // Before the web engine opens its storage under `data_dir`: what the page
  // is told by "take_stored_scenes", and where "keep_scenes" writes.
  void check_scene_store(const std::string& data_dir);

 private:
  bool trusted(const std::string& secret, const RequestSource& source) const;
  Reply parting(Reply reply);
  void dispatch(nlohmann::json message, CommandRequest& request);
  void dispatch_guarded(nlohmann::json message, CommandRequest& request);
  void run_service(CommandRequest& request);
  void dialog_service(const std::string& op, CommandRequest& request);
  void file_service(const std::string& op, CommandRequest& request);
  void event_service(const std::string& op, CommandRequest& request);
  void deliver(std::vector<EventDelivery> deliveries);
  void take_stored_scenes(CommandRequest& request);
  void keep_scenes(CommandRequest& request);
  void write_next_kept_list();

  const AppContext& context_;
  Platform& platform_;
  std::shared_ptr<PendingOpen> pending_;
  std::string secret_;
  EventHub events_;
  DialogGrants grants_;
  Inbox inbox_;
  Outbox outbox_;
  std::optional<SceneStorePaths> store_paths_;
  std::optional<StoreFindings> store_findings_;  // until the first page takes them
  // One write of the kept list at a time, so an older list never lands after a newer one;
  // a list that comes meanwhile waits, replacing any that waited before it.
  bool keep_writing_ = false;
  std::shared_ptr<std::string> keep_next_;
  std::vector<Reply> keep_next_replies_;
};

}  // namespace app_lib
