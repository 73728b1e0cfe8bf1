#pragma once
// What every document read or write obeys: one size limit for both
// directions, so that whatever the program saves it opens again, and a
// failure said in words the user can act on.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace app_lib {

// Documents larger than this are neither written nor read.
constexpr std::uintmax_t kMaxDocumentBytes = 256ull * 1024 * 1024;

enum class FileFault {
  TooLarge,         // over the program's own limit
  TooLargeForDisk,  // the file system takes no file this large
  FileMissing,
  FolderMissing,
  NotAFile,
  NotText,
  NoReadPermission,
  NoWritePermission,
  ReadOnlyFolder,
  ReadOnlyDisk,
  DiskFull,
  LinkLoop,
  Failed,  // anything else; `error` says what
};

struct FileProblem {
  FileFault fault = FileFault::Failed;
  int error = 0;  // the system's error number behind `Failed`
  std::uintmax_t limit = kMaxDocumentBytes;  // behind `TooLarge`
};

// The end of a sentence that begins "Could not save — " or "Could not
// open — ", such as "the disk is full". Never holds ": ".
std::string describe(const FileProblem& problem);

// What a failed call with this error number means while reading a file.
FileProblem read_problem(int error);

// What a failed call with this error number means while writing into `folder`:
// a refusal in a folder of the user's own without write permission is a
// read-only folder, elsewhere a missing permission.
FileProblem write_problem(int error, const std::string& folder);

// A value, or the problem that kept it from being made.
template <class T>
class FileResult {
 public:
  FileResult(T value) : value_(std::move(value)) {}  // NOLINT: implicit on purpose
  FileResult(FileProblem problem) : problem_(problem) {}  // NOLINT
  explicit operator bool() const { return value_.has_value(); }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  // Meaningful only when there is no value.
  const FileProblem& problem() const { return problem_; }

 private:
  std::optional<T> value_;
  FileProblem problem_;
};

struct Written {};
using FileRead = FileResult<std::string>;
using FileWrite = FileResult<Written>;

}  // namespace app_lib
