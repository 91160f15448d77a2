// The header-click sort: rows re-ordered by the trimmed bytes of one column,
// with the insertion rules that decide how ties come out, the selected row
// marked by its item value and found again afterwards; and the sort by the
// clicked column, which reads dates, sizes, numbers and sources as such.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "results/sort_keys.h"
#include "search/engine_list.h"
#include "search/engine_row.h"
#include "search/results_list.h"
#include "search/search_log.h"

namespace trovix {

// 1-based position at which `key` goes into `keys` (ascending): after the
// last when not smaller than it, first when not greater than the first,
// otherwise right after the element a binary search stops on.
int find_insert_position(const std::vector<std::string>& keys, std::string_view key,
                         bool case_sensitive);

// Re-orders every row by the trimmed text of `key_column` (descending output
// is the ascending placement read backwards), carrying cell texts, cell
// images, state images and item values; marks the selected row with item
// value 1 and selects the first marked row afterwards. Runs as one
// indivisible step of the list, so rows added meanwhile wait and land after.
void sort_list_rows(ResultsList& list, int key_column, bool ascending, bool case_sensitive);

// What a click on any column header does: the two log appends around the
// descending sort by column 1 (the title).
void header_click_sort(ResultsList& list, SearchLog& log);

// How rows are ordered by a column of each role.
enum class SortKey {
  text,     // trimmed bytes, as the title (sort_list_rows)
  number,   // row numbers, popularity (number_key)
  date,     // date_key
  size,     // bytes (parse_size)
  sources,  // source_count
};
SortKey sort_key_of(ColumnRole role);

// Re-orders every row by `column` read as `key`. A text key is sort_list_rows
// on that column. The others order the rows whose cell reads as a value by
// that value, equal values in their present order, and put every row whose
// cell does not read after them, in their present order, in both directions.
// Cells, images, item values and the selection travel as in sort_list_rows;
// one indivisible step of the list. `now` dates "3天前" and the like.
void sort_by_column(ResultsList& list, int column, SortKey key, bool ascending,
                    WallSeconds now = local_now());

// The roles of the list's columns: those of the engine of `engines` whose
// column titles the list carries (the window's list may be another engine's
// than the one checked now); every column read as text when none does.
std::vector<ColumnRole> column_roles_of(const ResultsList& list, const EngineList& engines);

// The sort a header click asks for: the clicked column descending, or, when
// the last sort was by that column, the reverse of the last.
struct ColumnSort {
  int column = -1;
  bool ascending = false;
};
ColumnSort next_column_sort(const std::optional<ColumnSort>& last, int clicked);

// A click on a column's header: the log lines around the sort by that column.
// The title keeps the header-click sort's own lines; any other column is
// named by its header text ("<<<正在进行文件大小排序，请稍后..." and
// "<<<按文件大小排序成功！").
void column_click_sort(ResultsList& list, SearchLog& log, int column, ColumnRole role,
                       bool ascending);

}  // namespace trovix
