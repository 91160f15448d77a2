// 网盘引擎2 end to end against the simulated share index over HTTPS: the hit
// count from the first page, then a redirect page and a share page per row.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "search/engine_common.h"
#include "search/engine_fixture.h"
#include "web/codec.h"
#include "web/text_ops.h"

namespace trovix {
namespace {

class Engine6 : public testing::EngineTest {
 protected:
  static std::unique_ptr<testing::EngineRun> run(const std::string& keyword,
                                                 int pause_on_page = 0) {
    return EngineTest::run(
        kEngine6Row, keyword,
        pause_on_page > 0 ? pause_on(page_progress_line(kEngine6Row, pause_on_page)) : LogHook{});
  }

  // The start lines and the progress lines of `pages` loaded pages.
  static std::string log_of(const std::string& count, int pages) {
    return gbk("<<<2号网盘引擎已启动,正在加载~\r\n<<<本次共检索到：") + count + gbk("条结果\r\n") +
           progress(kEngine6Row, 1, pages);
  }
};

bool looks_like_a_date(const std::string& text) {
  return text.size() == 10 && text[4] == '-' && text[7] == '-';
}

// Every page the count covers is listed, a short last page included, and
// page 1 comes from the first request. Shares live on the HTTPS site; every
// third one is gone.
TEST_F(Engine6, EveryPageTheCountCoversIsListedOnce) {
  ASSERT_EQ(site(kEngine6Row).rfind("https://", 0), 0u);
  const struct {
    const char* keyword;
    const char* hex;  // of the keyword, as the hits' tokens carry it
    int pages;
    int rows;
  } cases[] = {
      {"t25", "743235", 3, 25},
      {"t9", "7439", 1, 9},
      {"t40", "743430", 4, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyword);
    const auto result = run(c.keyword);
    EXPECT_EQ(result->log,
              log_of(std::string(c.keyword).substr(1), c.pages) + all_pages_loaded_line(c.pages));
    EXPECT_EQ(result->outcome.ending, SearchEnding::all_loaded);
    ASSERT_EQ(result->list.column_count(), 5);
    ASSERT_EQ(result->list.row_count(), c.rows);
    std::vector<std::string> requests;
    for (int page = 1; page <= c.pages; ++page)
      requests.push_back("GET /e6/share/o1kw" + std::string(c.keyword) + "pg" +
                         std::to_string(page));
    for (int i = 0; i < c.rows; ++i) {
      SCOPED_TRACE(i);
      const std::string token = std::string(c.hex) + "-" + std::to_string(i);
      EXPECT_EQ(result->cell(i, 0), number_to_text(i + 1));
      EXPECT_NE(find_text(result->cell(i, 1), c.keyword), -1);
      EXPECT_TRUE(looks_like_a_date(result->cell(i, 2)));
      EXPECT_EQ(result->cell(i, 3), sim_->https_base() + "/e6/s/" + token);
      EXPECT_EQ(result->cell(i, 4), gbk(i % 3 == 2 ? "无效" : "有效"));
      requests.push_back("GET /e6/redirect/file?id=" + token);
      requests.push_back("GET /e6/s/" + token);
    }
    std::sort(requests.begin(), requests.end());
    EXPECT_EQ(result->requests, requests);
  }
}

TEST_F(Engine6, NoOrUnreadableCountsLoadNoPage) {
  struct Case {
    std::string keyword;
    std::string logged_count;
  };
  const Case cases[] = {
      {"t0", "0"},
      {"nomarker", "0"},  // no count on the page
      {"reset", "0"},     // the page breaks off before its count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    const auto result = run(c.keyword);
    EXPECT_EQ(result->log, log_of(c.logged_count, 0) + all_pages_loaded_line(0));
    EXPECT_EQ(result->outcome.ending, SearchEnding::all_loaded);  // the site answered
    EXPECT_EQ(result->list.row_count(), 0);
  }
  // The site writes "1,234": the comma ends the number, so one page is read.
  const auto comma = run("x1234");
  EXPECT_EQ(comma->log, log_of("1", 1) + all_pages_loaded_line(1));
  EXPECT_EQ(comma->list.row_count(), 10);
}

TEST_F(Engine6, PauseFinishesThePageBeingLoaded) {
  const auto result = run("t45", 2);
  EXPECT_EQ(result->log, log_of("45", 2) + pages_loaded_line(2));
  EXPECT_EQ(result->outcome.ending, SearchEnding::paused);
  ASSERT_EQ(result->list.row_count(), 20);
  EXPECT_EQ(result->cell(19, 4), gbk("有效"));
}

// A count above the hits the pages hold lists the hits there are: no row and
// no redirect request stand in for the missing ones. Shares whose redirect
// page names none are invalid; a share that cannot be fetched counts as valid.
TEST_F(Engine6, ShareStatesWhenTheShareCannotBeReached) {
  const auto short_page = run("overcount15");  // says 25 hits, lists 15
  EXPECT_EQ(short_page->log, log_of("25", 3) + all_pages_loaded_line(3));
  ASSERT_EQ(short_page->list.row_count(), 15);
  EXPECT_TRUE(testing::bare_rows(*short_page).empty());
  for (const std::string& request : short_page->requests)
    EXPECT_FALSE(request.ends_with("id=")) << request;
  EXPECT_EQ(std::count_if(short_page->requests.begin(), short_page->requests.end(),
                          [](const std::string& r) { return r.find("/redirect/") != r.npos; }),
            15);

  const auto unlinked = run("nolink12");
  ASSERT_EQ(unlinked->list.row_count(), 12);
  EXPECT_EQ(unlinked->cell(0, 3), "");
  EXPECT_EQ(unlinked->cell(0, 4), gbk("无效"));

  const auto dead = run("deadhost12");
  ASSERT_EQ(dead->list.row_count(), 12);
  EXPECT_EQ(dead->cell(0, 3).rfind("http://127.0.0.1:1/s/", 0), 0u);
  EXPECT_EQ(dead->cell(0, 4), gbk("有效"));
}

// Big and broken pages and awkward keywords: the count is read and its pages
// are listed as usual.
TEST_F(Engine6, BadPagesAndKeywordsListAsUsual) {
  const std::string keywords[] = {"bigpage",        "badgbk", "a b", "a/b", "a\r\nb",
                                  gbk("中文 资料"), "50%off", "a?b", "a#b"};
  for (const std::string& keyword : keywords) {
    SCOPED_TRACE(keyword);
    const auto result = run(keyword);
    // A "?" or "#" may end the path on its way to the site, which then has no
    // such page: no count, nothing listed.
    if (find_text(keyword, "?") != -1 || find_text(keyword, "#") != -1) {
      if (result->list.row_count() == 0) {
        EXPECT_EQ(result->log, log_of("0", 0) + all_pages_loaded_line(0));
        continue;
      }
    }
    EXPECT_EQ(result->log, log_of("25", 3) + all_pages_loaded_line(3));
    ASSERT_EQ(result->list.row_count(), 25);
    for (int i = 0; i < 25; ++i) {
      EXPECT_NE(result->cell(i, 1), "") << i;
      EXPECT_TRUE(looks_like_a_date(result->cell(i, 2))) << i;
      EXPECT_NE(result->cell(i, 3), "") << i;
    }
  }
}

}  // namespace
}  // namespace trovix
