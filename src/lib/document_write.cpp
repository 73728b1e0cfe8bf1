#include "document_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <random>
#include <vector>

namespace app_lib {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAccessAcl = "system.posix_acl_access";

// Closes the descriptor when the scope ends.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now; false when the close reported a late write error.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

// 0 when all was written, else the error number.
int write_all(const SaveCalls& calls, int fd, const char* data, std::size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t n = calls.pwrite(fd, data, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    data += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
  return 0;
}

std::optional<std::string> read_all(int fd) {
  std::string out;
  char buffer[65536];
  for (off_t offset = 0;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return out;
    out.append(buffer, static_cast<std::size_t>(n));
    offset += n;
  }
}

// The file a chain of symbolic links ends at; the path itself when it is no link.
FileResult<fs::path> final_target(const fs::path& path) {
  fs::path current = path;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(current, ec))) return current;
    const fs::path next = fs::read_symlink(current, ec);
    if (ec) return FileProblem{FileFault::Failed, ec.value()};
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  return FileProblem{FileFault::LinkLoop};
}

std::string folder_of(const fs::path& target) {
  const fs::path parent = target.parent_path();
  return parent.empty() ? "." : parent.string();
}

std::string temp_suffix() {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  std::string out;
  for (int i = 0; i < 8; ++i) out += kChars[device() % (sizeof kChars - 1)];
  return out;
}

// The names of a file's extended attributes; nothing when it cannot say.
std::optional<std::vector<std::string>> attribute_names(const fs::path& file) {
  for (;;) {
    const ssize_t size = ::listxattr(file.c_str(), nullptr, 0);
    if (size < 0) return errno == ENOTSUP ? std::optional(std::vector<std::string>{}) : std::nullopt;
    std::string list(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::listxattr(file.c_str(), list.data(), list.size());
    if (got < 0 && errno == ERANGE) continue;  // grew meanwhile
    if (got < 0) return std::nullopt;
    std::vector<std::string> names;
    for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
      const std::size_t end = list.find('\0', at);
      names.push_back(list.substr(at, end - at));
      at = end + 1;
    }
    return names;
  }
}

// Gives the new file every extended attribute of the old one (its access-control
// list among them), and no access-control list the folder's default added when
// the old file had none. False when one cannot be given.
bool copy_attributes(const fs::path& from, int to) {
  const auto names = attribute_names(from);
  if (!names) return false;
  bool had_acl = false;
  for (const std::string& name : *names) {
    had_acl = had_acl || name == kAccessAcl;
    std::string value;
    for (;;) {
      const ssize_t size = ::getxattr(from.c_str(), name.c_str(), nullptr, 0);
      if (size < 0) return false;
      value.assign(static_cast<std::size_t>(size), '\0');
      const ssize_t got = ::getxattr(from.c_str(), name.c_str(), value.data(), value.size());
      if (got < 0 && errno == ERANGE) continue;
      if (got < 0) return false;
      value.resize(static_cast<std::size_t>(got));
      break;
    }
    if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) return false;
  }
  if (!had_acl && ::fremovexattr(to, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP) return false;
  return true;
}

// Flushes the folder's own entries: the name that now points at the new file.
void sync_folder(const std::string& folder, const SaveCalls& calls) {
  Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A file system that cannot sync a folder keeps its entries its own way.
  if (fd.get() >= 0) calls.fsync(fd.get());
}

// Rewrites the file's content where it stands. The old bytes are read first
// and put back if the new ones cannot all be written.
FileWrite write_in_place(const fs::path& target, const std::string& bytes, const SaveCalls& calls) {
  const std::string folder = folder_of(target);
  Fd fd(::open(target.c_str(), O_RDWR | O_CLOEXEC));
  if (fd.get() < 0) return write_problem(errno, folder);
  const auto old = read_all(fd.get());
  if (!old) return read_problem(errno);
  int error = write_all(calls, fd.get(), bytes.data(), bytes.size(), 0);
  if (error == 0 && ::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0) error = errno;
  if (error == 0 && calls.fsync(fd.get()) != 0) error = errno;
  if (error == 0) {
    if (fd.close()) return Written{};
    error = errno;
  } else if (write_all(calls, fd.get(), old->data(), old->size(), 0) == 0) {
    if (::ftruncate(fd.get(), static_cast<off_t>(old->size())) == 0) calls.fsync(fd.get());
  }
  return write_problem(error, folder);
}

enum class TempOutcome { Written, FolderRefused, Failed, KeepInPlace };

struct TempResult {
  TempOutcome outcome;
  int error = 0;
};

// Writes the bytes to a new file beside `target` with the old file's owner,
// mode and attributes, then renames it over `target`.
TempResult write_through_temp(const fs::path& target, const std::string& bytes, const struct stat* old,
                              const SaveCalls& calls) {
  const std::string folder = folder_of(target);
  fs::path temp;
  int raw = -1;
  for (int attempt = 0; attempt < 16 && raw < 0; ++attempt) {
    temp = target.parent_path() / (".~" + target.filename().string() + "." + temp_suffix());
    raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (raw < 0 && errno != EEXIST) break;
  }
  if (raw < 0) {
    const int error = errno;
    const bool refused = error == EACCES || error == EPERM || error == EROFS;
    return {refused ? TempOutcome::FolderRefused : TempOutcome::Failed, error};
  }
  Fd fd(raw);
  std::error_code ec;
  const auto discard = [&](TempOutcome outcome, int error) {
    fd.close();
    fs::remove(temp, ec);
    return TempResult{outcome, error};
  };
  if (old) {
    if ((old->st_uid != ::geteuid() || old->st_gid != ::getegid()) &&
        ::fchown(fd.get(), old->st_uid, old->st_gid) != 0) {
      return discard(TempOutcome::KeepInPlace, 0);  // the replacement would change hands
    }
    if (::fchmod(fd.get(), old->st_mode & 07777) != 0) return discard(TempOutcome::KeepInPlace, 0);
    if (!copy_attributes(target, fd.get())) return discard(TempOutcome::KeepInPlace, 0);
  }
  if (const int error = write_all(calls, fd.get(), bytes.data(), bytes.size(), 0)) {
    return discard(TempOutcome::Failed, error);
  }
  if (calls.fsync(fd.get()) != 0) return discard(TempOutcome::Failed, errno);
  if (!fd.close()) return discard(TempOutcome::Failed, errno);
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int error = errno;
    fs::remove(temp, ec);
    return {TempOutcome::Failed, error};
  }
  sync_folder(folder, calls);
  return {TempOutcome::Written};
}

}  // namespace

FileWrite write_file_replacing(const std::string& path, const std::string& bytes, std::uintmax_t max_bytes,
                               const SaveCalls& calls) {
  if (bytes.size() > max_bytes) return FileProblem{FileFault::TooLarge, 0, max_bytes};
  const auto target = final_target(fs::path(path));
  if (!target) return target.problem();
  const std::string folder = folder_of(*target);
  struct stat old {};
  const bool exists = ::stat(target->c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) return FileProblem{FileFault::NotAFile};
  if (!exists && errno != ENOENT) return write_problem(errno, folder);

  if (exists && old.st_nlink > 1) return write_in_place(*target, bytes, calls);
  const TempResult temp = write_through_temp(*target, bytes, exists ? &old : nullptr, calls);
  switch (temp.outcome) {
    case TempOutcome::Written:
      return Written{};
    case TempOutcome::FolderRefused:
      return exists ? write_in_place(*target, bytes, calls) : write_problem(temp.error, folder);
    case TempOutcome::KeepInPlace:
      return write_in_place(*target, bytes, calls);
    case TempOutcome::Failed:
    default:
      return write_problem(temp.error, folder);
  }
}

}  // namespace app_lib
