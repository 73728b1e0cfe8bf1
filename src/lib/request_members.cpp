#include "request_members.hpp"

namespace app_lib {

using nlohmann::json;

Members::Members(const json& object, std::string where) : object_(&object), where_(std::move(where)) {
  if (!object.is_object()) throw BadRequest(where_ + " must be an object");
}

const json* Members::find(const char* name) const {
  const auto it = object_->find(name);
  return it == object_->end() ? nullptr : &*it;
}

void Members::wrong(const char* name, const char* type) const {
  throw BadRequest(where_ + "." + name + " must be " + type);
}

std::optional<std::string> Members::text(const char* name) const {
  const json* v = find(name);
  if (!v) return std::nullopt;
  if (!v->is_string()) wrong(name, "a string");
  return v->get<std::string>();
}

bool Members::has_text(const char* name) const {
  const json* v = find(name);
  if (v && !v->is_string()) wrong(name, "a string");
  return v != nullptr;
}

std::optional<bool> Members::flag(const char* name) const {
  const json* v = find(name);
  if (!v) return std::nullopt;
  if (!v->is_boolean()) wrong(name, "a boolean");
  return v->get<bool>();
}

std::optional<std::uint64_t> Members::count(const char* name) const {
  const json* v = find(name);
  if (!v) return std::nullopt;
  if (!v->is_number_unsigned()) wrong(name, "a whole number");
  return v->get<std::uint64_t>();
}

std::optional<Members> Members::object(const char* name) const {
  const json* v = find(name);
  if (!v) return std::nullopt;
  if (!v->is_object()) wrong(name, "an object");
  return Members(*v, where_ + "." + name);
}

const json* Members::array(const char* name) const {
  const json* v = find(name);
  if (v && !v->is_array()) wrong(name, "an array");
  return v;
}

const json* Members::any(const char* name) const { return find(name); }

std::string text_element(const json& value, const std::string& where) {
  if (!value.is_string()) throw BadRequest(where + " must be a string");
  return value.get<std::string>();
}

}  // namespace app_lib
