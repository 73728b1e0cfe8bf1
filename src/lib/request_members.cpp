/*
 * Gives typed reads over one JSON object of a request. Each reader goes through typed<T>, which
 * finds the member and checks it against the Expected<T> trait. A member of the wrong kind throws
 * BadRequest through wrong, with where_ and the member name in the message, such as "args.options
 * must be an object". read<T> then converts the value, and a nested object becomes a new Members
 * whose where_ extends the path. The object is held by pointer, so it must outlive every Members
 * made over it.
 */
#include "request_members.hpp"

#include <type_traits>

namespace app_lib {

using nlohmann::json;

// Checking the kind once here lets find call object_->find without checking it again.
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

namespace {

// What a member must be to be read as T, and how a message names it.
template <typename T>
struct Expected;
template <>
struct Expected<std::string> {
  static constexpr const char* type = "a string";
  static bool is(const json& v) { return v.is_string(); }
};
template <>
struct Expected<bool> {
  static constexpr const char* type = "a boolean";
  static bool is(const json& v) { return v.is_boolean(); }
};
template <>
struct Expected<std::uint64_t> {
  static constexpr const char* type = "a whole number";
  // The parser stores a non-negative integer as unsigned, so -1 or 2.5 fails here and is reported
  // as not a whole number.
  static bool is(const json& v) { return v.is_number_unsigned(); }
};
template <>
struct Expected<Members> {
  static constexpr const char* type = "an object";
  static bool is(const json& v) { return v.is_object(); }
};
template <>
struct Expected<json::array_t> {
  static constexpr const char* type = "an array";
  static bool is(const json& v) { return v.is_array(); }
};

}  // namespace

template <typename T>
const json* Members::typed(const char* name) const {
  const json* v = find(name);
  // An absent member passes through as null and only a present one of the wrong kind throws, so
  // callers can fill in a default with value_or.
  if (v && !Expected<T>::is(*v)) wrong(name, Expected<T>::type);
  return v;
}

template <typename T>
std::optional<T> Members::read(const char* name) const {
  const json* v = typed<T>(name);
  if (!v) return std::nullopt;
  if constexpr (std::is_same_v<T, Members>) {
    return Members(*v, where_ + "." + name);
  } else {
    return v->get<T>();
  }
}

std::optional<std::string> Members::text(const char* name) const { return read<std::string>(name); }
bool Members::has_text(const char* name) const { return typed<std::string>(name) != nullptr; }
std::optional<bool> Members::flag(const char* name) const { return read<bool>(name); }
std::optional<std::uint64_t> Members::count(const char* name) const { return read<std::uint64_t>(name); }
std::optional<Members> Members::object(const char* name) const { return read<Members>(name); }
const json* Members::array(const char* name) const { return typed<json::array_t>(name); }

const json* Members::any(const char* name) const { return find(name); }

std::string text_element(const json& value, const std::string& where) {
  if (!value.is_string()) throw BadRequest(where + " must be a string");
  return value.get<std::string>();
}

}  // namespace app_lib
