// 种子引擎1 end to end: the POSTed form, the redirect it answers with, and the
// result pages of the search token, against the simulated site.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "search/engine_fixture.h"

namespace trovix::testing {
namespace {

const EngineRow& kEngine = kEngine1Row;

class Engine1 : public EngineTest {
 protected:
  static std::string start_line(const std::string& count, int pages) {
    return gbk("<<<1号种子引擎已启动,正在加载~\r\n<<<本次共检索到：") + count + gbk("条结果，约") +
           std::to_string(pages) + gbk("页，耗时！0.012秒\r\n");
  }
};

// The requests of a search for `keyword` (plain ASCII) that loads pages
// 1 … loaded, sorted: the form, then each result page once.
std::vector<std::string> requests_of(const std::string& keyword, int loaded) {
  static constexpr char kHex[] = "0123456789abcdef";
  // The token is the hex of the form field as sent: every byte escaped.
  std::string token;
  static constexpr char kUpperHex[] = "0123456789ABCDEF";
  for (const unsigned char c : keyword)
    for (const char sent : {'%', kUpperHex[c >> 4], kUpperHex[c & 0xF]}) {
      const auto byte = static_cast<unsigned char>(sent);
      token += {kHex[byte >> 4], kHex[byte & 0xF]};
    }
  std::vector<std::string> requests = {"POST /e1/"};
  for (int page = 1; page <= std::max(loaded, 1); ++page)
    requests.push_back("GET /e1/search/" + token + "/" + std::to_string(page) + "/1/0.html");
  std::sort(requests.begin(), requests.end());
  return requests;
}

TEST_F(Engine1, EveryPageTheCountCoversIsListedOnce) {
  const struct {
    const char* keyword;
    std::string count;  // as the start line shows it
    int pages;          // in the start line
    int loaded;         // result pages fetched and listed
    int rows;
  } cases[] = {
      {"t45", "45", 3, 3, 45},
      {"t40", "40", 2, 2, 40},
      {"t19", "19", 1, 1, 19},
      // The site counts 100 hits more than its pages hold: the pages past its
      // hits list nothing.
      {"overcount25", "125", 7, 7, 25},
      // A count that is not a number covers no page.
      {"textcount25", gbk("很多"), 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyword);
    const auto run = this->run(kEngine, c.keyword);
    EXPECT_EQ(run->log, start_line(c.count, c.pages) + progress(kEngine, 1, c.loaded) +
                            all_pages_loaded_line(c.loaded));
    EXPECT_EQ(run->outcome.ending, SearchEnding::all_loaded);
    ASSERT_EQ(run->rows(), c.rows);
    EXPECT_EQ(misnumbered_rows(*run), "");
    EXPECT_TRUE(bare_rows(*run).empty());
    // Page 1 is the page the form led to: it is not fetched again.
    EXPECT_EQ(run->requests, requests_of(c.keyword, c.loaded));
  }
}

TEST_F(Engine1, StopsAtTheSitesPageLimit) {
  const auto run = this->run(kEngine, "t5000");
  EXPECT_EQ(run->log, start_line("5000", 250) + progress(kEngine, 1, 100) +
                          gbk("<<<已达到搜索上限，请更换搜索关键词！\r\n"));
  EXPECT_EQ(run->outcome.ending, SearchEnding::all_loaded);
  ASSERT_EQ(run->rows(), 2000);
  EXPECT_EQ(misnumbered_rows(*run), "");
  EXPECT_TRUE(bare_rows(*run).empty());
  EXPECT_EQ(run->requests, requests_of("t5000", 100));
}

TEST_F(Engine1, RowsCarryTheHitsFacts) {
  const auto run = this->run(kEngine, "t45");
  ASSERT_EQ(run->rows(), 45);
  for (int row : {0, 19, 20, 39, 44}) {
    SCOPED_TRACE(row);
    const std::string title = run->cell(row, 1);
    EXPECT_NE(title.find("t45"), std::string::npos);
    EXPECT_EQ(title.find('<'), std::string::npos) << title;
    EXPECT_EQ(run->cell(row, 2).size(), 10u);  // 2024-05-17
    EXPECT_FALSE(run->cell(row, 3).empty());
    EXPECT_FALSE(run->cell(row, 4).empty());
    EXPECT_EQ(run->cell(row, 5).rfind("magnet:?xt=urn:btih:", 0), 0u) << run->cell(row, 5);
  }
  // Each page lists other hits than the page before.
  EXPECT_NE(run->cell(0, 5), run->cell(20, 5));
  EXPECT_NE(run->cell(20, 5), run->cell(40, 5));
}

TEST_F(Engine1, TitleCleanUpRespectsLetterCase) {
  const auto run = this->run(kEngine, "fixture45");
  ASSERT_EQ(run->rows(), 45);
  EXPECT_EQ(run->cell(0, 1), "Foo Bar");
  EXPECT_EQ(run->cell(1, 1), "<B>Up</B> Case");
}

TEST_F(Engine1, KeywordIsPostedWithEveryByteEscaped) {
  // The simulated site shows the form field as it arrived in the first title.
  const struct {
    std::string keyword;
    std::string sent;
  } cases[] = {
      {"echoform ab", "%65%63%68%6F%66%6F%72%6D%20%61%62"},
      {gbk("echoform电影"), "%65%63%68%6F%66%6F%72%6D%E7%94%B5%E5%BD%B1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    const auto run = this->run(kEngine, c.keyword);
    ASSERT_EQ(run->rows(), 25);
    EXPECT_EQ(run->cell(0, 1), c.sent);
  }
}

TEST_F(Engine1, PauseTakesEffectAfterThePageBeingFetched) {
  // Pause is raised while page 3 is fetched: its rows are still listed. When
  // page 3 is the last, the search has ended before the stop flag is read.
  const struct {
    const char* keyword;
    int pages;
    std::string closing;
    SearchEnding ending;
  } cases[] = {
      {"t200", 10, pages_loaded_line(3), SearchEnding::paused},
      {"t60", 3, all_pages_loaded_line(3), SearchEnding::all_loaded},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyword);
    const auto run = this->run(kEngine, c.keyword, pause_on(page_progress_line(kEngine, 3)));
    EXPECT_EQ(run->log, start_line(std::string(c.keyword).substr(1), c.pages) +
                            progress(kEngine, 1, 3) + c.closing);
    EXPECT_EQ(run->rows(), 60);
    EXPECT_TRUE(bare_rows(*run).empty());
    EXPECT_EQ(run->outcome.ending, c.ending);
  }
}

TEST_F(Engine1, EndingsWithoutResults) {
  const std::string lost = gbk("<<<软件和服务器失联啦，请重试！\r\n");
  const struct {
    const char* keyword;
    std::string log;
    SearchEnding ending;
  } cases[] = {
      {"t0", gbk("<<<好像什么都没有找到，换一个搜索引擎试试吧~\r\n"), SearchEnding::nothing_found},
      {"nomarker45", lost, SearchEnding::site_lost},
      {"noredirect45", lost, SearchEnding::site_lost},
      {"reset45", lost, SearchEnding::site_lost},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyword);
    const auto run = this->run(kEngine, c.keyword);
    EXPECT_EQ(run->log, c.log);
    EXPECT_EQ(run->outcome.closing_line, c.log);
    EXPECT_EQ(run->rows(), 0);
    EXPECT_EQ(run->outcome.ending, c.ending);
    // The engine's columns are in place whatever the ending.
    EXPECT_EQ(run->list.column_count(), 6);
  }
}

TEST_F(Engine1, UnreachableSiteEndsAsLostConnection) {
  ServiceAddresses saved = addresses_;
  use_sites(kEngine, {"http://127.0.0.1:1/"});
  const auto run = this->run(kEngine, "t45");
  addresses_ = saved;
  EXPECT_EQ(run->log, gbk("<<<软件和服务器失联啦，请重试！\r\n"));
  EXPECT_EQ(run->outcome.ending, SearchEnding::site_lost);
}

TEST_F(Engine1, DamagedPagesListTheHitsTheyHold) {
  // A page cut half way lists the hits it has, no row stands in for the
  // others, and the search goes on.
  {
    const auto run = this->run(kEngine, "cutpage2x65");
    EXPECT_EQ(run->log, start_line("65", 4) + progress(kEngine, 1, 4) + all_pages_loaded_line(4));
    EXPECT_LT(run->rows(), 65);
    EXPECT_GT(run->rows(), 45);
    EXPECT_EQ(misnumbered_rows(*run), "");
    EXPECT_TRUE(bare_rows(*run).empty());
    EXPECT_NE(run->cell(run->rows() - 1, 1).find("cutpage2x65"), std::string::npos);
  }
  // A 10 MB page and a page with invalid GBK bytes in its titles are read as
  // any other page.
  for (const char* keyword : {"bigpage25", "badgbk25"}) {
    SCOPED_TRACE(keyword);
    const auto run = this->run(kEngine, keyword);
    EXPECT_EQ(run->log, start_line("25", 2) + progress(kEngine, 1, 2) + all_pages_loaded_line(2));
    ASSERT_EQ(run->rows(), 25);
    EXPECT_TRUE(bare_rows(*run).empty());
  }
}

TEST_F(Engine1, AwkwardKeywordsReachTheSiteIntact) {
  // Every byte is escaped in the form body, so nothing in the keyword can
  // change the request; the catalogue's count rule still applies.
  // A title holding a line break cannot match the result pattern: such hits
  // are not listed, and no row stands in for them.
  const struct {
    std::string keyword;
    int rows;
  } cases[] = {{"a/b?c#d%e f 25", 25}, {"x\r\ny25", 0}, {gbk("中文 电影25"), 25}};
  for (const auto& [keyword, rows] : cases) {
    SCOPED_TRACE(keyword);
    const auto run = this->run(kEngine, keyword);
    EXPECT_EQ(run->log, start_line("25", 2) + progress(kEngine, 1, 2) + all_pages_loaded_line(2));
    EXPECT_EQ(run->rows(), rows);
    EXPECT_EQ(run->outcome.ending, SearchEnding::all_loaded);
  }
}

}  // namespace
}  // namespace trovix::testing
