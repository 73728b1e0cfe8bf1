#pragma once
// What the shell does when the page's life ends other than by a navigation of
// its own: the program is asked to end, or the web process dies.
#include <chrono>
#include <optional>

namespace app_lib {

using SteadyClock = std::chrono::steady_clock;

// Ending the program, from a signal or from window "main" being closed. The
// page first gets to write what it has pending, as it does whenever it goes
// away, but never for longer than `kPageCloseWait`; a second request ends the
// program at once. Each step is answered once: End comes exactly once.
class QuitSequence {
 public:
  static constexpr std::chrono::milliseconds kPageCloseWait{2000};

  enum class Step {
    Nothing,    // already on the way: keep waiting
    ClosePage,  // let the page go away, and wait for it
    End,        // end the program now
  };

  Step requested(SteadyClock::time_point now, bool page_alive);
  // The page has gone away (or its process has).
  Step page_closed();
  // A turn of the wait: End once the bound has passed.
  Step waited(SteadyClock::time_point now);

  bool quitting() const { return phase_ != Phase::Running; }

 private:
  enum class Phase { Running, ClosingPage, Ending };
  Step end();
  Phase phase_ = Phase::Running;
  SteadyClock::time_point deadline_{};
};

// A web process that ends while the program runs: the editor is loaded again
// (it reopens the last stored scene) and the user is told. Should it end again
// soon after such a reload, the user is asked first, so that a page that
// brings its process down at once never turns into a loop of reloads.
class WebProcessRecovery {
 public:
  static constexpr std::chrono::seconds kSoonAfter{60};

  enum class Step { ReloadAndTell, AskFirst };

  // The web process has ended.
  Step ended(SteadyClock::time_point now);
  // The editor was loaded again (by itself, or because the user asked).
  void reloaded(SteadyClock::time_point now) { last_reload_ = now; }

 private:
  std::optional<SteadyClock::time_point> last_reload_;
};

}  // namespace app_lib
