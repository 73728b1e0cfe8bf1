#pragma once
#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace app_lib {

inline constexpr std::string_view kAssetScheme = "plotch";
inline constexpr std::string_view kAssetOrigin = "plotch://localhost";

// True for addresses served by the asset scheme.
bool is_local_page(std::string_view uri);

enum class NavigationVerdict { Allow, OpenExternally, Refuse };

// Frames stay on the embedded files; outward links go to the system's browser.
NavigationVerdict classify_navigation(std::string_view uri);

// The page's suggested name reduced to a plain file name.
std::string plain_file_name(std::string_view suggested);

// Picks "name.ext", then "name (1).ext", "name (2).ext", ... in `folder`,
// skipping names that exist or that an unfinished download holds.
class DownloadNamer {
 public:
  using Exists = std::function<bool(const std::string& path)>;
  explicit DownloadNamer(Exists exists) : exists_(std::move(exists)) {}

  std::string reserve(const std::string& folder, std::string_view suggested);
  void release(const std::string& path);

 private:
  Exists exists_;
  std::set<std::string> reserved_;
};

}  // namespace app_lib
