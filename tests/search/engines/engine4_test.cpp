// 种子引擎4 end to end: pages by keyword and number until the site's "Page not
// found" page, against the simulated site.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "search/engine_fixture.h"

namespace trovix::testing {
namespace {

const EngineRow& kEngine = kEngine4Row;

class Engine4 : public EngineTest {
 protected:
  static std::string start_line() { return gbk("<<<4号种子引擎已启动,正在加载~\r\n"); }
};

TEST_F(Engine4, PagesUntilTheSiteSaysPageNotFoundOrListsNoHit) {
  const struct {
    const char* keyword;
    int listed;  // pages listed before the one that ends the search
    int rows;
  } cases[] = {
      {"t23", 3, 23},
      {"t30", 3, 30},
      {"t0", 0, 0},
      // A title on page 2 mentions the phrase: that page ends the search.
      {"pnftitle25", 1, 10},
      // Past its hits the site serves empty pages: the first one ends it.
      {"emptyend25", 3, 25},
      {"emptyend30", 3, 30},
  };
  // One request at a time: no page past the end is asked for.
  const int parallel = addresses_.parallel_requests;
  addresses_.parallel_requests = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyword);
    const auto run = this->run(kEngine, c.keyword);
    // The closing line counts the page that ended the search too.
    EXPECT_EQ(run->log,
              start_line() + progress(kEngine, 1, c.listed) + pages_loaded_line(c.listed + 1));
    EXPECT_EQ(run->outcome.ending, SearchEnding::all_loaded);
    ASSERT_EQ(run->rows(), c.rows);
    EXPECT_EQ(misnumbered_rows(*run), "");
    EXPECT_TRUE(bare_rows(*run).empty());
    // Page 1 is the first request; each page is asked for once.
    std::vector<std::string> requests;
    for (int page = 1; page <= c.listed + 1; ++page)
      requests.push_back("GET /e4/search/" + std::string(c.keyword) + "_ctime_" +
                         std::to_string(page) + ".html");
    std::sort(requests.begin(), requests.end());
    EXPECT_EQ(run->requests, requests);
  }
  addresses_.parallel_requests = parallel;
}

TEST_F(Engine4, RowsCarryTheHitsFacts) {
  const auto run = this->run(kEngine, "fixture12");
  ASSERT_EQ(run->rows(), 12);
  // Only the closing tag goes, in any letter case.
  EXPECT_EQ(run->cell(0, 1), "<span>Foo Bar");
  for (int row : {1, 11}) {
    SCOPED_TRACE(row);
    EXPECT_NE(run->cell(row, 1).find("fixture12"), std::string::npos) << run->cell(row, 1);
    EXPECT_EQ(run->cell(row, 1).find('<'), std::string::npos);
    EXPECT_EQ(run->cell(row, 2).size(), 10u);
    EXPECT_FALSE(run->cell(row, 3).empty());
    EXPECT_FALSE(run->cell(row, 4).empty());
    EXPECT_EQ(run->cell(row, 5).rfind("magnet:?xt=urn:btih:", 0), 0u);
  }
}

TEST_F(Engine4, PauseDuringPageFiveListsThatPageFirst) {
  const auto run = this->run(kEngine, "t100", pause_on(page_progress_line(kEngine, 5)));
  EXPECT_EQ(run->log, start_line() + progress(kEngine, 1, 5) + pages_loaded_line(5));
  EXPECT_EQ(run->rows(), 50);
  EXPECT_TRUE(bare_rows(*run).empty());
  EXPECT_EQ(run->outcome.ending, SearchEnding::paused);
}

TEST_F(Engine4, APageWithoutHitsEndsTheSearchAtOnce) {
  // Pages without the end phrase, or without any body, hold no hit: the
  // first one ends the search instead of a hundred pages of empty rows. The
  // site answered: its pages are listed.
  for (const char* keyword : {"nomarker25", "reset25"}) {
    SCOPED_TRACE(keyword);
    const auto run = this->run(kEngine, keyword);
    EXPECT_EQ(run->log, start_line() + pages_loaded_line(1));
    EXPECT_EQ(run->rows(), 0);
    EXPECT_EQ(run->outcome.ending, SearchEnding::all_loaded);
  }
}

TEST_F(Engine4, DamagedPagesAreReadLikeOthers) {
  for (const char* keyword : {"bigpage25", "badgbk25"}) {
    SCOPED_TRACE(keyword);
    const auto run = this->run(kEngine, keyword);
    EXPECT_EQ(run->log, start_line() + progress(kEngine, 1, 3) + pages_loaded_line(4));
    EXPECT_EQ(run->rows(), 25);
  }
  // A page cut half way lists the hits it holds; the search goes on.
  const auto cut = this->run(kEngine, "cutpage2x25");
  EXPECT_EQ(cut->log, start_line() + progress(kEngine, 1, 3) + pages_loaded_line(4));
  EXPECT_GT(cut->rows(), 15);
  EXPECT_LT(cut->rows(), 25);
  EXPECT_TRUE(bare_rows(*cut).empty());
}

TEST_F(Engine4, AwkwardKeywordsGoIntoThePathAsTyped) {
  // A space, CR LF, "#", "/", "%" and Chinese text reach the site; "?" starts
  // the query, so the site has no such page and its empty answer ends the
  // search.
  const struct {
    std::string keyword;
    bool found;
  } cases[] = {
      {"a b25", true}, {"a\r\nb25", true}, {gbk("中文 电影25"), true},
      {"a/b25", true}, {"a%zz25", true},   {"a?b25", false},
      {"a#b25", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyword);
    const auto run = this->run(kEngine, c.keyword);
    if (c.found) {
      EXPECT_EQ(run->log, start_line() + progress(kEngine, 1, 3) + pages_loaded_line(4));
      EXPECT_EQ(run->rows(), 25);
    } else {
      EXPECT_EQ(run->log, start_line() + pages_loaded_line(1));
      EXPECT_EQ(run->rows(), 0);
    }
    EXPECT_EQ(run->outcome.ending, SearchEnding::all_loaded);
  }
}

}  // namespace
}  // namespace trovix::testing
