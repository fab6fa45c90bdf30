// SPDX-License-Identifier: GPL-3.0-or-later
// The module search on lines that never fall quiet: every try ends on its
// own bounds with nothing found and flat memory, and Stop ends the search
// while a try waits on such a line.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "endless_line.h"
#include "protocol/module_finder.h"
#include "pty.h"

namespace {

TEST(ModuleFinderTest, ALineThatNeverFallsQuietIsNoModuleAndTheSearchEndsOnItsOwn) {
  using Pace = EndlessLine::Pace;
  const struct {
    const char* line;
    std::string echo;
    Pace pace;
  } cases[] = {
      // The reply's byte limit ends the try.
      {"echoes the query, then floods", ModuleFinder::kQuery, Pace::Flood},
      // Its time window does: the gaps are shorter than the quiet a reply ends on.
      {"echoes the query, then passes on radio text with short gaps", ModuleFinder::kQuery,
       Pace::Trickle},
      {"floods from the start", "", Pace::Flood},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EndlessLine line(c.echo, c.pace);
    ResetPeakResident();
    const long peakBefore = PeakResidentKiB();
    ModuleFinder finder;
    std::vector<int> tried;
    finder.OnTry = [&](const std::string&, int baud) { tried.push_back(baud); };
    const std::vector<FinderAnswer> answers = finder.Run({line.Path()});

    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(tried, ModuleFinder::Rates());  // every rate had its try, and each ended
    // A try went on to wait for the reply.
    if (!c.echo.empty()) {
      EXPECT_GE(line.Echoes(), 1);
    }
    // It ended while the line still went on, without keeping what came.
    EXPECT_FALSE(line.Exhausted());
    EXPECT_LT(PeakResidentKiB() - peakBefore, 32 * 1024);
  }
}

TEST(ModuleFinderTest, StopWhileATryWaitsOnABusyLineEndsTheSearch) {
  EndlessLine line(ModuleFinder::kQuery, EndlessLine::Pace::Trickle);
  // Twenty silent ports after it: a search left to go on would take long.
  Pty silent;
  std::vector<std::string> ports = {line.Path()};
  ports.insert(ports.end(), 20, silent.SlavePath());
  ModuleFinder finder;
  std::atomic<int> tries{0};
  finder.OnTry = [&](const std::string&, int) { ++tries; };
  std::atomic<bool> returned{false};
  std::vector<FinderAnswer> answers;
  std::thread search([&] {
    answers = finder.Run(ports);
    returned = true;
  });
  // The first try has its echo: it now waits for a reply on the busy line.
  EXPECT_TRUE(line.WaitForEchoes(1));
  finder.Stop();
  search.join();  // no thread is left
  EXPECT_TRUE(returned.load());
  EXPECT_TRUE(answers.empty());
  EXPECT_FALSE(line.Exhausted());
  EXPECT_LT(tries.load(), static_cast<int>(ports.size() * ModuleFinder::Rates().size()));
}

}  // namespace
