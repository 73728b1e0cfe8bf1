/*
 * Finds the launch document among the program arguments by a case-insensitive suffix and reads a
 * document file whole under a size limit. It can also require the content to be valid UTF-8.
 * PendingOpen holds the launch path behind a mutex, so take_launch_file reads it at most once,
 * however many threads ask.
 */
#include "launch_file.hpp"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "utf8.hpp"

namespace app_lib {

std::optional<std::string> find_launch_file(const std::vector<std::string>& args) {
  static constexpr std::string_view kSuffix = ".quarnplotch";
  // Index 0 is the program's own path and is never taken as a document.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() < kSuffix.size()) continue;
    // No character outside ASCII lower-cases to one of the suffix's characters,
    // and none lower-cases to a sequence ending in ASCII, so full Unicode
    // lower-casing and ASCII lower-casing agree on the last 12 bytes.
    bool match = true;
    const std::size_t start = arg.size() - kSuffix.size();
    for (std::size_t k = 0; k < kSuffix.size() && match; ++k) {
      char c = arg[start + k];
      // Only ASCII letters are folded, so "Scene.QUARNPLOTCH" matches.
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      match = c == kSuffix[k];
    }
    if (match) return arg;
  }
  return std::nullopt;
}

std::string resolve_against(const std::string& path, const std::string& cwd) {
  const std::filesystem::path p(path);
  // With an empty cwd a relative path comes back unchanged.
  if (p.is_absolute() || cwd.empty()) return path;
  return (std::filesystem::path(cwd) / p).string();
}

FileRead read_document_file_bytes(const std::string& path, std::uintmax_t max_bytes) {
  const FileProblem too_large{FileFault::TooLarge, 0, max_bytes};
  std::error_code ec;
  // status follows symbolic links, so a link to a regular file is accepted and a link to a folder
  // is refused as NotAFile.
  const auto status = std::filesystem::status(path, ec);
  if (ec) return read_problem(ec.value());
  if (!std::filesystem::is_regular_file(status)) return FileProblem{FileFault::NotAFile};
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return read_problem(ec.value());
  // The size checked here may have grown by the time the file is read, so the read loop checks the
  // limit again.
  if (size > max_bytes) return too_large;

  std::ifstream in(path, std::ios::binary);
  if (!in) return read_problem(errno);
  std::string text;
  text.reserve(static_cast<std::size_t>(size));
  // Reads at most one buffer past the limit, in case the file grew meanwhile.
  char buffer[65536];
  while (in) {
    in.read(buffer, sizeof buffer);
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    // The loop checks after each append, so it holds at most one buffer (64 KiB) past max_bytes
    // before giving up.
    if (text.size() > max_bytes) return too_large;
  }
  // A short last read sets eof and fail, which is the normal end; only bad() is treated as a read
  // error.
  if (in.bad()) return read_problem(errno);
  return text;
}

FileRead read_document_file(const std::string& path, std::uintmax_t max_bytes) {
  auto text = read_document_file_bytes(path, max_bytes);
  // The UTF-8 check runs only on a successful read; a read failure is passed back as it is.
  if (text && !is_valid_utf8(*text)) return FileProblem{FileFault::NotText};
  return text;
}

std::optional<std::string> PendingOpen::take() {
  std::lock_guard<std::mutex> guard(lock_);
  std::optional<std::string> path = std::move(pending_path_);
  // A moved-from optional still holds a (moved-from) string, so reset() is what makes a second
  // take() answer nothing.
  pending_path_.reset();
  return path;
}

std::optional<FileRead> take_launch_file(PendingOpen& state) {
  const std::optional<std::string> path = state.take();
  if (!path) return std::nullopt;
  return read_document_file(*path);
}

}  // namespace app_lib
