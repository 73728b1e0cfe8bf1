/*
 * Starts the release binary with PLOTCH_STARTUP_REPORT naming a file and waits until that file
 * reports editor-ready. It then checks that each expected milestone is present, with times that
 * never decrease in the listed order. Window mapping and first paint are checked only against the
 * page milestones they must follow.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <map>
#include <sstream>
#include <vector>

#include "harness.hpp"

namespace e2e {
namespace {

// Reads whitespace-separated name and time pairs and stops at the first pair that fails to parse.
// emplace keeps a name's first time, so "a 3 a 9" yields a=3.
std::map<std::string, long long> milestones(const std::string& text) {
  std::map<std::string, long long> out;
  std::istringstream lines(text);
  std::string name;
  long long at = 0;
  while (lines >> name >> at) out.emplace(name, at);
  return out;
}

// The release binary reports its own start-up for the benchmark: every
// milestone once, in the order the work happens. The editor's engine is in
// place before its main script has finished running.
TEST(ShellStart, ReportsItsStartUpMilestonesInOrder) {
  Sandbox sandbox;
  const std::string report = sandbox.root() + "/startup.txt";
  const std::string log = sandbox.root() + "/shell.log";
  Child shell({"env", "PLOTCH_STARTUP_REPORT=" + report, release_binary()}, "", log);
  ASSERT_TRUE(wait_until(90, [&] { return read_file(report).find("editor-ready") != std::string::npos; }))
      << read_file(report) << read_file(log);
  const auto marks = milestones(read_file(report));
  const std::vector<std::string> order = {"shell-started", "gtk-ready",      "registered",  "window-creating",
                                          "context-made",  "load-started",   "page-committed", "page-parsed",
                                          "engine-ready",  "dom-ready",      "editor-ready"};
  for (std::size_t i = 0; i < order.size(); ++i) {
    ASSERT_TRUE(marks.count(order[i])) << order[i] << " missing:\n" << read_file(report);
    if (i > 0) {
      // Equal times pass, since two milestones can share a clock reading.
      EXPECT_LE(marks.at(order[i - 1]), marks.at(order[i])) << order[i - 1] << " after " << order[i];
    }
  }
  // window-mapped stays out of the chain because it only has to follow load-started. first-paint
  // may be missing, so it is checked only when present.
  ASSERT_TRUE(marks.count("window-mapped"));
  EXPECT_LE(marks.at("load-started"), marks.at("window-mapped"));
  if (marks.count("first-paint")) {
    EXPECT_LE(marks.at("page-committed"), marks.at("first-paint"));
  }
  shell.signal(SIGTERM);
  EXPECT_TRUE(shell.wait(30).exited);
}

}  // namespace
}  // namespace e2e
