// The header-click sort: insertion positions, the order ties come out in, the
// selection mark, what rows carry along, and whole rows kept together while a
// writer adds rows meanwhile. Then the sort by the clicked column: each
// column's key, unreadable cells last, the direction, the log lines.
#include "results/list_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "web/codec.h"

namespace trovix {
namespace {

// A list with the three columns ID, title, time; row i holds its original
// index in columns 0 and 2 so a mixed row would show.
std::unique_ptr<MemoryResultsList> list_of(const std::vector<std::string>& titles) {
  auto owned = std::make_unique<MemoryResultsList>();
  MemoryResultsList& list = *owned;
  list.insert_column(0, "ID", 30);
  list.insert_column(1, gbk("标题（右击下载）"), 300);
  list.insert_column(2, gbk("收录时间"), 90);
  for (std::size_t i = 0; i < titles.size(); ++i)
    list.append_row({std::to_string(i), titles[i], "t" + std::to_string(i)});
  return owned;
}

std::vector<std::string> column(const ResultsList& list, int c) {
  std::vector<std::string> out;
  for (int r = 0; r < list.row_count(); ++r) out.push_back(list.cell_text(r, c));
  return out;
}

TEST(FindInsertPosition, FollowsTheThreeTieRules) {
  const std::vector<std::string> keys{"b", "d", "d", "d", "f"};
  struct Case {
    std::string key;
    int position;
  };
  const Case cases[] = {
      {"a", 1}, {"b", 1},  // equal to the first (last greater): before it
      {"c", 2}, {"d", 4},  // an equal middle key: right after the one the search lands on
      {"e", 5}, {"f", 6},  // equal to the last: after it
      {"g", 6},
  };
  for (const Case& c : cases)
    EXPECT_EQ(find_insert_position(keys, c.key, true), c.position) << c.key;
  EXPECT_EQ(find_insert_position({}, "x", true), 1);
  EXPECT_EQ(find_insert_position({"x"}, "x", true), 2);
}

TEST(SortListRows, OrdersTitlesDescendingByTheirBytes) {
  struct Case {
    const char* what;
    std::vector<std::string> titles;
    std::vector<std::string> ids_after;  // original row of each row afterwards
  };
  const Case cases[] = {
      {"b a c", {"b", "a", "c"}, {"2", "0", "1"}},
      {"a (0x61) above B (0x42)", {"B", "a"}, {"1", "0"}},
      {"b a b: ascending a(1) b(0) b(2), read backwards", {"b", "a", "b"}, {"2", "0", "1"}},
      {"equal titles reversed", {"x", "x", "x"}, {"2", "1", "0"}},
      {"leading blanks ignored for the key", {"  c", "b", " a"}, {"0", "1", "2"}},
      {"GBK bytes compare unsigned", {gbk("中"), "z", gbk("啊")}, {"0", "2", "1"}},
      {"prefix is smaller", {"ab", "a", "abc"}, {"2", "0", "1"}},
  };
  for (const Case& c : cases) {
    auto list_owned = list_of(c.titles);
    MemoryResultsList& list = *list_owned;
    sort_list_rows(list, 1, false, true);
    EXPECT_EQ(column(list, 0), c.ids_after) << c.what;
    for (int r = 0; r < list.row_count(); ++r) {
      // Whole rows move: the time column follows its title, untrimmed text kept.
      const std::size_t original = std::stoul(list.cell_text(r, 0));
      EXPECT_EQ(list.cell_text(r, 1), c.titles[original]) << c.what;
      EXPECT_EQ(list.cell_text(r, 2), "t" + std::to_string(original)) << c.what;
    }
    EXPECT_EQ(list.selected_row(), -1) << "no row selected, none selected after: " << c.what;
  }
}

TEST(SortListRows, AscendingIsTheSamePlacementReadForwards) {
  auto list_owned = list_of({"b", "a", "b"});
  MemoryResultsList& list = *list_owned;
  sort_list_rows(list, 1, true, true);
  EXPECT_EQ(column(list, 0), (std::vector<std::string>{"1", "0", "2"}));
}

TEST(HeaderClickSort, SortsByTitleWhateverHeaderWasClickedAndLogsTwice) {
  // Times in the opposite order of the titles: the result is in title order.
  auto list_owned = list_of({"a", "c", "b"});
  MemoryResultsList& list = *list_owned;
  list.set_cell_text(0, 2, "2024-03");
  list.set_cell_text(1, 2, "2024-01");
  list.set_cell_text(2, 2, "2024-02");
  SearchLog log;
  log.append("before\r\n");
  header_click_sort(list, log);
  EXPECT_EQ(column(list, 1), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_EQ(column(list, 2), (std::vector<std::string>{"2024-01", "2024-02", "2024-03"}));
  EXPECT_EQ(log.text(),
            "before\r\n" + gbk("<<<正在进行时间排序，请稍后...\r\n") +
                gbk("<<<按时间排序成功！\r\n<<<温馨提示：点击发布时间表头即可快速排序\r\n"));
}

TEST(SortListRows, CarriesImagesStateImagesAndItemValues) {
  auto list_owned = list_of({"a", "b"});
  MemoryResultsList& list = *list_owned;
  list.set_cell_image(0, 2, 7);
  list.set_state_image(0, 3);
  list.set_item_value(0, 42);
  sort_list_rows(list, 1, false, true);
  EXPECT_EQ(list.cell_text(1, 1), "a");
  EXPECT_EQ(list.cell_image(1, 2), 7);
  EXPECT_EQ(list.state_image(1), 3);
  EXPECT_EQ(list.item_value(1), 42);
  EXPECT_EQ(list.item_value(0), 0);
  // An image of -1 is not written: the destination keeps what it had.
  EXPECT_EQ(list.cell_image(0, 2), 7);
  EXPECT_EQ(list.state_image(0), 3);
}

TEST(SortListRows, TheSelectedRowIsMarkedAndFoundAgain) {
  std::vector<std::string> titles;
  for (char c = 'a'; c <= 'h'; ++c) titles.emplace_back(1, c);
  auto list_owned = list_of(titles);
  MemoryResultsList& list = *list_owned;
  list.select_row(5);  // "f"
  sort_list_rows(list, 1, false, true);
  EXPECT_EQ(list.selected_row(), 2);
  EXPECT_EQ(list.cell_text(2, 1), "f");
  EXPECT_EQ(list.item_value(2), 1);

  // A second sort with another row selected: both are marked, the higher one wins.
  list.select_row(6);             // "b"
  list.set_cell_text(2, 1, "a");  // "f" row now sorts last
  sort_list_rows(list, 1, false, true);
  EXPECT_EQ(list.cell_text(list.selected_row(), 1), "b");
  EXPECT_EQ(list.item_value(list.selected_row()), 1);
  int marked = 0;
  for (int r = 0; r < list.row_count(); ++r) marked += list.item_value(r) == 1 ? 1 : 0;
  EXPECT_EQ(marked, 2) << "the earlier mark stays";
}

TEST(SortListRows, EmptyListsAndListsWithoutColumnsStayUnchanged) {
  MemoryResultsList empty;
  sort_list_rows(empty, 1, false, true);
  EXPECT_EQ(empty.row_count(), 0);
  auto columns_only_owned = list_of({});
  MemoryResultsList& columns_only = *columns_only_owned;
  sort_list_rows(columns_only, 1, false, true);
  EXPECT_EQ(columns_only.row_count(), 0);
  EXPECT_EQ(columns_only.column_count(), 3);
  MemoryResultsList rows_only;
  rows_only.insert_row();
  rows_only.insert_row();
  sort_list_rows(rows_only, 1, false, true);
  EXPECT_EQ(rows_only.row_count(), 2);
}

TEST(SortListRows, RowsAddedMeanwhileAreNeverMixedIntoSortedRows) {
  // Row i: its title and its size both follow from i, so a mixed row shows.
  auto title_of = [](int i) { return "title" + std::to_string(i * 7919 % 1000); };
  auto size_of = [](int i) { return std::to_string(i * 104729 % 5000) + " KB"; };
  struct Sort {
    const char* what;
    std::function<void(ResultsList&)> run;
    int column;
    std::function<bool(const std::string&, const std::string&)> in_order;
  };
  const Sort sorts[] = {
      {"title", [](ResultsList& list) { sort_list_rows(list, 1, false, true); }, 1,
       std::greater_equal<std::string>()},
      {"size", [](ResultsList& list) { sort_by_column(list, 2, SortKey::size, false); }, 2,
       [](const std::string& a, const std::string& b) { return std::stoi(a) >= std::stoi(b); }},
  };
  for (const Sort& sort : sorts) {
    auto list_owned = list_of({});
    MemoryResultsList& list = *list_owned;
    std::atomic<bool> done{false};
    std::thread writer([&] {
      for (int i = 0; i < 3000; ++i) list.append_row({std::to_string(i), title_of(i), size_of(i)});
      done = true;
    });
    int runs = 0;
    while (!done || runs < 3) {
      sort.run(list);
      ++runs;
      // Leave the writer room between sorts: a sort taken back to back with the
      // last one can starve it where locks are not handed over fairly.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    writer.join();
    sort.run(list);
    ASSERT_EQ(list.row_count(), 3000) << sort.what;
    std::vector<bool> seen(3000);
    for (int r = 0; r < list.row_count(); ++r) {
      const int i = std::stoi(list.cell_text(r, 0));
      ASSERT_EQ(list.cell_text(r, 1), title_of(i)) << sort.what << " row " << r << " mixes rows";
      ASSERT_EQ(list.cell_text(r, 2), size_of(i)) << sort.what << " row " << r << " mixes rows";
      seen[static_cast<std::size_t>(i)] = true;
      if (r > 0) {
        EXPECT_TRUE(
            sort.in_order(list.cell_text(r - 1, sort.column), list.cell_text(r, sort.column)))
            << sort.what << " row " << r;
      }
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 3000) << sort.what;
  }
}

TEST(SortListRows, ViewsHearOfTheSortOnceAfterIt) {
  auto list_owned = list_of({"a", "b", "c"});
  MemoryResultsList& list = *list_owned;
  list.select_row(0);
  std::vector<std::pair<ListChange, int>> heard;
  list.set_listener([&](ListChange change, int row) {
    heard.emplace_back(change, row);
    // The listener runs outside the lock: reading back must not deadlock.
    (void)list.cell_text(0, 1);
  });
  sort_list_rows(list, 1, false, true);
  const std::vector<std::pair<ListChange, int>> expected{
      {ListChange::cells, -1}, {ListChange::selection, 2}, {ListChange::ensure_visible, 2}};
  EXPECT_EQ(heard, expected);
}

// A merged-looking engine: a column of each kind the sort reads.
// clang-format off
constexpr EngineRow kSortRow{
    .caption = "sort",
    .columns = {{{"ID", 30, ColumnRole::row_number},
                 {"标题（右击下载）", 300, ColumnRole::title},
                 {"收录时间", 90, ColumnRole::date},
                 {"文件大小", 70, ColumnRole::size},
                 {"热度", 60, ColumnRole::popularity},
                 {"来源", 90, ColumnRole::sources},
                 {"状态", 60, ColumnRole::share_state}}},
    .rows_per_page = 10,
    .offered = false};
// clang-format on

std::unique_ptr<MemoryResultsList> sort_list(const std::vector<std::vector<std::string>>& rows) {
  auto list = std::make_unique<MemoryResultsList>();
  for (int c = 0; c < kSortRow.column_count(); ++c)
    list->insert_column(c, gbk(kSortRow.columns[static_cast<std::size_t>(c)].title), 50);
  for (const auto& row : rows) {
    std::vector<std::string> cells;
    for (const std::string& cell : row) cells.push_back(gbk(cell));
    list->append_row(cells);
  }
  return list;
}

TEST(SortByColumn, OrdersEachColumnByWhatItHoldsUnreadableLast) {
  //  ID   title  date                 size       heat      sources              state
  auto list = sort_list({
      {"1", "a", "2024-05-17", "1.5 GB", "300", "种子引擎1", "有效"},
      {"2", "b", "未知", "700MB", "2,000", "种子引擎1、种子引擎2、种子引擎3", "无效"},
      {"3", "c", "2023/12/01 10:00", "", "--", "种子引擎2,种子引擎4", "有效"},
      {"4", "d", "2024年5月17日 08:00", "1536 MB", "1.2万", "", "无效"},
      {"5", "e", "", "86.2KB", "300", "种子引擎5", ""},
      {"6", "f", "2天前", "?", "7", "种子引擎1", "有效"},
  });
  struct Case {
    int column;
    SortKey key;
    bool ascending;
    std::vector<std::string> ids;
  };
  // "now" is 2024-05-20: "2天前" is 2024-05-18.
  const WallSeconds now = 19863 * WallSeconds{86400};
  const Case cases[] = {
      {2, SortKey::date, false, {"6", "4", "1", "3", "2", "5"}},
      {2, SortKey::date, true, {"3", "1", "4", "6", "2", "5"}},
      // 1.5 GB and 1536 MB are equal: they keep their order either way.
      {3, SortKey::size, false, {"1", "4", "2", "5", "3", "6"}},
      {3, SortKey::size, true, {"5", "2", "1", "4", "3", "6"}},
      {4, SortKey::number, false, {"4", "2", "1", "5", "6", "3"}},
      {4, SortKey::number, true, {"6", "1", "5", "2", "4", "3"}},
      // An empty cell names no source: 0, read, not last.
      {5, SortKey::sources, false, {"2", "3", "1", "5", "6", "4"}},
      {5, SortKey::sources, true, {"4", "1", "5", "6", "3", "2"}},
      // Text columns are the title's sort: trimmed bytes, descending reversed ties.
      {6, SortKey::text, false, {"6", "3", "1", "2", "4", "5"}},
  };
  for (const Case& c : cases) {
    sort_by_column(*list, 0, SortKey::number, true);  // back to the order of arrival
    sort_by_column(*list, c.column, c.key, c.ascending, now);
    EXPECT_EQ(column(*list, 0), c.ids) << c.column << (c.ascending ? " asc" : " desc");
    for (int r = 0; r < list->row_count(); ++r)
      EXPECT_EQ(list->cell_text(r, 1),
                std::string(1, static_cast<char>('a' + std::stoi(list->cell_text(r, 0)) - 1)))
          << "whole rows move";
  }
}

TEST(SortByColumn, FindsTheSelectedRowAgain) {
  auto list = sort_list({{"1", "a", "", "1 KB"}, {"2", "b", "", "3 KB"}, {"3", "c", "", "2 KB"}});
  list->select_row(0);
  sort_by_column(*list, 3, SortKey::size, false);
  EXPECT_EQ(column(*list, 0), (std::vector<std::string>{"2", "3", "1"}));
  EXPECT_EQ(list->selected_row(), 2);
}

TEST(ColumnClickSort, NamesTheColumnTheTitleKeepsItsLines) {
  auto list = sort_list({{"1", "b", "2024-01-01"}, {"2", "a", "2024-03-01"}, {"3", "c", ""}});
  const std::vector<ColumnRole> roles = column_roles_of(*list, EngineList({&kSortRow}));
  ASSERT_EQ(roles.size(), 7u);
  EXPECT_EQ(roles[2], ColumnRole::date);
  EXPECT_EQ(roles[5], ColumnRole::sources);

  SearchLog log;
  column_click_sort(*list, log, 2, roles[2], false);
  EXPECT_EQ(column(*list, 0), (std::vector<std::string>{"2", "1", "3"}));
  EXPECT_EQ(log.text(), gbk("<<<正在进行收录时间排序，请稍后...\r\n<<<按收录时间排序成功！\r\n"));

  log.clear();
  column_click_sort(*list, log, 1, roles[1], true);
  EXPECT_EQ(column(*list, 1), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(log.text(), gbk("<<<正在进行时间排序，请稍后...\r\n<<<按时间排序成功！\r\n"
                            "<<<温馨提示：点击发布时间表头即可快速排序\r\n"));
}

TEST(ColumnRolesOf, AListNoEngineLaidOutIsReadAsText) {
  auto list = list_of({"a"});
  EXPECT_EQ(column_roles_of(*list, EngineList({&kSortRow})),
            (std::vector<ColumnRole>(3, ColumnRole::title)));
}

TEST(NextColumnSort, TheSameHeaderReversesAnotherStartsDescending) {
  EXPECT_EQ(next_column_sort(std::nullopt, 3).ascending, false);
  const ColumnSort first = next_column_sort(std::nullopt, 3);
  const ColumnSort second = next_column_sort(first, 3);
  EXPECT_EQ(second.column, 3);
  EXPECT_TRUE(second.ascending);
  EXPECT_FALSE(next_column_sort(second, 3).ascending);
  const ColumnSort other = next_column_sort(second, 2);
  EXPECT_EQ(other.column, 2);
  EXPECT_FALSE(other.ascending);
}

}  // namespace
}  // namespace trovix
