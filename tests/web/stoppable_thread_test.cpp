// The background-work primitive: its stop abandons the thread's pending
// request at once under the scope it was given, nothing is delivered once a
// stop has returned, and its owner joins only what has finished.
#include "web/stoppable_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "support/sitesim_process.h"
#include "web/codec.h"
#include "web/web_request.h"

namespace trovix {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

TEST(StoppableThread, AStopAbandonsThePendingRequestUnderTheGivenScope) {
  testing::SiteSimulator sim;
  struct Case {
    const char* name;
    // Stops the thread from outside: itself, or the scope it was started under.
    std::function<void(StoppableThread&, std::stop_source&)> stop;
  };
  const std::vector<Case> cases = {
      {"its own stop", [](StoppableThread& thread, std::stop_source&) { thread.stop(); }},
      {"the scope's cancel",
       [](StoppableThread&, std::stop_source& parent) { parent.request_stop(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::stop_source parent;
    std::atomic<int> observed{0};
    const auto observer =
        std::make_shared<const RequestObserver>([&](const RequestRecord&) { ++observed; });
    std::string status;
    int timeout_seen = 0;
    bool cancel_is_own = false;
    StoppableThread thread(
        [&](const StoppableThread::Context& context) {
          const RequestScope& scope = current_request_scope();
          timeout_seen = scope.default_timeout_seconds;
          cancel_is_own = scope.cancel == context.stop_token();
          web_request(sim.http_base() + "/fault/stall?seconds=20", {.status_text = &status});
        },
        {.cancel = parent.get_token(), .default_timeout_seconds = 25, .observer = observer});
    std::this_thread::sleep_for(300ms);  // the request is on its way
    const auto start = Clock::now();
    c.stop(thread, parent);
    thread.context().wait();
    EXPECT_LT(Clock::now() - start, 2s);
    EXPECT_TRUE(thread.finished());
    EXPECT_EQ(status, gbk("711 发送请求失败!"));
    EXPECT_EQ(timeout_seen, 25);
    EXPECT_TRUE(cancel_is_own);
    EXPECT_EQ(observed, 1);
  }
}

TEST(StoppableThread, NothingIsDeliveredOnceAStopHasReturned) {
  std::atomic<int> delivered{0};
  std::atomic<bool> in_step{false};
  StoppableThread thread([&](const StoppableThread::Context& context) {
    while (context.deliver([&] {
      in_step = true;
      std::this_thread::sleep_for(2ms);
      ++delivered;
      in_step = false;
    })) {
    }
  });
  while (delivered < 3) std::this_thread::sleep_for(1ms);
  thread.stop();
  // A step that had begun was waited for; none follows.
  EXPECT_FALSE(in_step);
  const int at_stop = delivered;
  thread.context().wait();
  EXPECT_EQ(delivered, at_stop);
  EXPECT_FALSE(thread.context().deliver([] { ADD_FAILURE() << "delivered after stop"; }));

  // A step may stop its own thread; the step itself still completes.
  std::vector<bool> ran;
  StoppableThread self([&](const StoppableThread::Context& context) {
    ran.push_back(context.deliver([&] { context.stop(); }));
    ran.push_back(context.deliver([] {}));
  });
  self.join();
  EXPECT_EQ(ran, (std::vector<bool>{true, false}));
}

TEST(StoppableThread, OnlyFinishedThreadsAreJoinedAndTheRestStopWithTheirOwner) {
  const auto until_stopped = [](const StoppableThread::Context& context) {
    while (!context.stop_requested()) std::this_thread::sleep_for(1ms);
  };
  std::vector<StoppableThread> threads;
  threads.emplace_back([](const StoppableThread::Context&) {});
  threads.emplace_back(until_stopped);
  threads.front().context().wait();
  const StoppableThread::Context still_running = threads.back().context();

  join_finished(threads);
  ASSERT_EQ(threads.size(), 1u);
  EXPECT_FALSE(threads.front().finished());
  EXPECT_FALSE(still_running.stop_requested());

  const auto start = Clock::now();
  threads.clear();  // stops and joins
  EXPECT_LT(Clock::now() - start, 1s);
  EXPECT_TRUE(still_running.finished());
}

}  // namespace
}  // namespace trovix
