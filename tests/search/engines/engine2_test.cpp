// 种子引擎2 end to end: keyword and page number in the query string, against
// the simulated site.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "search/engine_fixture.h"

namespace trovix::testing {
namespace {

const EngineRow& kEngine = kEngine2Row;

class Engine2 : public EngineTest {
 protected:
  // The site writes its time as "0.012 " (with a space before "秒").
  static std::string start_line(const std::string& count, int pages) {
    return gbk("<<<2号种子引擎已启动,正在加载~\r\n<<<本次共检索到：") + count + gbk("条结果，约") +
           std::to_string(pages) + gbk("页！用时0.012秒\r\n");
  }
};

TEST_F(Engine2, EveryPageTheCountCoversIsListedOnce) {
  const struct {
    const char* keyword;
    std::string count;  // as the start line shows it
    int pages;          // in the start line, and the pages listed
    int rows;
  } cases[] = {
      {"t19", "19", 1, 19},
      {"t39", "39", 2, 39},
      {"t40", "40", 2, 40},
      {"t45", "45", 3, 45},
      // The site counts 100 hits more than its pages hold: the pages past its
      // hits list nothing.
      {"overcount25", "125", 7, 25},
      // A count that is not a number covers no page: the search ends at once.
      {"textcount25", gbk("很多"), 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyword);
    const auto run = this->run(kEngine, c.keyword);
    EXPECT_EQ(run->log, start_line(c.count, c.pages) + progress(kEngine, 1, c.pages) +
                            all_pages_loaded_line(c.pages));
    EXPECT_EQ(run->outcome.ending, SearchEnding::all_loaded);
    ASSERT_EQ(run->rows(), c.rows);
    EXPECT_EQ(misnumbered_rows(*run), "");
    EXPECT_TRUE(bare_rows(*run).empty());
    // The first request is page 1: it is not fetched again.
    std::vector<std::string> requests;
    for (int page = 1; page <= std::max(c.pages, 1); ++page)
      requests.push_back("GET /e2/search?keyword=" + std::string(c.keyword) +
                         "&p=" + std::to_string(page));
    std::sort(requests.begin(), requests.end());
    EXPECT_EQ(run->requests, requests);
  }
}

TEST_F(Engine2, AKeywordChangedAfterTheFirstRequestIsAskedForFromPageOne) {
  // The count comes from "t45"; the box then says "t25", whose pages are
  // fetched, page 1 included.
  MemoryResultsList list;
  std::string log;
  int reads = 0;
  std::stop_source pause;
  SearchContext context{
      kEngine,
      [&] { return std::string(reads++ == 0 ? "t45" : "t25"); },
      list,
      [&](std::string_view text) { log += text; },
      pause.get_token(),
      addresses_,
  };
  take_requests(*sim_);
  log += kEngine.entry(context).closing_line;
  std::vector<std::string> requests = take_requests(*sim_);
  std::sort(requests.begin(), requests.end());
  EXPECT_EQ(requests, (std::vector<std::string>{
                          "GET /e2/search?keyword=t25&p=1", "GET /e2/search?keyword=t25&p=2",
                          "GET /e2/search?keyword=t25&p=3", "GET /e2/search?keyword=t45&p=1"}));
  EXPECT_EQ(log, start_line("45", 3) + progress(kEngine, 1, 3) + all_pages_loaded_line(3));
  ASSERT_EQ(list.row_count(), 25);
  EXPECT_NE(list.cell_text(0, 1).find("t25"), std::string::npos);
}

TEST_F(Engine2, RowsCarryTheHitsFacts) {
  const auto run = this->run(kEngine, "fixture45");
  ASSERT_EQ(run->rows(), 45);
  EXPECT_EQ(run->cell(0, 1), "Foo Bar");
  for (int row : {1, 19, 20, 44}) {
    SCOPED_TRACE(row);
    const std::string title = run->cell(row, 1);
    EXPECT_NE(title.find("fixture45"), std::string::npos);
    EXPECT_EQ(title.find('<'), std::string::npos) << title;
    EXPECT_EQ(run->cell(row, 2).size(), 10u);
    EXPECT_FALSE(run->cell(row, 3).empty());
    EXPECT_EQ(run->cell(row, 4).rfind("magnet:?xt=urn:btih:", 0), 0u) << run->cell(row, 4);
  }
}

TEST_F(Engine2, KeywordIsSentAsEscapedUtf8KeepingUnreservedBytes) {
  // The simulated site shows the query value as it arrived in the first title.
  const struct {
    std::string keyword;
    std::string sent;
  } cases[] = {
      {"echoform a b", "echoform%20a%20b"},
      {"echoform-._~/+", "echoform-.%5F%7E%2F%2B"},
      {gbk("echoform电影"), "echoform%E7%94%B5%E5%BD%B1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    const auto run = this->run(kEngine, c.keyword + "45");
    ASSERT_EQ(run->rows(), 45);
    EXPECT_EQ(run->cell(0, 1), c.sent + "45");
  }
}

TEST_F(Engine2, PauseTakesEffectAtTheNextPass) {
  // The progress line follows the fetch: Pause raised then still lists the
  // page's rows.
  const auto run = this->run(kEngine, "t200", pause_on(page_progress_line(kEngine, 2)));
  EXPECT_EQ(run->log, start_line("200", 10) + progress(kEngine, 1, 2) + pages_loaded_line(2));
  EXPECT_EQ(run->rows(), 40);
  EXPECT_EQ(run->outcome.ending, SearchEnding::paused);
}

TEST_F(Engine2, EndingsWithoutResults) {
  const struct {
    const char* keyword;
    std::string log;
    SearchEnding ending;
  } cases[] = {
      // The one line without "<<<".
      {"t0", gbk("好像什么都没有找到，换一个搜索引擎试试吧~\r\n"), SearchEnding::nothing_found},
      {"nomarker45", gbk("<<<软件和服务器失联啦，请更换搜索引擎！\r\n"), SearchEnding::site_lost},
      {"reset45", gbk("<<<软件和服务器失联啦，请更换搜索引擎！\r\n"), SearchEnding::site_lost},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyword);
    const auto run = this->run(kEngine, c.keyword);
    EXPECT_EQ(run->log, c.log);
    EXPECT_EQ(run->rows(), 0);
    EXPECT_EQ(run->outcome.closing_line, c.log);
    EXPECT_EQ(run->outcome.ending, c.ending);
    EXPECT_EQ(run->list.column_count(), 5);
  }
}

TEST_F(Engine2, DamagedPagesListTheHitsTheyHold) {
  {
    const auto run = this->run(kEngine, "cutpage2x65");
    EXPECT_EQ(run->log, start_line("65", 4) + progress(kEngine, 1, 4) + all_pages_loaded_line(4));
    EXPECT_LT(run->rows(), 65);
    EXPECT_GT(run->rows(), 45);
    EXPECT_EQ(misnumbered_rows(*run), "");
    EXPECT_TRUE(bare_rows(*run).empty());
  }
  for (const char* keyword : {"bigpage45", "badgbk45"}) {
    SCOPED_TRACE(keyword);
    const auto run = this->run(kEngine, keyword);
    EXPECT_EQ(run->log, start_line("45", 3) + progress(kEngine, 1, 3) + all_pages_loaded_line(3));
    ASSERT_EQ(run->rows(), 45);
    EXPECT_TRUE(bare_rows(*run).empty());
  }
}

TEST_F(Engine2, AwkwardKeywordsReachTheSiteIntact) {
  // A title holding a line break cannot match the result pattern: such hits
  // are not listed, and no row stands in for them.
  const struct {
    std::string keyword;
    int rows;
  } cases[] = {{"a/b?c#d%e&p=9 45", 45}, {"x\r\ny45", 0}, {gbk("中文 电影45"), 45}};
  for (const auto& [keyword, rows] : cases) {
    SCOPED_TRACE(keyword);
    const auto run = this->run(kEngine, keyword);
    EXPECT_EQ(run->log, start_line("45", 3) + progress(kEngine, 1, 3) + all_pages_loaded_line(3));
    EXPECT_EQ(run->rows(), rows);
    // The keyword box is read for the first request and again for every page;
    // page 1 comes from the first answer.
    EXPECT_EQ(run->keyword_reads, 4);
    EXPECT_EQ(run->requests.size(), 3u);
  }
}

}  // namespace
}  // namespace trovix::testing
