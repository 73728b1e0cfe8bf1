#include "event_hub.hpp"

#include <nlohmann/json.hpp>

namespace app_lib {
namespace {

std::string record(const std::string& event, std::uint64_t id, const std::string& payload_json) {
  nlohmann::json r;
  r["event"] = event;
  r["id"] = id;
  r["payload"] = nlohmann::json::parse(payload_json, nullptr, false);
  return r.dump();
}

}  // namespace

std::pair<std::uint64_t, std::vector<EventDelivery>> EventHub::listen(const std::string& event,
                                                                       std::uint64_t handler) {
  const std::uint64_t id = next_id_++;
  listeners_[id] = {event, handler};
  std::vector<EventDelivery> due;
  for (auto it = kept_.begin(); it != kept_.end();) {
    if (it->first == event) {
      due.push_back({handler, record(event, id, it->second)});
      it = kept_.erase(it);
    } else {
      ++it;
    }
  }
  return {id, due};
}

void EventHub::unlisten(const std::string& event, std::uint64_t id) {
  const auto it = listeners_.find(id);
  if (it != listeners_.end() && it->second.event == event) listeners_.erase(it);
}

std::vector<EventDelivery> EventHub::emit(const std::string& event, const std::string& payload_json, bool keep) {
  std::vector<EventDelivery> out;
  for (const auto& [id, l] : listeners_) {
    if (l.event == event) out.push_back({l.handler, record(event, id, payload_json)});
  }
  if (out.empty() && keep) {
    if (kept_.size() == kMaxKept) kept_.pop_front();
    kept_.emplace_back(event, payload_json);
  }
  return out;
}

void EventHub::drop_listeners() { listeners_.clear(); }

}  // namespace app_lib
