#pragma once
#include <string>

namespace app_lib {

// Saves `bytes` over the document at `path` and keeps the document what it
// was: a symbolic link stays a link and its target gets the content, the mode
// and (where permitted) the owner stay, and every hard link sees the new
// content. The content goes to a temporary file in the same folder that then
// replaces the old one; where that cannot keep the file as it was (other hard
// links, an owner we cannot give back) or the folder refuses a new file, the
// file is rewritten in place instead. A failed save leaves the old content.
bool write_file_replacing(const std::string& path, const std::string& bytes);

}  // namespace app_lib
