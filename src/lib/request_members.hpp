#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

namespace app_lib {

// A request that cannot be carried out as sent; its message is the answer.
class BadRequest : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Typed reads of one object of a request. An absent member reads as nothing;
// a member of the wrong type throws BadRequest naming it ("options.directory
// must be a boolean").
class Members {
 public:
  // `where` names the object in messages; a value that is no object throws.
  Members(const nlohmann::json& object, std::string where);

  std::optional<std::string> text(const char* name) const;
  // Whether a text member is there, without copying it (a document may be large).
  bool has_text(const char* name) const;
  std::optional<bool> flag(const char* name) const;
  std::optional<std::uint64_t> count(const char* name) const;  // a whole number >= 0
  std::optional<Members> object(const char* name) const;
  const nlohmann::json* array(const char* name) const;
  const nlohmann::json* any(const char* name) const;
  const std::string& where() const { return where_; }

 private:
  const nlohmann::json* find(const char* name) const;
  // The member, or null when absent; a member that is no T throws BadRequest.
  template <typename T>
  const nlohmann::json* typed(const char* name) const;
  // The member read as T (Members for an object), or nothing when absent.
  template <typename T>
  std::optional<T> read(const char* name) const;
  [[noreturn]] void wrong(const char* name, const char* type) const;

  const nlohmann::json* object_;
  std::string where_;
};

// One element of an array member, read as text.
std::string text_element(const nlohmann::json& value, const std::string& where);

}  // namespace app_lib
