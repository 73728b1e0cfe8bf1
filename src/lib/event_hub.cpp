/*
 * Keeps page subscriptions by id and turns each emitted event into one EventDelivery per listener
 * of that name, all sharing one payload text. An event emitted with `keep` that matches no
 * listener is queued in kept_, at most kMaxKept deep with the oldest dropped first. listen
 * registers the new subscriber, then hands it every queued event of its name and removes those
 * from the queue.
 */
#include "event_hub.hpp"

#include <nlohmann/json.hpp>

namespace app_lib {
namespace {

// The head stops right after "payload": so that record() can append the shared payload and the
// closing brace; the event name is escaped by nlohmann's dump().
EventDelivery delivery(std::uint64_t handler, const std::string& event, std::uint64_t id, SharedText payload) {
  return {handler, "{\"event\":" + nlohmann::json(event).dump() + ",\"id\":" + std::to_string(id) + ",\"payload\":",
          std::move(payload)};
}

}  // namespace

std::pair<std::uint64_t, std::vector<EventDelivery>> EventHub::listen(const std::string& event,
                                                                       std::uint64_t handler) {
  // Ids start at 1 and only grow, so an unlisten that names an old id cannot remove a newer
  // subscription.
  const std::uint64_t id = next_id_++;
  listeners_[id] = {event, handler};
  std::vector<EventDelivery> due;
  for (auto it = kept_.begin(); it != kept_.end();) {
    if (it->first == event) {
      // Moving the payload out is harmless because the entry is erased on the next line.
      due.push_back(delivery(handler, event, id, std::move(it->second)));
      it = kept_.erase(it);
    } else {
      ++it;
    }
  }
  return {id, due};
}

void EventHub::unlisten(const std::string& event, std::uint64_t id) {
  const auto it = listeners_.find(id);
  // An id that is registered under a different event name is left in place.
  if (it != listeners_.end() && it->second.event == event) listeners_.erase(it);
}

std::vector<EventDelivery> EventHub::emit(const std::string& event, SharedText payload_json, bool keep) {
  std::vector<EventDelivery> out;
  for (const auto& [id, l] : listeners_) {
    if (l.event == event) out.push_back(delivery(l.handler, event, id, payload_json));
  }
  // An event is kept only when no listener heard it, so a heard event is never replayed to a later
  // subscriber.
  if (out.empty() && keep) {
    if (kept_.size() == kMaxKept) kept_.pop_front();
    kept_.emplace_back(event, std::move(payload_json));
  }
  return out;
}

void EventHub::drop_listeners() { listeners_.clear(); }

}  // namespace app_lib
