#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace app_lib {

// A text shared rather than copied: a document's JSON goes to every listener as one.
using SharedText = std::shared_ptr<const std::string>;

// One event for one handler: the record {"event", "id", "payload"} as JSON,
// kept as its head and the shared payload so that a large document is never
// copied into each listener's record.
struct EventDelivery {
  std::uint64_t handler;
  std::string head;  // the record up to its payload
  SharedText payload;

  std::size_t size() const { return head.size() + payload->size() + 1; }
  std::string record() const { return head + *payload + "}"; }
};

// Page subscriptions to app-wide events. Events marked `keep` that nobody
// hears wait for the first subscriber instead of being lost.
class EventHub {
 public:
  static constexpr std::size_t kMaxKept = 16;

  // Returns the subscription id and the kept events now due to it.
  std::pair<std::uint64_t, std::vector<EventDelivery>> listen(const std::string& event, std::uint64_t handler);
  void unlisten(const std::string& event, std::uint64_t id);
  // `payload_json` must be one well-formed JSON value.
  std::vector<EventDelivery> emit(const std::string& event, SharedText payload_json, bool keep);
  std::vector<EventDelivery> emit(const std::string& event, std::string payload_json, bool keep) {
    return emit(event, std::make_shared<const std::string>(std::move(payload_json)), keep);
  }
  // The page was replaced: its handlers are gone, kept events stay.
  void drop_listeners();

 private:
  struct Listener {
    std::string event;
    std::uint64_t handler;
  };
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, Listener> listeners_;
  std::deque<std::pair<std::string, SharedText>> kept_;  // event, payload
};

}  // namespace app_lib
