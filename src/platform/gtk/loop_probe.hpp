#pragma once
// Main-loop stalls for the benchmark. Off unless PLOTCH_LOOP_REPORT names a
// file; then a timer that should fire every 5 ms notes each gap of more than
// 15 ms as "GAP_US END_US" (the monotonic clock) in that file.
#include <glib.h>

namespace app_lib::gtk {

class LoopProbe {
 public:
  // Starts the timer on the default main context when the report is asked for.
  void start();

 private:
  static gboolean on_tick(gpointer data);
  const char* path_ = nullptr;
  gint64 last_us_ = 0;
};

}  // namespace app_lib::gtk
