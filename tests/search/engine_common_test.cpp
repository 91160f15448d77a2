// The engines' shared pieces: column sets, numbered rows across pages, the
// page count rule and the shared log lines.
#include "search/engine_common.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/engine_table.h"
#include "search/engines/engines.h"
#include "search/first_request.h"
#include "search/results_list.h"
#include "web/codec.h"

namespace trovix {
namespace {

TEST(EngineColumns, EachEngineInsertsItsOwnSet) {
  const struct {
    int engine;
    std::vector<std::pair<const char*, int>> columns;
    int link_column;
    int rows_per_page;
  } cases[] = {
      {1,
       {{"ID", 30},
        {"标题（右击下载）", 350},
        {"收录时间", 90},
        {"文件大小", 65},
        {"人气值", 65},
        {"磁力链接", 210}},
       5,
       20},
      {2,
       {{"ID", 30},
        {"标题（右击下载）", 400},
        {"收录时间", 90},
        {"文件大小", 70},
        {"磁力链接", 220}},
       4,
       20},
      {3,
       {{"ID", 50},
        {"标题（右击下载）", 400},
        {"收录时间", 90},
        {"文件大小", 90},
        {"下载热度", 90},
        {"磁力链接", 210}},
       5,
       10},
      {4,
       {{"ID", 50},
        {"标题（右击下载）", 400},
        {"收录时间", 75},
        {"文件大小", 75},
        {"下载热度", 90},
        {"磁力链接", 210}},
       5,
       10},
      {5, {{"ID", 30}, {"标题（右击下载）", 300}, {"访问链接", 430}, {"状态", 60}}, 2, 10},
      {6,
       {{"ID", 35}, {"标题（右击下载）", 200}, {"收录时间", 90}, {"访问链接", 427}, {"状态", 60}},
       3,
       10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.engine);
    MemoryResultsList list;
    list.insert_column(0, "old", 10);
    list.append_row({"1", "x"});
    insert_engine_columns(list, c.engine);
    EXPECT_EQ(list.row_count(), 0);
    // The old column is the search command's to remove; the engine's set goes first.
    ASSERT_EQ(list.column_count(), static_cast<int>(c.columns.size()) + 1);
    for (std::size_t i = 0; i < c.columns.size(); ++i) {
      EXPECT_EQ(list.header_text(static_cast<int>(i)), gbk(c.columns[i].first)) << i;
      EXPECT_EQ(list.column_width(static_cast<int>(i)), c.columns[i].second) << i;
    }
    const GbkEngineRow& set = gbk_engine_row(c.engine);
    EXPECT_EQ(set.link_column, c.link_column);
    EXPECT_EQ(set.rows_per_page, c.rows_per_page);
  }
  EXPECT_TRUE(gbk_engine_row(0).columns.empty());
  EXPECT_TRUE(gbk_engine_row(7).columns.empty());
}

TEST(EngineTable, EveryRowNamesItsOwnRoutines) {
  for (const EngineInfo& engine : kEngineTable) {
    ASSERT_NE(engine.entry, nullptr) << engine.number;
    EXPECT_EQ(engine_entry(engine.number), engine.entry);
    EXPECT_NE(engine.first_request, nullptr) << engine.number;
    EXPECT_NE(engine.first_page_check, nullptr) << engine.number;
  }
  EXPECT_EQ(engine_entry(0), run_test_engine);
  EXPECT_EQ(engine_entry(kEngineCount + 1), nullptr);
  // The test engine and unknown numbers have no site to ask.
  for (const int number : {0, kEngineCount + 1}) {
    EXPECT_FALSE(first_exchange(number, "http://127.0.0.1:1/", "linux").answered);
    EXPECT_FALSE(first_page_recognised(number, {.page = "anything", .answered = true}));
  }
}

TEST(RowWriter, AddsOneNumberedRowPerHitAcrossPages) {
  MemoryResultsList list;
  insert_engine_columns(list, 3);
  RowWriter rows(list);
  const PageRows full(10, {"title", "t", "s", "h", "site/wiki"});
  const PageRows short_page = {{"last1", "t", "s", "h", "site/wiki"},
                               {"last2", "t", "s", "h", "site/wiki"}};
  EXPECT_EQ(rows.add_hits(full), 10);
  // A short page adds only its hits, and the numbers go on from the last page.
  EXPECT_EQ(rows.add_hits(short_page), 2);
  EXPECT_EQ(rows.add_hits({}), 0);
  ASSERT_EQ(list.row_count(), 12);
  EXPECT_EQ(list.cell_text(10, 0), "11");
  EXPECT_EQ(list.cell_text(11, 0), "12");
  EXPECT_EQ(list.cell_text(11, 1), "last2");
  EXPECT_EQ(rows.next_number(), 13);
}

TEST(PageCount, CoversAShortLastPageAndReadsLeadingDigits) {
  const struct {
    const char* count;
    int per_page;
    int pages;
  } cases[] = {{"45", 20, 3},
               {"40", 20, 2},
               {"19", 20, 1},
               {"39", 20, 2},
               {"5000", 20, 250},
               {"25 ", 10, 3},
               {"9", 10, 1},
               {"0", 20, 0},
               {"", 10, 0},
               {"abc", 20, 0},
               {"7x", 10, 1},
               {"-45", 20, 0},
               {"2147483647", 10, 214748365}};
  for (const auto& c : cases) EXPECT_EQ(page_count_of(c.count, c.per_page), c.pages) << c.count;
}

TEST(EngineLogLines, SharedTexts) {
  EXPECT_EQ(all_pages_loaded_line(3), gbk("<<<本次搜索内容全部加载完毕，共加载3页内容\r\n"));
  EXPECT_EQ(pages_loaded_line(0), gbk("<<<本次加载完毕，共加载0页内容\r\n"));
  EXPECT_EQ(page_progress_line(1, 12), gbk("<<<1号种子引正在加载12页内容\r\n"));
  EXPECT_EQ(page_progress_line(4, 100), gbk("<<<4号种子引正在加载100页内容\r\n"));
  EXPECT_EQ(page_progress_line(5, 1), gbk("<<<1号网盘引正在加载1页内容\r\n"));
  EXPECT_EQ(page_progress_line(6, 2), gbk("<<<2号网盘引正在加载2页内容\r\n"));
}

}  // namespace
}  // namespace trovix
