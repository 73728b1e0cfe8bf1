/*
 * QuitSequence moves from Running to ClosingPage to Ending and answers each event with a Step;
 * end() guarantees End is returned once. WebProcessRecovery remembers when the editor was last
 * reloaded, to tell a fresh crash from a repeated one.
 */
#include "page_life.hpp"

namespace app_lib {

QuitSequence::Step QuitSequence::requested(SteadyClock::time_point now, bool page_alive) {
  // A request while the page is already dead, or a second request while it is closing, goes
  // straight to end().
  if (phase_ == Phase::Running && page_alive) {
    phase_ = Phase::ClosingPage;
    deadline_ = now + kPageCloseWait;
    return Step::ClosePage;
  }
  return end();
}

QuitSequence::Step QuitSequence::page_closed() {
  return phase_ == Phase::ClosingPage ? end() : Step::Nothing;
}

QuitSequence::Step QuitSequence::waited(SteadyClock::time_point now) {
  return phase_ == Phase::ClosingPage && now >= deadline_ ? end() : Step::Nothing;
}

QuitSequence::Step QuitSequence::end() {
  // Once Ending, every later call answers Nothing, so End is never answered twice.
  if (phase_ == Phase::Ending) return Step::Nothing;
  phase_ = Phase::Ending;
  return Step::End;
}

WebProcessRecovery::Step WebProcessRecovery::ended(SteadyClock::time_point now) {
  // A crash 30 s after the last reload answers AskFirst and leaves last_reload_ unchanged until
  // reloaded() is called.
  if (last_reload_ && now - *last_reload_ < kSoonAfter) return Step::AskFirst;
  last_reload_ = now;
  return Step::ReloadAndTell;
}

}  // namespace app_lib
