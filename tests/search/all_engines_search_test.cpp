// A search over every engine at once, end to end against the site simulator:
// its rows checked one by one against the same engines searched alone, and
// how it ends when engines stall, fail, are paused or are superseded.
#include "search/all_engines_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "search/engine_common.h"
#include "search/engine_list.h"
#include "search/engine_sites.h"
#include "search/merged_results.h"
#include "search/search_controller.h"
#include "sites/service_addresses.h"
#include "support/sitesim_process.h"
#include "web/codec.h"
#include "web/request_scope.h"
#include "web/web_request.h"

namespace trovix {
namespace {

using namespace std::chrono_literals;
using testing::SiteSimulator;

// What one search over several engines left behind.
struct MergedRun {
  MemoryResultsList list;
  SearchLog log;
  std::unique_ptr<AllEnginesSearch> search;
  std::mutex mutex;
  std::vector<AllEnginesOutcome> endings;  // every call of `ended`
  std::vector<EngineReport> engine_endings;

  int ended_count() {
    std::lock_guard lock(mutex);
    return static_cast<int>(endings.size());
  }
  AllEnginesOutcome outcome() {
    std::lock_guard lock(mutex);
    return endings.empty() ? AllEnginesOutcome{} : endings.back();
  }
};

// What makes two hits one resource, as a user would judge it from the links.
std::string resource_of(const EngineHit& hit, const EngineList& engines) {
  if (std::string hash = info_hash_of(hit.link); !hash.empty()) return "btih:" + hash;
  if (engines.by_number(hit.engine)->kind == EngineKind::cloud_disk && !hit.link.empty())
    return "share:" + hit.link;
  return "alone:" + std::to_string(hit.engine) + ":" + std::to_string(hit.index);
}

class AllEnginesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sim_ = std::make_unique<SiteSimulator>();
    addresses_ = default_service_addresses();
    ASSERT_TRUE(load_service_addresses(sim_->services_file(), addresses_).empty());
    addresses_.timeout_seconds = 2;  // the stalling sites are given up on quickly
    set_web_ca_file(sim_->ca_file());
  }
  static void TearDownTestSuite() { sim_.reset(); }

  static const EngineList& engines() { return program_engines(); }

  static std::unique_ptr<MergedRun> start(const std::string& keyword,
                                          const ServiceAddresses& addresses,
                                          std::vector<int> numbers = {}, bool group = true) {
    auto run = std::make_unique<MergedRun>();
    run->search = std::make_unique<AllEnginesSearch>(run->list, run->log, addresses, engines());
    AllEnginesHooks hooks;
    hooks.keyword = [keyword] { return keyword; };
    MergedRun* raw = run.get();
    hooks.ended = [raw](const AllEnginesOutcome& outcome) {
      std::lock_guard lock(raw->mutex);
      raw->endings.push_back(outcome);
    };
    hooks.engine_ended = [raw](const EngineReport& report) {
      std::lock_guard lock(raw->mutex);
      raw->engine_endings.push_back(report);
    };
    EXPECT_TRUE(run->search->start({.engines = std::move(numbers), .group = group}, hooks));
    return run;
  }

  static std::unique_ptr<MergedRun> search(const std::string& keyword,
                                           const ServiceAddresses& addresses,
                                           std::vector<int> numbers = {}) {
    auto run = start(keyword, addresses, std::move(numbers));
    run->search->wait();
    return run;
  }

  // Every hit of `number` searched alone, engine-3 detail pages read into
  // their magnet links where the page gives one.
  static std::vector<EngineHit> alone(int number, const std::string& keyword,
                                      const ServiceAddresses& addresses) {
    MemoryResultsList list;
    SearchLog log;
    SearchController controller(list, log, addresses);
    const EngineRow& row = *engines().by_number(number);
    EXPECT_TRUE(controller.start(row, {.keyword = [keyword] { return keyword; }}));
    controller.wait();
    std::vector<EngineHit> hits;
    RequestScope scope;
    scope.default_timeout_seconds = addresses.timeout_seconds;
    ScopedRequestScope timeout(scope);
    for (int r = 0; r < list.row_count(); ++r) {
      std::vector<std::string> cells;
      for (int c = 0; c < list.column_count(); ++c) cells.push_back(list.cell_text(r, c));
      EngineHit hit = hit_of_row(row, number, r, cells);
      if (hit.detail_page) {
        const std::string magnet = detail_page_magnet(web_request(hit.link), row);
        if (!info_hash_of(magnet).empty()) {
          hit.link = magnet;
          hit.detail_page = false;
        }
      }
      hits.push_back(hit);
    }
    return hits;
  }

  // Checks the merged rows one by one against the engines searched alone:
  // one row per resource, every engine that listed it and its own link, a
  // title one of them gave, and nothing else.
  static void expect_union_of_alone(MergedRun& run, const std::string& keyword,
                                    const std::vector<int>& numbers,
                                    const ServiceAddresses& addresses) {
    struct Group {
      std::map<int, std::string> links;  // engine -> its link
      std::set<std::string> titles;
      int hits = 0;
    };
    std::map<std::string, Group> groups;
    int hits = 0;
    for (const int number : numbers)
      for (const EngineHit& hit : alone(number, keyword, addresses)) {
        Group& group = groups[resource_of(hit, engines())];
        group.links.emplace(hit.engine, hit.link);
        group.titles.insert(hit.title);
        ++group.hits;
        ++hits;
      }
    ASSERT_GT(hits, 0);

    const std::vector<MergedRow> rows = run.search->rows();
    EXPECT_EQ(run.outcome().hits, hits);
    EXPECT_EQ(run.outcome().rows, static_cast<int>(rows.size()));
    ASSERT_EQ(rows.size(), groups.size());
    ASSERT_EQ(run.list.row_count(), static_cast<int>(rows.size()));
    const std::vector<EngineHit> merged_hits = run.search->hits();
    std::set<std::string> seen;
    for (const MergedRow& row : rows) {
      // A row's resource is read off any of its sources.
      EngineHit first;
      first.engine = row.sources.front().engine;
      first.link = row.sources.front().link;
      std::string key = resource_of(first, engines());
      if (key.starts_with("alone:")) {
        // A hit standing alone: found by its link among the engine's hits.
        for (const auto& [group_key, group] : groups)
          if (group_key.starts_with("alone:" + std::to_string(first.engine) + ":") &&
              group.links.begin()->second == first.link && !seen.contains(group_key))
            key = group_key;
      }
      SCOPED_TRACE(key);
      ASSERT_TRUE(groups.contains(key));
      EXPECT_TRUE(seen.insert(key).second) << "two rows for one resource";
      const Group& group = groups[key];
      ASSERT_EQ(row.sources.size(), group.links.size());
      for (const MergedSource& source : row.sources)
        EXPECT_EQ(source.link, group.links.at(source.engine)) << "engine " << source.engine;
      EXPECT_TRUE(std::is_sorted(
          row.sources.begin(), row.sources.end(),
          [](const MergedSource& a, const MergedSource& b) { return a.engine < b.engine; }));
      EXPECT_TRUE(group.titles.contains(row.title));
      EXPECT_EQ(row.hits, group.hits);
    }
    // The shared list shows the same rows, its 来源 cells naming the sources.
    for (int r = 0; r < run.list.row_count(); ++r) {
      const auto row = std::find_if(rows.begin(), rows.end(), [&](const MergedRow& m) {
        return m.id == run.list.item_value(r);
      });
      ASSERT_NE(row, rows.end());
      EXPECT_EQ(run.list.cell_text(r, kMergedTitle), row->title);
      EXPECT_EQ(run.list.cell_text(r, kMergedLink), row->link);
      EXPECT_EQ(source_count_of_cell(run.list.cell_text(r, kMergedSources)),
                static_cast<int>(row->sources.size()));
    }
  }

  static int count_of(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size()))
      ++count;
    return count;
  }

  static std::unique_ptr<SiteSimulator> sim_;
  static ServiceAddresses addresses_;
};

std::unique_ptr<SiteSimulator> AllEnginesTest::sim_;
ServiceAddresses AllEnginesTest::addresses_;

const std::vector<int> kAll = {1, 2, 3, 4, 5, 6};

// The sites list overlapping parts of one catalogue, writing info-hashes in
// hex and base32, upper and lower case (engine 3's only on its detail
// pages); two hits carry a broken hash and stand alone. The rows are the
// same whatever the parallel limit.
TEST_F(AllEnginesTest, ListsTheUnionOfTheEnginesSearchedAloneOneRowPerResource) {
  const std::string keyword = "overlap-badhash-x45";
  std::vector<std::set<std::vector<std::string>>> row_sets;
  for (const int parallel : {1, 4}) {
    SCOPED_TRACE(parallel);
    ServiceAddresses addresses = addresses_;
    addresses.parallel_requests = parallel;
    auto run = search(keyword, addresses);
    ASSERT_EQ(run->ended_count(), 1);
    EXPECT_TRUE(run->outcome().any_answered());
    expect_union_of_alone(*run, keyword, kAll, addresses);
    // Groups across engines exist, engine 3's among them.
    const std::vector<MergedRow> rows = run->search->rows();
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const MergedRow& row) {
      return row.sources.size() == 3 && row.sources[0].engine <= 3 && row.sources[2].engine >= 3;
    }));
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const MergedRow& row) {
      return row.sources.size() == 2 && row.sources[0].engine == 5;
    }));
    // Every cell of every row, whichever engine's pages came first.
    std::set<std::vector<std::string>> set;
    for (const MergedRow& row : rows) {
      std::vector<std::string> cells = {row.title,      row.date, row.size,
                                        row.popularity, row.link, row.state};
      for (const MergedSource& source : row.sources)
        cells.push_back(std::to_string(source.engine) + " " + source.link);
      set.insert(cells);
    }
    row_sets.push_back(set);
    // One outcome line per engine and one summary line.
    const std::string log = run->log.text();
    for (const EngineRow* engine : engines().offered())
      EXPECT_EQ(count_of(log, gbk("<<<") + gbk(engine->caption) + gbk("：")), 1) << log;
    EXPECT_EQ(count_of(log, gbk("<<<全部引擎搜索完毕：共")), 1);
    EXPECT_NE(log.find(gbk("没有引擎失败")), std::string::npos);
  }
  EXPECT_EQ(row_sets[0], row_sets[1]);
}

// One site stalls and one fails: the others complete, their rows all listed;
// the outcome lines say which failed and why; `ended` comes once.
TEST_F(AllEnginesTest, AStalledAndAFailingEngineHoldBackNoOther) {
  const std::string keyword = "overlap-stallsite2-failsite4-x24";
  auto run = search(keyword, addresses_);
  ASSERT_EQ(run->ended_count(), 1);
  const AllEnginesOutcome outcome = run->outcome();
  ASSERT_EQ(outcome.engines.size(), 6u);
  for (const EngineReport& report : outcome.engines) {
    SCOPED_TRACE(report.engine);
    const bool broken = report.engine == 2 || report.engine == 4;
    EXPECT_EQ(report.answered(), !broken);
    if (broken) {
      EXPECT_EQ(report.outcome.ending, SearchEnding::site_lost);
    }
  }
  EXPECT_TRUE(outcome.any_answered());
  expect_union_of_alone(*run, keyword, {1, 3, 5, 6}, addresses_);

  const std::string log = run->log.text();
  // Why: the engine's own last line (its site stopped answering).
  EXPECT_NE(log.find(gbk("<<<种子引擎2：失败（软件和服务器失联啦")), std::string::npos)
      << gbk_to_utf8(log);
  EXPECT_NE(log.find(gbk("<<<种子引擎4：失败（")), std::string::npos);
  EXPECT_NE(log.find(gbk("<<<种子引擎1：")), std::string::npos);
  EXPECT_NE(log.find(gbk("失败的引擎：种子引擎2、种子引擎4\r\n")), std::string::npos);
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(run->ended_count(), 1);
}

// Pause stops every engine: the rows already merged stay, nothing lands after
// `ended`, which comes once, after every engine's line.
TEST_F(AllEnginesTest, PauseStopsEveryEngine) {
  web_request(sim_->http_base() + "/sim/latency?ms=40");
  auto run = start("overlap-x400", addresses_);
  while (run->list.row_count() < 30) std::this_thread::sleep_for(5ms);
  run->search->pause();
  run->search->wait();
  web_request(sim_->http_base() + "/sim/latency?ms=0");
  ASSERT_EQ(run->ended_count(), 1);
  const AllEnginesOutcome outcome = run->outcome();
  EXPECT_TRUE(outcome.paused);
  EXPECT_LT(outcome.hits, 6 * 300);
  EXPECT_EQ(outcome.rows, run->list.row_count());
  const std::string log = run->log.text();
  EXPECT_GE(count_of(log, gbk("已暂停")), 2) << gbk_to_utf8(log);
  EXPECT_EQ(count_of(log, gbk("<<<全部引擎已暂停：")), 1);
  const int rows = run->list.row_count();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(run->list.row_count(), rows);
  EXPECT_EQ(run->log.text(), log);
  EXPECT_EQ(run->ended_count(), 1);
}

// A new search replaces the running one: nothing of the old one lands
// afterwards, and the old one's `ended` never comes.
TEST_F(AllEnginesTest, ANewSearchSupersedesTheRunningOne) {
  web_request(sim_->http_base() + "/sim/latency?ms=30");
  auto run = start("overlap-old-x300", addresses_);
  while (run->list.row_count() < 10) std::this_thread::sleep_for(5ms);
  std::atomic<int> old_endings = 0;
  {
    std::lock_guard lock(run->mutex);
    old_endings = static_cast<int>(run->endings.size());
  }
  run->log.clear();
  run->list.delete_all_rows();
  AllEnginesHooks hooks;
  hooks.keyword = [] { return std::string("overlap-new-x12"); };
  std::atomic<int> new_endings = 0;
  hooks.ended = [&](const AllEnginesOutcome&) { ++new_endings; };
  ASSERT_TRUE(run->search->start({}, hooks));
  run->search->wait();
  web_request(sim_->http_base() + "/sim/latency?ms=0");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(new_endings, 1);
  EXPECT_EQ(run->ended_count(), old_endings);
  for (int r = 0; r < run->list.row_count(); ++r)
    EXPECT_NE(run->list.cell_text(r, kMergedTitle).find("overlap-new"), std::string::npos)
        << run->list.cell_text(r, kMergedTitle);
  EXPECT_EQ(run->list.row_count(), static_cast<int>(run->search->rows().size()));
  EXPECT_EQ(count_of(run->log.text(), gbk("<<<全部引擎搜索完毕")), 1);
}

TEST_F(AllEnginesTest, AKeywordFoundNowhere) {
  auto run = search("nowhere0", addresses_);
  ASSERT_EQ(run->ended_count(), 1);
  EXPECT_EQ(run->outcome().hits, 0);
  EXPECT_EQ(run->list.row_count(), 0);
  EXPECT_EQ(run->list.column_count(), kMergedColumnCount);
  EXPECT_NE(run->log.text().find(gbk("共0条结果，合并为0行")), std::string::npos);
}

// With no site set at all: one line names the engines, nothing runs.
TEST_F(AllEnginesTest, EverySiteUnsetGivesOneLine) {
  auto run = search("anything", default_service_addresses());
  ASSERT_EQ(run->ended_count(), 1);
  EXPECT_FALSE(run->outcome().any_answered());
  EXPECT_EQ(run->outcome().engines.size(), 6u);
  EXPECT_EQ(run->log.text(),
            gbk("<<<种子引擎1、种子引擎2、种子引擎3、种子引擎4、网盘引擎1、网盘引擎2的站点还没有"
                "设置，已跳过；请到“站点设置”页添加它们的站点地址！\r\n"));
}

// Engines without a site are skipped in one line; the others run.
TEST_F(AllEnginesTest, EnginesWithoutASiteAreSkippedInOneLine) {
  ServiceAddresses addresses = addresses_;
  const ServiceAddresses defaults = default_service_addresses();
  for (const int number : {2, 6}) {
    const std::string key(engines().by_number(number)->services_key);
    addresses.sites[key] = defaults.sites.at(key);
  }
  auto run = search("overlap-x8", addresses, {1, 2, 6});
  ASSERT_EQ(run->ended_count(), 1);
  const std::string log = run->log.text();
  EXPECT_EQ(count_of(log, gbk("的站点还没有设置")), 1);
  EXPECT_NE(log.find(gbk("<<<种子引擎2、网盘引擎2的站点还没有设置")), std::string::npos);
  EXPECT_TRUE(run->outcome().any_answered());
  expect_union_of_alone(*run, "overlap-x8", {1}, addresses);
}

TEST_F(AllEnginesTest, EverySiteFailing) {
  ServiceAddresses addresses = addresses_;
  for (auto& [key, sites] : addresses.sites) sites = {sim_->http_base() + "/faulty/500/"};
  auto run = search("overlap-x8", addresses);
  ASSERT_EQ(run->ended_count(), 1);
  EXPECT_FALSE(run->outcome().any_answered()) << gbk_to_utf8(run->log.text());
  EXPECT_EQ(run->list.row_count(), 0);
  EXPECT_NE(run->log.text().find(gbk("失败的引擎：种子引擎1、种子引擎2、种子引擎3、种子引擎4、"
                                     "网盘引擎1、网盘引擎2\r\n")),
            std::string::npos)
      << gbk_to_utf8(run->log.text());
}

// Engine 3's detail pages never answer: each read ends at the time-out, the
// hits stand alone linking to their pages, and the line says so.
TEST_F(AllEnginesTest, DetailPagesThatNeverAnswerAreBoundedByTheTimeOut) {
  ServiceAddresses addresses = addresses_;
  addresses.timeout_seconds = 1;
  addresses.parallel_requests = 4;
  const auto started = std::chrono::steady_clock::now();
  auto run = search("overlap-stalldetail-x8", addresses, {1, 3});
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_EQ(run->ended_count(), 1);
  EXPECT_LT(took, 15s);
  const std::vector<MergedRow> rows = run->search->rows();
  int alone = 0;
  for (const MergedRow& row : rows)
    if (row.sources.size() == 1 && row.sources[0].engine == 3) {
      ++alone;
      EXPECT_NE(row.link.find("/wiki/stall-"), std::string::npos);
    }
  EXPECT_EQ(alone, 5);  // engine 3 lists 5 of the 8 hits
  const EngineReport three = run->outcome().engines[1];
  EXPECT_EQ(three.unresolved, 5);
  EXPECT_NE(run->log.text().find(gbk("5条仍为详情页")), std::string::npos);
}

// Slow detail pages: engine 3's hits are shown alone before their pages are
// read, then leave their rows for their groups; the list ends as if the pages
// had been quick, numbered 1, 2, … again.
TEST_F(AllEnginesTest, HitsShownAloneJoinTheirGroupsWhenTheirPagesAreRead) {
  ServiceAddresses addresses = addresses_;
  addresses.timeout_seconds = 10;
  web_request(sim_->http_base() + "/sim/latency?ms=2600");
  auto run = start("overlap-x8", addresses, {1, 3});
  bool seen_alone = false;
  while (run->search->running()) {
    for (const MergedRow& row : run->search->rows())
      seen_alone = seen_alone || row.link.find("/wiki/") != std::string::npos;
    std::this_thread::sleep_for(50ms);
  }
  web_request(sim_->http_base() + "/sim/latency?ms=0");
  EXPECT_TRUE(seen_alone);
  ASSERT_EQ(run->ended_count(), 1);
  expect_union_of_alone(*run, "overlap-x8", {1, 3}, addresses);
  for (int r = 0; r < run->list.row_count(); ++r)
    EXPECT_EQ(run->list.cell_text(r, kMergedId), std::to_string(r + 1));
}

// 12 000 hits over the torrent engines: nothing lost, every group one row.
TEST_F(AllEnginesTest, TwelveThousandHits) {
  ServiceAddresses addresses = addresses_;
  addresses.parallel_requests = 8;
  const std::string keyword = "overlap12000";
  auto run = search(keyword, addresses, {1, 2, 4});
  ASSERT_EQ(run->ended_count(), 1);
  expect_union_of_alone(*run, keyword, {1, 2, 4}, addresses);
}

TEST(EngineNumbers, AllOrAListOfOfferedNumbers) {
  const EngineList& engines = program_engines();
  const struct {
    std::string_view text;
    std::vector<int> numbers;
  } cases[] = {
      {"all", {1, 2, 3, 4, 5, 6}},
      {"1,3,4", {1, 3, 4}},
      {"6", {6}},
      {"4,1", {4, 1}},
      {"1,,3", {}},
      {"1,1", {}},
      {"0", {}},
      {"7", {}},
      {"1, 3", {}},
      {"", {}},
      {"ALL", {}},
      {"-1", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_engine_numbers(c.text, engines), c.numbers) << c.text;
}

}  // namespace
}  // namespace trovix
