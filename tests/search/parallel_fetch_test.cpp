// Every engine with several requests in flight against the simulator: the
// rows, the log and the ending are byte for byte those of the one-at-a-time
// loop, the requests are the same set, and Pause and a
// superseded search still end it at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "search/engine_fixture.h"
#include "support/simulator_requests.h"
#include "web/text_ops.h"

namespace trovix::testing {
namespace {

class ParallelFetch : public EngineTest {
 protected:
  void TearDown() override {
    set_latency(0, false);
    addresses_.parallel_requests = kDefaultParallelRequests;
  }

  static void set_latency(int ms, bool vary) {
    web_request(sim_->http_base() + "/sim/latency?ms=" + std::to_string(ms) +
                (vary ? "&vary=1" : ""));
  }

  struct Outcome {
    std::unique_ptr<EngineRun> run;
    std::vector<std::string> requests;
  };

  static Outcome run_with(int parallel, const EngineRow& engine, const std::string& keyword,
                          const LogHook& hook = {}) {
    addresses_.parallel_requests = parallel;
    Outcome outcome;
    outcome.run = run(engine, keyword, hook);
    outcome.requests = outcome.run->requests;
    return outcome;
  }

  // Everything a user can see of a run: headers, every cell, the log, how
  // it ended.
  static std::string shown(const EngineRun& run) {
    std::string text;
    for (int column = 0; column < run.list.column_count(); ++column)
      text += run.list.header_text(column) + "\t";
    text += "\n";
    for (int row = 0; row < run.rows(); ++row) {
      for (int column = 0; column < run.list.column_count(); ++column)
        text += run.cell(row, column) + "\t";
      text += "\n";
    }
    return text + "LOG\n" + run.log + "ENDING " + ending_name(run.outcome.ending);
  }
};

struct Case {
  const EngineRow* engine;
  const char* keyword;
};

std::string name_of(const Case& c) { return std::string(c.engine->services_key) + " " + c.keyword; }

const EngineRow* const e1 = &kEngine1Row;
const EngineRow* const e2 = &kEngine2Row;
const EngineRow* const e3 = &kEngine3Row;
const EngineRow* const e4 = &kEngine4Row;
const EngineRow* const e5 = &kEngine5Row;
const EngineRow* const e6 = &kEngine6Row;

// The counts and faults the engine tests use, with answers coming back out
// of order (each answer waits 0 to 20 ms, fixed per address) in the parallel
// run. Engine 4 may ask for up to three pages past its end page.
TEST_F(ParallelFetch, RowsLogAndRequestsMatchTheOneAtATimeLoop) {
  const Case cases[] = {
      {e1, "t45"},         {e1, "t19"},         {e1, "t40"},         {e1, "k0"},
      {e1, "nomarker"},    {e1, "fixture45"},   {e1, "t5000"},       {e1, "cutpage2x99"},
      {e1, "overcount25"}, {e1, "textcount25"}, {e2, "t45"},         {e2, "t19"},
      {e2, "t39"},         {e2, "t40"},         {e2, "t100"},        {e2, "k0"},
      {e2, "fixture60"},   {e2, "overcount25"}, {e3, "t25"},         {e3, "t40"},
      {e3, "k30"},         {e3, "fixture44"},   {e3, "nopanel9"},    {e3, "textcount25"},
      {e4, "t23"},         {e4, "t0"},          {e4, "pnftitle25"},  {e4, "fixture12"},
      {e4, "emptyend25"},  {e5, "k3"},          {e5, "k150"},        {e5, "nolink3"},
      {e5, "deadhost3"},   {e5, "nomarker"},    {e6, "t25"},         {e6, "t9"},
      {e6, "t40"},         {e6, "t45"},         {e6, "overcount25"}, {e6, "nolink21"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(name_of(c));
    set_latency(0, false);
    const Outcome one = run_with(1, *c.engine, c.keyword);
    set_latency(10, true);
    const Outcome four = run_with(4, *c.engine, c.keyword);
    EXPECT_EQ(shown(*four.run), shown(*one.run));
    if (c.engine != e4) {
      EXPECT_EQ(four.requests, one.requests);
      continue;
    }
    // Every request of the one-at-a-time loop, and at most three result
    // pages more.
    std::vector<std::string> extra;
    std::set_difference(four.requests.begin(), four.requests.end(), one.requests.begin(),
                        one.requests.end(), std::back_inserter(extra));
    EXPECT_TRUE(std::includes(four.requests.begin(), four.requests.end(), one.requests.begin(),
                              one.requests.end()));
    EXPECT_LE(extra.size(), 3u);
    for (const std::string& request : extra) EXPECT_TRUE(request.starts_with("GET /e4/search/"));
  }
}

// One slow page behind faster ones, one cut off, one of 10 MB among small
// ones, every answer cut: the same rows and log as one at a time.
TEST_F(ParallelFetch, FaultyPagesAmongSeveralInFlight) {
  const Case cases[] = {
      {e1, "slowpage3x99"}, {e4, "slowpage3x50"}, {e1, "hugepage2x99"}, {e4, "hugepage2x50"},
      {e2, "cutpage2x99"},  {e3, "cutpage2x50"},  {e4, "reset25"},      {e5, "reset"},
      {e6, "reset25"},      {e5, "bigpage25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(name_of(c));
    const Outcome one = run_with(1, *c.engine, c.keyword);
    const Outcome four = run_with(4, *c.engine, c.keyword);
    EXPECT_EQ(shown(*four.run), shown(*one.run));
  }
}

// Pause while later pages are still in flight (page 3 stalls for 10 s): the
// page being listed is finished, then the stop line, and the engine returns
// without waiting for the stalled page.
TEST_F(ParallelFetch, PauseEndsAtTheNextPageWithoutWaitingForPagesAhead) {
  const struct {
    const EngineRow& engine;
    const char* keyword;
    std::string stop_line;  // after pages 1 and 2
    int rows;
  } cases[] = {
      {kEngine1Row, "stallpage3x99", pages_loaded_line(2), 40},
      {kEngine2Row, "stallpage3x99", pages_loaded_line(2), 40},
      {kEngine3Row, "stallpage3x50", gbk("<<<本次加载完毕！\r\n"), 20},
      {kEngine4Row, "stallpage3x50", pages_loaded_line(2), 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.engine.services_key);
    addresses_.parallel_requests = 4;
    const auto start = std::chrono::steady_clock::now();
    const auto run = this->run(c.engine, c.keyword, pause_on(page_progress_line(c.engine, 2)));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(run->log.ends_with(page_progress_line(c.engine, 2) + c.stop_line)) << run->log;
    EXPECT_EQ(run->rows(), c.rows);
    EXPECT_TRUE(bare_rows(*run).empty());
    EXPECT_EQ(run->outcome.ending, SearchEnding::paused);
    EXPECT_LT(took, std::chrono::seconds(6));
  }
}

TEST_F(ParallelFetch, PauseDuringACloudDiskPageFinishesItsShares) {
  for (const EngineRow* engine : {e5, e6}) {
    SCOPED_TRACE(engine->services_key);
    set_latency(5, true);
    addresses_.parallel_requests = 4;
    const auto run = this->run(*engine, "k45", pause_on(page_progress_line(*engine, 2)));
    EXPECT_TRUE(run->log.ends_with(page_progress_line(*engine, 2) + pages_loaded_line(2)));
    ASSERT_EQ(run->rows(), 20);
    EXPECT_EQ(misnumbered_rows(*run), "");
    const int state = engine->column_of(ColumnRole::share_state);
    for (int row = 0; row < 20; ++row) EXPECT_FALSE(run->cell(row, state).empty());
    EXPECT_EQ(run->outcome.ending, SearchEnding::paused);
  }
}

// A superseded search abandons its requests on every fetching thread too:
// the stalled page 3 (10 s) does not hold the engine up, and the rest of its
// pages fail at once.
TEST_F(ParallelFetch, FetchingThreadsFollowTheSearchsCancelToken) {
  addresses_.parallel_requests = 4;
  std::stop_source cancel;
  ScopedRequestScope abandon({.cancel = cancel.get_token()});
  const auto start = std::chrono::steady_clock::now();
  const auto run =
      this->run(kEngine4Row, "stallpage3x50", [&](std::string_view text, std::stop_source&) {
        if (text == page_progress_line(kEngine4Row, 2)) cancel.request_stop();
      });
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
  // Page 3 comes back empty, which ends the search: the rows of pages 1 and 2
  // stay, and no row stands in for the lost hits.
  EXPECT_TRUE(run->log.ends_with(page_progress_line(kEngine4Row, 2) + pages_loaded_line(3)))
      << run->log;
  EXPECT_EQ(run->rows(), 20);
  EXPECT_TRUE(bare_rows(*run).empty());
}

// The search thread's request settings reach every fetching thread: the
// observer (the command line's --verbose) sees every request the site got.
TEST_F(ParallelFetch, FetchingThreadsFollowTheSearchsRequestSettings) {
  for (const Case& c : {Case{e1, "t45"}, Case{e5, "k25"}}) {
    SCOPED_TRACE(c.keyword);
    std::mutex mutex;
    std::vector<std::string> seen;
    RequestScope settings;
    settings.observer = std::make_shared<const RequestObserver>([&](const RequestRecord& record) {
      std::lock_guard lock(mutex);
      seen.emplace_back(record.url);
    });
    Outcome outcome;
    {
      ScopedRequestScope scope(std::move(settings));
      outcome = run_with(4, *c.engine, c.keyword);
    }
    // take_requests makes requests of its own on this thread: only the
    // engine's are counted.
    const auto engine_requests = std::count_if(
        seen.begin(), seen.end(),
        [](const std::string& url) { return url.find("/sim/") == std::string::npos; });
    EXPECT_EQ(static_cast<std::size_t>(engine_requests), outcome.requests.size());
    EXPECT_GT(engine_requests, 3);
  }
}

}  // namespace
}  // namespace trovix::testing
