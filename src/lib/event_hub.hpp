#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace app_lib {

struct EventDelivery {
  std::uint64_t handler;
  std::string record_json;  // {"event", "id", "payload"}
};

// Page subscriptions to app-wide events. Events marked `keep` that nobody
// hears wait for the first subscriber instead of being lost.
class EventHub {
 public:
  static constexpr std::size_t kMaxKept = 16;

  // Returns the subscription id and the kept events now due to it.
  std::pair<std::uint64_t, std::vector<EventDelivery>> listen(const std::string& event, std::uint64_t handler);
  void unlisten(const std::string& event, std::uint64_t id);
  std::vector<EventDelivery> emit(const std::string& event, const std::string& payload_json, bool keep);
  // The page was replaced: its handlers are gone, kept events stay.
  void drop_listeners();

 private:
  struct Listener {
    std::string event;
    std::uint64_t handler;
  };
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, Listener> listeners_;
  std::deque<std::pair<std::string, std::string>> kept_;  // event, payload
};

}  // namespace app_lib
