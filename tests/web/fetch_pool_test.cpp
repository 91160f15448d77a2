// The fetch pool on its own, without a network: results come in the order
// they are taken whatever order the jobs finish in, and ending the pool
// drops what has not started.
#include "web/fetch_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace trovix {
namespace {

TEST(FetchPool, TakesPagesInOrderAndDropsWhatIsLeftAtTheEnd) {
  std::atomic<int> started{0};
  {
    FetchPool pool(3);
    PagesAhead<int> pages(pool, 3, 50, [&](int page) {
      return [page, &started] {
        ++started;
        std::this_thread::sleep_for(std::chrono::milliseconds((page % 3) * 5));
        return page * 10;
      };
    });
    for (int page = 1; page <= 5; ++page) EXPECT_EQ(pages.take(page), page * 10);
    // Pages 6 and 7 are queued ahead at most.
    EXPECT_LE(started.load(), 7);
  }
  EXPECT_LE(started.load(), 7);
}

}  // namespace
}  // namespace trovix
