#include "document_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <random>

namespace app_lib {
namespace {

namespace fs = std::filesystem;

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

bool write_all(int fd, const char* data, std::size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, data, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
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
std::optional<fs::path> final_target(const fs::path& path) {
  fs::path current = path;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(current, ec))) return current;
    const fs::path next = fs::read_symlink(current, ec);
    if (ec) return std::nullopt;
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  return std::nullopt;  // a loop
}

std::string temp_suffix() {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  std::string out;
  for (int i = 0; i < 8; ++i) out += kChars[device() % (sizeof kChars - 1)];
  return out;
}

// Rewrites the file's content where it stands. The old bytes are read first
// and put back if the new ones cannot all be written.
bool write_in_place(const fs::path& target, const std::string& bytes) {
  Fd fd(::open(target.c_str(), O_RDWR | O_CLOEXEC));
  if (fd.get() < 0) return false;
  const auto old = read_all(fd.get());
  if (!old) return false;
  if (write_all(fd.get(), bytes.data(), bytes.size(), 0) && ::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) == 0 &&
      ::fsync(fd.get()) == 0) {
    return fd.close();
  }
  if (write_all(fd.get(), old->data(), old->size(), 0)) {
    if (::ftruncate(fd.get(), static_cast<off_t>(old->size())) == 0) ::fsync(fd.get());
  }
  return false;
}

enum class TempOutcome { Written, FolderRefused, Failed, KeepInPlace };

// Writes the bytes to a new file beside `target` with the old file's mode and
// owner, then renames it over `target`.
TempOutcome write_through_temp(const fs::path& target, const std::string& bytes, const struct stat* old) {
  fs::path temp;
  int raw = -1;
  for (int attempt = 0; attempt < 16 && raw < 0; ++attempt) {
    temp = target.parent_path() / (".~" + target.filename().string() + "." + temp_suffix());
    raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (raw < 0 && errno != EEXIST) break;
  }
  if (raw < 0) {
    return errno == EACCES || errno == EPERM || errno == EROFS ? TempOutcome::FolderRefused : TempOutcome::Failed;
  }
  Fd fd(raw);
  std::error_code ec;
  const auto discard = [&](TempOutcome outcome) {
    fd.close();
    fs::remove(temp, ec);
    return outcome;
  };
  if (old) {
    if ((old->st_uid != ::geteuid() || old->st_gid != ::getegid()) &&
        ::fchown(fd.get(), old->st_uid, old->st_gid) != 0) {
      return discard(TempOutcome::KeepInPlace);  // the replacement would change hands
    }
    if (::fchmod(fd.get(), old->st_mode & 07777) != 0) return discard(TempOutcome::KeepInPlace);
  }
  if (!write_all(fd.get(), bytes.data(), bytes.size(), 0) || ::fsync(fd.get()) != 0 || !fd.close()) {
    return discard(TempOutcome::Failed);
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    fs::remove(temp, ec);
    return TempOutcome::Failed;
  }
  return TempOutcome::Written;
}

}  // namespace

bool write_file_replacing(const std::string& path, const std::string& bytes) {
  const auto target = final_target(fs::path(path));
  if (!target) return false;
  struct stat old {};
  const bool exists = ::stat(target->c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) return false;
  if (!exists && errno != ENOENT) return false;

  if (exists && old.st_nlink > 1) return write_in_place(*target, bytes);
  switch (write_through_temp(*target, bytes, exists ? &old : nullptr)) {
    case TempOutcome::Written:
      return true;
    case TempOutcome::FolderRefused:
    case TempOutcome::KeepInPlace:
      return exists && write_in_place(*target, bytes);
    case TempOutcome::Failed:
    default:
      return false;
  }
}

}  // namespace app_lib
