/*
 * Maps system error numbers to FileProblem categories, separately for reading and for writing, and
 * turns a FileProblem into the lower-case end of a sentence. Categories with a fixed wording use
 * that wording. Failed falls back to the system's own message, which system_text adjusts so it
 * fits after the sentence's opening.
 */
#include "document_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace app_lib {
namespace {

std::string size_text(std::uintmax_t bytes) {
  constexpr std::uintmax_t kMiB = 1024 * 1024;
  // Exact MiB multiples are shown in MiB: 268435456 gives "256 MiB", 1000 gives "1000 bytes" and 0
  // gives "0 MiB".
  if (bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

// "Input/output error" as "input/output error"; a colon would end the reason early.
std::string system_text(int error) {
  std::string text = std::strerror(error);
  // Lowercases only the first character and turns every colon into a comma, so describe never
  // returns ": ".
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  for (char& c : text) {
    if (c == ':') c = ',';
  }
  return text.empty() ? "an unknown error" : text;
}

}  // namespace

std::string describe(const FileProblem& problem) {
  switch (problem.fault) {
    case FileFault::TooLarge: return "the document is larger than " + size_text(problem.limit);
    case FileFault::TooLargeForDisk: return "the disk takes no file this large";
    case FileFault::FileMissing: return "the file is no longer there";
    case FileFault::FolderMissing: return "the folder is no longer there";
    case FileFault::NotAFile: return "it is not a file";
    case FileFault::NotText: return "it is not UTF-8 text";
    case FileFault::NoReadPermission: return "you have no permission to read it";
    case FileFault::NoWritePermission: return "you have no permission to write there";
    case FileFault::ReadOnlyFolder: return "the folder is read-only";
    case FileFault::ReadOnlyDisk: return "the disk is read-only";
    case FileFault::DiskFull: return "the disk is full";
    case FileFault::LinkLoop: return "its symbolic links go round in a circle";
    case FileFault::Failed: break;
  }
  return system_text(problem.error);
}

FileProblem read_problem(int error) {
  switch (error) {
    case ENOENT:
    // ENOTDIR counts as missing, because some component of the path is not a folder.
    case ENOTDIR: return {FileFault::FileMissing};
    case EACCES:
    case EPERM: return {FileFault::NoReadPermission};
    case EISDIR: return {FileFault::NotAFile};
    case ELOOP: return {FileFault::LinkLoop};
    case EFBIG:
    // Both numbers are reported as over the program's limit, using the default limit value.
    case EOVERFLOW: return {FileFault::TooLarge};
    // Any other number is kept so that describe can show the system's text.
    default: return {FileFault::Failed, error};
  }
}

FileProblem write_problem(int error, const std::string& folder) {
  switch (error) {
    case EROFS: return {FileFault::ReadOnlyDisk};
    case EACCES:
    case EPERM: {
      struct stat st {};
      // A refusal in a folder owned by the effective user whose owner-write bit is clear counts as
      // a read-only folder; a failed stat or another owner gives missing permission.
      if (::stat(folder.c_str(), &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & S_IWUSR) == 0) {
        return {FileFault::ReadOnlyFolder};
      }
      return {FileFault::NoWritePermission};
    }
    case ENOSPC:
    // Running out of quota is reported the same way as a full disk.
    case EDQUOT: return {FileFault::DiskFull};
    // Unlike reading, EFBIG here means the file system's limit rather than the program's.
    case EFBIG: return {FileFault::TooLargeForDisk};
    case ENOENT:
    case ENOTDIR: return {FileFault::FolderMissing};
    case EISDIR: return {FileFault::NotAFile};
    case ELOOP: return {FileFault::LinkLoop};
    default: return {FileFault::Failed, error};
  }
}

}  // namespace app_lib
