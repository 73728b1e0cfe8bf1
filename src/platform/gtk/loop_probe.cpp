#include "loop_probe.hpp"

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
  last_us_ = g_get_monotonic_time();
  // Default priority: what input and the window's own events would wait for.
  g_timeout_add_full(G_PRIORITY_DEFAULT, kTickMs, on_tick, this, nullptr);
}

gboolean LoopProbe::on_tick(gpointer data) {
  auto* self = static_cast<LoopProbe*>(data);
  const gint64 now = g_get_monotonic_time();
  const gint64 gap = now - self->last_us_;
  self->last_us_ = now;
  if (gap > kReportedGapUs) {
    if (FILE* out = std::fopen(self->path_, "a")) {
      std::fprintf(out, "%lld %lld\n", static_cast<long long>(gap), static_cast<long long>(now));
      std::fclose(out);
    }
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace app_lib::gtk
