#pragma once
// Main-loop stalls for the benchmark. Off unless PLOTCH_LOOP_REPORT names a
// file; then a timer that should fire every 5 ms notes each gap of more than
// 15 ms as "GAP_US END_US RAN_US QUEUED_US" in that file: the gap and when it
// ended (the monotonic clock), and how much of it the main thread spent
// running and waiting for a processor (the rest it slept or was blocked).
#include <glib.h>

namespace app_lib::gtk {

class LoopProbe {
 public:
  // Starts the timer on the default main context when the report is asked for.
  void start();

 private:
  static gboolean on_tick(gpointer data);
  bool read_schedule(gint64& ran_us, gint64& queued_us) const;

  const char* path_ = nullptr;
  int schedstat_ = -1;  // this thread's scheduler figures
  gint64 last_us_ = 0;
  gint64 last_ran_us_ = 0;
  gint64 last_queued_us_ = 0;
};

}  // namespace app_lib::gtk
