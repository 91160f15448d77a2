// 种子引擎3 end to end: script-written titles and detail-page links, against
// the simulated site.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "search/engine_fixture.h"
#include "web/codec.h"
#include "web/text_ops.h"
#include "web/web_request.h"

namespace trovix::testing {
namespace {

const EngineRow& kEngine = kEngine3Row;

class Engine3 : public EngineTest {
 protected:
  // The site writes "About 25 results in 12 milliseconds": both texts keep
  // the space before the next word.
  static std::string start_line(const std::string& count, int pages,
                                const std::string& time = "12 ") {
    return gbk("<<<3号种子引擎已启动,正在加载~\r\n<<<本次共检索到：") + count + gbk("条结果，约") +
           std::to_string(pages) + gbk("页！用时") + time + "\r\n";
  }
  static std::string done_line() { return gbk("<<<加载完成！\r\n"); }
};

TEST_F(Engine3, PagesTheCountCoversAreListedUntilAShortPage) {
  const struct {
    const char* keyword;
    std::string count;  // as the start line shows it
    int pages;          // in the start line
    int loaded;         // pages fetched and listed
    bool done;          // ended on a page with fewer hits than a full page
  } cases[] = {
      // Page 3 holds 5 hits: listed, without a progress line.
      {"t25", "25 ", 3, 3, true},
      {"t9", "9 ", 1, 1, true},
      // Whole pages: the count's last page ends the search silently.
      {"t40", "40 ", 4, 4, false},
      // The site fills every page: every page the count covers is listed.
      {"fullpages25", "25 ", 3, 3, false},
      // The count says 100 hits more than the site has: its short page ends it.
      {"overcount25", "125 ", 13, 3, true},
      // A count that cannot be read still loads page 1.
      {"textcount25", gbk("很多") + " ", 1, 1, false},
  };
  // One request at a time: a page past a short one is never asked for.
  const int parallel = addresses_.parallel_requests;
  addresses_.parallel_requests = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyword);
    const auto run = this->run(kEngine, c.keyword);
    const int full_pages = c.done ? c.loaded - 1 : c.loaded;
    EXPECT_EQ(run->log, start_line(c.count, c.pages) + progress(kEngine, 1, full_pages) +
                            (c.done ? done_line() : ""));
    EXPECT_EQ(run->outcome.ending, SearchEnding::all_loaded);
    EXPECT_EQ(misnumbered_rows(*run), "");
    for (int row = 0; row < run->rows(); ++row) ASSERT_FALSE(run->cell(row, 1).empty()) << row;
    const std::string keyword = c.keyword;
    const int hits = std::string_view(c.keyword).starts_with("fullpages") ? c.loaded * 10
                     : std::string_view(c.keyword).starts_with("textcount")
                         ? 10
                         : std::stoi(keyword.substr(keyword.find_first_of("0123456789")));
    EXPECT_EQ(run->rows(), std::min(hits, c.loaded * 10));
    // The first result page is page 1: it is fetched once.
    std::vector<std::string> requests;
    for (int page = 1; page <= c.loaded; ++page)
      requests.push_back("GET /e3/search/" + keyword + "/" + std::to_string(page) + "-1.html");
    std::sort(requests.begin(), requests.end());
    EXPECT_EQ(run->requests, requests);
  }
  addresses_.parallel_requests = parallel;
}

TEST_F(Engine3, TitlesAreDecodedAndLinksLeadToDetailPages) {
  const auto run = this->run(kEngine, "fixture4");
  ASSERT_EQ(run->rows(), 4);
  // Two quoted pieces of UTF-8 escapes joined by "+", with <b> markup inside;
  // an escaped "+" belongs to the title.
  EXPECT_EQ(run->cell(0, 1), gbk("中文标题 A+B"));
  EXPECT_EQ(run->cell(0, 5), site(kEngine) + "/wiki/abc.html");
  for (int row = 1; row < 4; ++row) {
    SCOPED_TRACE(row);
    EXPECT_NE(run->cell(row, 1).find("fixture4"), std::string::npos) << run->cell(row, 1);
    EXPECT_EQ(run->cell(row, 1).find('<'), std::string::npos);
    EXPECT_EQ(run->cell(row, 2).size(), 10u);
    EXPECT_FALSE(run->cell(row, 3).empty());
    EXPECT_FALSE(run->cell(row, 4).empty());
    EXPECT_EQ(run->cell(row, 5).rfind(site(kEngine) + "/wiki/", 0), 0u);
  }
  // The detail pages carry the magnet link in their "Magnet Link" panel.
  EXPECT_EQ(text_between(WebRequest(run->cell(0, 5)), kEngine.magnet_left_marker,
                         kEngine.magnet_right_marker),
            "magnet:?xt=urn:btih:0123");
  const std::string detail = run->cell(1, 5);
  const std::string hash = detail.substr(detail.size() - 45, 40);
  EXPECT_EQ(
      text_between(WebRequest(detail), kEngine.magnet_left_marker, kEngine.magnet_right_marker),
      "magnet:?xt=urn:btih:" + hash);
  const auto removed = this->run(kEngine, "nopanel4");
  ASSERT_EQ(removed->rows(), 4);
  const std::string removed_page = WebRequest(removed->cell(0, 5));
  EXPECT_NE(removed_page.find("</html>"), std::string::npos);
  EXPECT_EQ(text_between(removed_page, kEngine.magnet_left_marker, kEngine.magnet_right_marker),
            "");
  // A Chinese keyword comes back in the titles as the same GBK text.
  const std::string keyword = gbk("电影 合集4");
  const auto chinese = this->run(kEngine, keyword);
  ASSERT_EQ(chinese->rows(), 4);
  EXPECT_NE(chinese->cell(0, 1).find(keyword), std::string::npos);
}

TEST_F(Engine3, PauseIsReadBeforeEachPage) {
  const auto run = this->run(kEngine, "fullpages100", pause_on(page_progress_line(kEngine, 2)));
  EXPECT_EQ(run->log,
            start_line("100 ", 10) + progress(kEngine, 1, 2) + gbk("<<<本次加载完毕！\r\n"));
  EXPECT_EQ(run->rows(), 20);
  EXPECT_EQ(run->outcome.ending, SearchEnding::paused);
}

TEST_F(Engine3, PagesWithoutHitsEndTheSearchWithoutARow) {
  // No count still loads page 1; a page without hits, cut off or refused
  // ends the search with no row. The site answered: its pages are listed.
  for (const char* keyword : {"nomarker25", "reset25"}) {
    SCOPED_TRACE(keyword);
    const auto run = this->run(kEngine, keyword);
    EXPECT_EQ(run->log, start_line("", 1, "") + done_line());
    EXPECT_EQ(run->rows(), 0);
    EXPECT_EQ(run->outcome.ending, SearchEnding::all_loaded);
  }
  const auto cut = this->run(kEngine, "cutpage2x25");
  EXPECT_EQ(cut->log.rfind(done_line()), cut->log.size() - done_line().size());
  EXPECT_GT(cut->rows(), 10);
  EXPECT_LT(cut->rows(), 20);
  EXPECT_TRUE(bare_rows(*cut).empty());
}

TEST_F(Engine3, DamagedPagesAreReadLikeOthers) {
  for (const char* keyword : {"bigpage25", "badgbk25"}) {
    SCOPED_TRACE(keyword);
    const auto run = this->run(kEngine, keyword);
    EXPECT_EQ(run->log, start_line("25 ", 3) + progress(kEngine, 1, 2) + done_line());
    EXPECT_EQ(run->rows(), 25);
  }
}

TEST_F(Engine3, AwkwardKeywordsGoIntoThePathAsTyped) {
  // A space, CR LF and Chinese text reach the site; "/" is part of the path
  // the site reads; "?" and "#" cut the path short, so the site has no such
  // page.
  const struct {
    std::string keyword;
    bool found;
  } cases[] = {
      {"a b25", true},  {gbk("中文 电影25"), true}, {"a/b25", true},    {"a%zz25", true},
      {"a?b25", false}, {"a#b25", false},           {"a\r\nb25", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyword);
    const auto run = this->run(kEngine, c.keyword);
    if (c.found) {
      EXPECT_EQ(run->log, start_line("25 ", 3) + progress(kEngine, 1, 2) + done_line());
      EXPECT_EQ(run->rows(), 25);
    } else {
      // Whatever the site makes of it, the search ends on an empty title.
      EXPECT_EQ(run->log.rfind(done_line()), run->log.size() - done_line().size());
    }
    EXPECT_EQ(run->outcome.ending, SearchEnding::all_loaded);
  }
}

}  // namespace
}  // namespace trovix::testing
