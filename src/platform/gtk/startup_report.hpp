#pragma once
// Start-up milestones for the benchmark. Off unless PLOTCH_STARTUP_REPORT
// names a file; then each milestone appends "NAME MICROSECONDS" (the
// monotonic clock) to it, the last being "editor-ready".
#include <webkit2/webkit2.h>

#include <string>

namespace app_lib::gtk {

class StartupReport {
 public:
  StartupReport();
  bool enabled() const { return !path_.empty(); }
  void mark(const char* name) const;
  void mark_at(const char* name, gint64 monotonic_us) const;
  // Watches the page for the editor's engine and marks its arrival.
  void watch_page(WebKitUserContentManager* content, WebKitWebView* view);

 private:
  std::string path_;
};

}  // namespace app_lib::gtk
