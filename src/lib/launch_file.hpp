#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "document_file.hpp"

namespace app_lib {

// First argument after the program's path whose lower-cased text ends with
// ".quarnplotch", returned as typed.
std::optional<std::string> find_launch_file(const std::vector<std::string>& args);

// A relative path joined to `cwd` (when `cwd` is given); absolute paths stay.
std::string resolve_against(const std::string& path, const std::string& cwd);

// The whole file's bytes, only for a regular file of at most `max_bytes`.
FileRead read_document_file_bytes(const std::string& path, std::uintmax_t max_bytes = kMaxDocumentBytes);

// The whole file as UTF-8 text, only for a regular file of at most `max_bytes`
// whose bytes are valid UTF-8.
FileRead read_document_file(const std::string& path, std::uintmax_t max_bytes = kMaxDocumentBytes);

class PendingOpen {
 public:
  explicit PendingOpen(std::optional<std::string> path) : pending_path_(std::move(path)) {}

  // Takes the path out; a second call answers nothing.
  std::optional<std::string> take();

 private:
  std::mutex lock_;
  std::optional<std::string> pending_path_;
};

// The text of the launch document, or nothing when none is pending; the path
// is consumed whether the read succeeds or not.
std::optional<FileRead> take_launch_file(PendingOpen& state);

}  // namespace app_lib
