/*
 * Tests for QuitSequence and WebProcessRecovery, two state machines that take event times and
 * return the step to take. The tests feed a fixed zero time point plus offsets, so no test waits
 * on a real clock.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page_life.hpp"

namespace app_lib {
namespace {

using namespace std::chrono_literals;
using Step = QuitSequence::Step;

// Each sequence of events, from a running program, and the steps it is answered.
TEST(QuitSequence, AsksThePageFirstAndEndsOnce) {
  const SteadyClock::time_point t0{};
  // kPageCloseWait is how long a quit waits for the page to close before ending anyway, as the
  // rows below trace.
  const auto bound = QuitSequence::kPageCloseWait;
  struct Event {
    enum Kind { Request, RequestWithoutPage, PageClosed, Wait } kind;
    SteadyClock::duration at;
  };
  struct Case {
    const char* name;
    std::vector<Event> events;
    std::vector<Step> steps;
  };
  // In "the page never lets go", a wait at bound minus 1ms gives Nothing and a wait at exactly
  // bound gives End. After End, every later event gives Nothing, so the program ends once.
  const std::vector<Case> cases = {
      {"the page lets go", {{Event::Request, 0ms}, {Event::Wait, 100ms}, {Event::PageClosed, 300ms}},
       {Step::ClosePage, Step::Nothing, Step::End}},
      {"the page never lets go",
       {{Event::Request, 0ms}, {Event::Wait, bound - 1ms}, {Event::Wait, bound}, {Event::Wait, bound + 20ms},
        {Event::PageClosed, bound + 40ms}},
       {Step::ClosePage, Step::Nothing, Step::End, Step::Nothing, Step::Nothing}},
      {"a second request ends at once", {{Event::Request, 0ms}, {Event::Request, 50ms}, {Event::PageClosed, 80ms}},
       {Step::ClosePage, Step::End, Step::Nothing}},
      {"no page to wait for", {{Event::RequestWithoutPage, 0ms}, {Event::Request, 10ms}, {Event::Wait, bound}},
       {Step::End, Step::Nothing, Step::Nothing}},
      {"a page going away by itself is no quit", {{Event::PageClosed, 0ms}, {Event::Wait, 1h}, {Event::Request, 1h}},
       {Step::Nothing, Step::Nothing, Step::ClosePage}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuitSequence quit;
    std::vector<Step> steps;
    // Events are replayed in order against a fresh QuitSequence. A page closing carries no time,
    // while requests and waits do.
    for (const Event& e : c.events) {
      switch (e.kind) {
        case Event::Request: steps.push_back(quit.requested(t0 + e.at, true)); break;
        case Event::RequestWithoutPage: steps.push_back(quit.requested(t0 + e.at, false)); break;
        case Event::PageClosed: steps.push_back(quit.page_closed()); break;
        case Event::Wait: steps.push_back(quit.waited(t0 + e.at)); break;
      }
    }
    EXPECT_EQ(steps, c.steps);
  }
}

TEST(QuitSequence, IsQuittingFromTheFirstRequest) {
  QuitSequence quit;
  EXPECT_FALSE(quit.quitting());
  // The second argument says there is a page to ask first.
  quit.requested(SteadyClock::now(), true);
  EXPECT_TRUE(quit.quitting());
  // Once a quit has been requested, the page closing does not clear the quitting state.
  quit.page_closed();
  EXPECT_TRUE(quit.quitting());
}

// When the web process ends at these times, the steps taken.
TEST(WebProcessRecovery, ReloadsByItselfUnlessItEndedSoonAfterAReload) {
  const SteadyClock::time_point t0{};
  const auto soon = WebProcessRecovery::kSoonAfter;
  using R = WebProcessRecovery::Step;
  struct Case {
    const char* name;
    std::vector<SteadyClock::duration> ends;
    std::vector<R> steps;
  };
  // A second end strictly within kSoonAfter of the last reload gives AskFirst. An end exactly
  // kSoonAfter later reloads again by itself. The automatic reload at 5min is what starts the
  // window for the end at 5min+2s.
  const std::vector<Case> cases = {
      {"once", {5min}, {R::ReloadAndTell}},
      {"again soon after", {5min, 5min + 2s}, {R::ReloadAndTell, R::AskFirst}},
      {"again just inside the while", {0s, soon - 1ms}, {R::ReloadAndTell, R::AskFirst}},
      {"again long after", {0s, soon, 2 * soon + 1s}, {R::ReloadAndTell, R::ReloadAndTell, R::ReloadAndTell}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WebProcessRecovery recovery;
    std::vector<R> steps;
    for (const auto at : c.ends) steps.push_back(recovery.ended(t0 + at));
    EXPECT_EQ(steps, c.steps);
  }
}

TEST(WebProcessRecovery, AReloadTheUserAskedForStartsTheWhileAgain) {
  const SteadyClock::time_point t0{};
  WebProcessRecovery recovery;
  // The end at t0 reloads automatically, and the end 10s later falls inside the window, so it asks
  // first.
  EXPECT_EQ(recovery.ended(t0), WebProcessRecovery::Step::ReloadAndTell);
  EXPECT_EQ(recovery.ended(t0 + 10s), WebProcessRecovery::Step::AskFirst);
  // The user's reload at 50s restarts the window. The end at 80s, 30s later, still asks first, and
  // an end a full kSoonAfter after 50s reloads by itself.
  recovery.reloaded(t0 + 50s);
  EXPECT_EQ(recovery.ended(t0 + 80s), WebProcessRecovery::Step::AskFirst);
  EXPECT_EQ(recovery.ended(t0 + 50s + WebProcessRecovery::kSoonAfter), WebProcessRecovery::Step::ReloadAndTell);
}

}  // namespace
}  // namespace app_lib
