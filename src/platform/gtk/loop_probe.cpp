/*
 * Reports main-loop stalls with a 5 ms default-priority timer. Each tick compares the time with
 * the previous tick and, past 15 ms, appends the gap and the thread's run and queue deltas to the
 * report file.
 */
#include "loop_probe.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace app_lib::gtk {
namespace {

constexpr guint kTickMs = 5;
constexpr gint64 kReportedGapUs = 15 * 1000;

}  // namespace

void LoopProbe::start() {
  path_ = std::getenv("PLOTCH_LOOP_REPORT");
  if (!path_ || !*path_) return;
  // The descriptor stays bound to the calling thread, so start belongs on the main thread; on
  // failure reads fail.
  schedstat_ = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
  last_us_ = g_get_monotonic_time();
  read_schedule(last_ran_us_, last_queued_us_);
  // Default priority: what input and the window's own events would wait for.
  g_timeout_add_full(G_PRIORITY_DEFAULT, kTickMs, on_tick, this, nullptr);
}

// "RUN_NS QUEUED_NS SLICES": time on a processor and time runnable but waiting for one.
bool LoopProbe::read_schedule(gint64& ran_us, gint64& queued_us) const {
  char text[128];
  // Reading at offset 0 refreshes the figures each tick, and the byte held back leaves room for
  // the terminator.
  const ssize_t n = schedstat_ < 0 ? -1 : ::pread(schedstat_, text, sizeof text - 1, 0);
  if (n <= 0) return false;
  text[n] = '\0';
  long long ran_ns = 0, queued_ns = 0;
  if (std::sscanf(text, "%lld %lld", &ran_ns, &queued_ns) != 2) return false;
  ran_us = ran_ns / 1000;
  queued_us = queued_ns / 1000;
  return true;
}

gboolean LoopProbe::on_tick(gpointer data) {
  auto* self = static_cast<LoopProbe*>(data);
  const gint64 now = g_get_monotonic_time();
  gint64 ran = 0, queued = 0;
  // When reading fails, both stay 0.
  self->read_schedule(ran, queued);
  const gint64 gap = now - self->last_us_;
  // For example, a tick that arrives 22 ms after the last has gap 22000 µs, which is above 15000
  // µs, so it is reported.
  if (gap > kReportedGapUs) {
    if (FILE* out = std::fopen(self->path_, "a")) {
      std::fprintf(out, "%lld %lld %lld %lld\n", static_cast<long long>(gap), static_cast<long long>(now),
                   static_cast<long long>(ran - self->last_ran_us_), static_cast<long long>(queued - self->last_queued_us_));
      std::fclose(out);
    }
  }
  // These update on every tick, reported or not, so each gap covers one tick only.
  self->last_us_ = now;
  self->last_ran_us_ = ran;
  self->last_queued_us_ = queued;
  return G_SOURCE_CONTINUE;
}

}  // namespace app_lib::gtk
