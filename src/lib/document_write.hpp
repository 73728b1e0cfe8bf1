#pragma once
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>

#include "document_file.hpp"

namespace app_lib {

// The calls through which a save puts bytes on the disk; tests replace them
// to watch them or to make them fail as a full or broken disk would.
struct SaveCalls {
  std::function<ssize_t(int fd, const void* data, std::size_t size, off_t offset)> pwrite = ::pwrite;
  std::function<int(int fd)> fsync = ::fsync;
};

// Saves `bytes` over the document at `path` and keeps the document what it
// was: a symbolic link stays a link and its target gets the content, the mode,
// the extended attributes and access-control list and (where permitted) the
// owner stay, and every hard link sees the new content. The content goes to a
// temporary file in the same folder that then replaces the old one, and the
// folder is synced so that the replacement outlives a power loss; where that
// cannot keep the file as it was (other hard links, an owner or an attribute
// we cannot give back) or the folder refuses a new file, the file is
// rewritten in place instead. A failed save leaves the old content and says why.
FileWrite write_file_replacing(const std::string& path, const std::string& bytes,
                               std::uintmax_t max_bytes = kMaxDocumentBytes, const SaveCalls& calls = {});

}  // namespace app_lib
