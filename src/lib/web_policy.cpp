/*
 * Decides where the web view may navigate, and turns a page's suggested download name into a file
 * path not yet in use. classify_navigation keeps frames on the asset origin, blobs from it, data
 * and blank pages, sends web and mail links outward, and refuses everything else. DownloadNamer
 * remembers each path it hands out until release, so two unfinished downloads in one folder do not
 * get the same name.
 */
#include "web_policy.hpp"

#include <algorithm>
#include <cctype>

namespace app_lib {
namespace {

std::string lower_scheme(std::string_view uri) {
  // No colon, or any character a scheme cannot contain before it, gives an empty scheme, which
  // matches none of the checks below.
  const std::size_t colon = uri.find(':');
  if (colon == std::string_view::npos) return {};
  std::string scheme(uri.substr(0, colon));
  for (char c : scheme) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
  }
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  return scheme;
}

}  // namespace

bool is_local_page(std::string_view uri) {
  const std::string prefix = std::string(kAssetOrigin) + "/";
  return uri == kAssetOrigin || uri.starts_with(prefix);
}

NavigationVerdict classify_navigation(std::string_view uri) {
  if (is_local_page(uri)) return NavigationVerdict::Allow;
  // "blob:" is five characters long, so a blob passes only when its inner address is on the asset
  // origin.
  const std::string scheme = lower_scheme(uri);
  // Downloads of exports start as blob: or data: navigations.
  if (scheme == "blob") return is_local_page(uri.substr(5)) ? NavigationVerdict::Allow : NavigationVerdict::Refuse;
  if (scheme == "data") return NavigationVerdict::Allow;
  if (uri == "about:blank" || uri == "about:srcdoc") return NavigationVerdict::Allow;
  if (scheme == "http" || scheme == "https" || scheme == "mailto") return NavigationVerdict::OpenExternally;
  return NavigationVerdict::Refuse;
}

std::string plain_file_name(std::string_view suggested) {
  const std::size_t sep = suggested.find_last_of("/\\");
  std::string_view base = sep == std::string_view::npos ? suggested : suggested.substr(sep + 1);
  std::string name;
  for (char c : base) {
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) name += c;
  }
  while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
  while (!name.empty() && (name.front() == ' ' || name.front() == '.')) name.erase(0, 1);
  // Control characters and DEL are dropped above, and outer spaces and dots trimmed, so names such
  // as ".." or " . " end up as "download".
  if (name.empty()) return "download";
  return name;
}

std::string DownloadNamer::reserve(const std::string& folder, std::string_view suggested) {
  const std::string name = plain_file_name(suggested);
  const std::size_t dot = name.rfind('.');
  // A leading dot starts no extension: ".bashrc" becomes ".bashrc (1)", while "report.pdf" becomes
  // "report (1).pdf".
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
  const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  for (unsigned n = 0;; ++n) {
    const std::string candidate = base + (n == 0 ? name : stem + " (" + std::to_string(n) + ")" + ext);
    if (reserved_.contains(candidate) || exists_(candidate)) continue;
    reserved_.insert(candidate);
    return candidate;
  }
}

void DownloadNamer::release(const std::string& path) { reserved_.erase(path); }

}  // namespace app_lib
