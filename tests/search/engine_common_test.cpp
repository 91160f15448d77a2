// The engines' shared pieces: the program's engine rows and the list that
// numbers them, column sets, numbered rows across pages, the page count rule,
// the endings and the shared log lines.
#include "search/engine_common.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/engine_list.h"
#include "search/engine_row.h"
#include "search/engine_sites.h"
#include "search/engines/engines.h"
#include "search/outcome_printing.h"
#include "search/results_list.h"
#include "sites/first_request.h"
#include "web/codec.h"

namespace trovix {
namespace {

TEST(EngineColumns, EachEngineInsertsItsOwnSet) {
  const struct {
    const EngineRow& engine;
    std::vector<std::pair<const char*, int>> columns;
    int link_column;
    int rows_per_page;
  } cases[] = {
      {kEngine1Row,
       {{"ID", 30},
        {"标题（右击下载）", 350},
        {"收录时间", 90},
        {"文件大小", 65},
        {"人气值", 65},
        {"磁力链接", 210}},
       5,
       20},
      {kEngine2Row,
       {{"ID", 30},
        {"标题（右击下载）", 400},
        {"收录时间", 90},
        {"文件大小", 70},
        {"磁力链接", 220}},
       4,
       20},
      {kEngine3Row,
       {{"ID", 50},
        {"标题（右击下载）", 400},
        {"收录时间", 90},
        {"文件大小", 90},
        {"下载热度", 90},
        {"磁力链接", 210}},
       5,
       10},
      {kEngine4Row,
       {{"ID", 50},
        {"标题（右击下载）", 400},
        {"收录时间", 75},
        {"文件大小", 75},
        {"下载热度", 90},
        {"磁力链接", 210}},
       5,
       10},
      {kEngine5Row,
       {{"ID", 30}, {"标题（右击下载）", 300}, {"访问链接", 430}, {"状态", 60}},
       2,
       10},
      {kEngine6Row,
       {{"ID", 35}, {"标题（右击下载）", 200}, {"收录时间", 90}, {"访问链接", 427}, {"状态", 60}},
       3,
       10},
      // The test engine: no link column.
      {kTestEngineRow, {{"ID", 30}, {"标题（右击下载）", 350}}, -1, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.engine.caption);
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
    EXPECT_EQ(c.engine.column_count(), static_cast<int>(c.columns.size()));
    EXPECT_EQ(c.engine.link_column(), c.link_column);
    EXPECT_EQ(c.engine.rows_per_page, c.rows_per_page);
  }
}

// The program's engines in the order of their radio buttons, each with its
// own routines and site key; the test engine last, as number 0.
TEST(ProgramEngines, AreWellFormedAndNumberedInOrder) {
  const EngineList& engines = program_engines();
  const struct {
    const EngineRow& row;
    const char* caption;
    const char* key;
    EngineKind kind;
  } expected[] = {
      {kEngine1Row, "种子引擎1", "engine1", EngineKind::torrent},
      {kEngine2Row, "种子引擎2", "engine2", EngineKind::torrent},
      {kEngine3Row, "种子引擎3", "engine3", EngineKind::torrent},
      {kEngine4Row, "种子引擎4", "engine4", EngineKind::torrent},
      {kEngine5Row, "网盘引擎1", "engine5", EngineKind::cloud_disk},
      {kEngine6Row, "网盘引擎2", "engine6", EngineKind::cloud_disk},
  };
  ASSERT_EQ(engines.offered().size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const EngineRow& row = expected[i].row;
    const int number = static_cast<int>(i) + 1;
    SCOPED_TRACE(number);
    EXPECT_EQ(engines.by_number(number), &row);
    EXPECT_EQ(engines.number_of(&row), number);
    EXPECT_EQ(row.caption, expected[i].caption);
    EXPECT_EQ(row.services_key, expected[i].key);
    EXPECT_EQ(row.kind, expected[i].kind);
    EXPECT_EQ(engines.by_key(row.services_key), &row);
    EXPECT_TRUE(row.offered);
    ASSERT_NE(row.entry, nullptr);
    EXPECT_NE(row.first_request, nullptr);
    EXPECT_NE(row.first_page_check, nullptr);
    // Every default lies under the reserved ".invalid" domain.
    EXPECT_NE(row.default_site.find(".invalid"), std::string_view::npos) << row.default_site;
  }
  for (const EngineRow* row : engines.rows()) {
    SCOPED_TRACE(row->caption);
    EXPECT_TRUE(well_formed(*row));
    EXPECT_EQ(row->columns[0].title, "ID");
    EXPECT_LT(row->link_column(), row->column_count());
    EXPECT_LT(row->detail_column(), row->column_count());
  }
  EXPECT_EQ(engines.rows().size(), engines.offered().size() + 1);
  EXPECT_EQ(engines.by_number(0), &kTestEngineRow);
  EXPECT_EQ(engines.number_of(&kTestEngineRow), 0);
  EXPECT_EQ(engines.by_number(static_cast<int>(std::size(expected)) + 1), nullptr);
  // The test engine has no site to ask.
  EXPECT_EQ(kTestEngineRow.first_request, nullptr);
  EXPECT_TRUE(kTestEngineRow.services_key.empty());
  EXPECT_EQ(engines.by_key(""), nullptr);
  EXPECT_EQ(probe_engine_site(kTestEngineRow, "http://127.0.0.1:1/", 1).state,
            SiteState::unreachable);
}

// A list of the test's own: rows in order, the offered ones numbered from 1,
// the first hidden one as 0, and any row that is not well formed left out.
TEST(EngineList, NumbersTheRowsItKeeps) {
  EngineRow first = kEngine1Row;
  first.services_key = "first";
  EngineRow second = kEngine5Row;
  second.services_key = "second";
  EngineRow hidden = kTestEngineRow;
  EngineRow hidden_too = kTestEngineRow;

  EngineRow no_number = kEngine1Row;  // column 0 is not the row number
  no_number.services_key = "no_number";
  no_number.columns[0].role = ColumnRole::title;
  EngineRow no_title = kEngine1Row;
  no_title.services_key = "no_title";
  no_title.columns[1].role = ColumnRole::date;
  EngineRow no_link = kEngine1Row;  // offered without a link column
  no_link.services_key = "no_link";
  no_link.columns[5].role = ColumnRole::popularity;
  EngineRow no_pages = kEngine1Row;
  no_pages.services_key = "no_pages";
  no_pages.rows_per_page = 0;
  EngineRow no_caption = kEngine1Row;
  no_caption.services_key = "no_caption";
  no_caption.caption = {};
  EngineRow one_column = kTestEngineRow;
  one_column.columns[1] = {};
  const EngineRow* const bad[] = {&no_number, &no_title,   &no_link,
                                  &no_pages,  &no_caption, &one_column};
  for (const EngineRow* row : bad) {
    SCOPED_TRACE(row->services_key);
    EXPECT_FALSE(well_formed(*row));
  }
  // A hidden row needs no link column.
  EXPECT_TRUE(well_formed(hidden));

  const EngineList list({&no_number, &first, nullptr, &hidden, &no_title, &no_link, &second,
                         &no_pages, &hidden_too, &no_caption, &one_column});
  EXPECT_EQ(list.rows(), (std::vector<const EngineRow*>{&first, &hidden, &second, &hidden_too}));
  EXPECT_EQ(list.offered(), (std::vector<const EngineRow*>{&first, &second}));
  EXPECT_EQ(list.by_number(1), &first);
  EXPECT_EQ(list.by_number(2), &second);
  EXPECT_EQ(list.by_number(0), &hidden);
  EXPECT_EQ(list.by_number(3), nullptr);
  EXPECT_EQ(list.by_number(-1), nullptr);
  EXPECT_EQ(list.number_of(&second), 2);
  EXPECT_EQ(list.number_of(&hidden), 0);
  EXPECT_EQ(list.number_of(&hidden_too), -1);
  EXPECT_EQ(list.number_of(&no_link), -1);
  EXPECT_EQ(list.number_of(&kEngine1Row), -1);
  EXPECT_EQ(list.number_of(nullptr), -1);
  EXPECT_EQ(list.by_key("second"), &second);
  EXPECT_EQ(list.by_key("no_link"), nullptr);
  EXPECT_EQ(list.by_key("engine1"), nullptr);

  const EngineList empty;
  EXPECT_EQ(empty.by_number(0), nullptr);
  EXPECT_EQ(empty.by_number(1), nullptr);
  EXPECT_EQ(empty.by_key("first"), nullptr);
}

TEST(RowWriter, AddsOneNumberedRowPerHitAcrossPages) {
  MemoryResultsList list;
  insert_engine_columns(list, kEngine3Row);
  RowWriter rows(list, kEngine3Row);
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

// Page text (titles, links) is decoded; the program's own texts are not.
TEST(RowWriter, DecodesThePagesCharacterReferencesByColumnRole) {
  MemoryResultsList list;
  insert_engine_columns(list, kEngine5Row);
  RowWriter rows(list, kEngine5Row);
  rows.add_row({"A&amp;B&#39;s", "http://s.example/s?a=1&amp;pwd=2", "&amp;"});
  EXPECT_EQ(list.cell_text(0, 0), "1");
  EXPECT_EQ(list.cell_text(0, 1), "A&B's");
  EXPECT_EQ(list.cell_text(0, 2), "http://s.example/s?a=1&pwd=2");
  EXPECT_EQ(list.cell_text(0, 3), "&amp;");  // the share state column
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
  EXPECT_EQ(page_progress_line(kEngine1Row, 12), gbk("<<<1号种子引正在加载12页内容\r\n"));
  EXPECT_EQ(page_progress_line(kEngine4Row, 100), gbk("<<<4号种子引正在加载100页内容\r\n"));
  EXPECT_EQ(page_progress_line(kEngine5Row, 1), gbk("<<<1号网盘引正在加载1页内容\r\n"));
  EXPECT_EQ(page_progress_line(kEngine6Row, 2), gbk("<<<2号网盘引正在加载2页内容\r\n"));
}

// A search that went through its pages ended all loaded, unless its first
// request never reached the site.
TEST(EngineEndings, ListedDependsOnTheFirstAnswer) {
  const SearchOutcome reached = listed({.answered = true}, "last\r\n");
  EXPECT_EQ(reached.ending, SearchEnding::all_loaded);
  EXPECT_EQ(reached.closing_line, "last\r\n");
  const SearchOutcome lost = listed({.answered = false}, "last\r\n");
  EXPECT_EQ(lost.ending, SearchEnding::site_lost);
  EXPECT_EQ(lost.closing_line, "last\r\n");
  EXPECT_EQ(listed({.answered = true}).closing_line, "");
}

}  // namespace
}  // namespace trovix
