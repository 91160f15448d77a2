// What the engines share: their table rows in GBK (the columns they insert,
// their rows per page and progress label), the numbered row writing across
// pages, the page count rule and the log lines more than one engine writes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "search/engine_pages.h"
#include "search/engine_table.h"
#include "search/results_list.h"
#include "search/search_context.h"

namespace trovix {

struct EngineColumn {
  std::string title;  // GBK
  int width = 0;      // pixels
};

// What a search writes of its engine's table row, with the texts in GBK as
// the results list and the log take them.
struct GbkEngineRow {
  std::vector<EngineColumn> columns;  // column 0 is always "ID"
  int link_column = 0;                // the column the result actions copy or open
  int rows_per_page = 0;              // rows every result page adds
  std::string progress_label;  // GBK, e.g. "1号种子引" in "<<<1号种子引正在加载3页内容"
};

// The row of engine `number` of the engine table, in GBK; any other number
// gives an empty row (no columns, link column 0). Built once per row.
const GbkEngineRow& gbk_engine_row(int engine_number);

// Deletes all rows, then inserts the engine's columns at indexes 0, 1, … in
// order. Columns already present are left alone: the search command removes
// the previous engine's columns before the engine starts.
void insert_engine_columns(ResultsList& results, int engine_number);

// The result pages a count covers: to_int(count_text) / rows_per_page rounded
// up, so a short last page counts; 0 for a count of 0 or below.
int page_count_of(std::string_view count_text, int rows_per_page);
// The same over a count already read as a number.
int pages_for_hits(long long hits, int rows_per_page);

// Requests the search may have in flight at once: the services file's
// parallel_requests, held to 1 … kMaxParallelRequests.
int parallel_requests(const SearchContext& context);

// Writes numbered rows: column 0 holds a counter that starts at 1 for each
// search and goes up by one for every row, across pages.
class RowWriter {
 public:
  explicit RowWriter(ResultsList& results) : results_(results) {}

  // Adds a row at the end in one step: column 0 the counter, then `cells`
  // into columns 1, 2, … Returns the new row's index.
  int add_row(const std::vector<std::string>& cells);

  // Adds one row per hit of a page, in page order; a page with fewer hits
  // than a full page adds fewer rows, never a row without a hit. Returns the
  // rows added.
  int add_hits(const PageRows& hits);

  int next_number() const { return next_number_; }

  ResultsList& results() { return results_; }

 private:
  ResultsList& results_;
  int next_number_ = 1;
};

// The Pause test every engine makes once per page pass: when the search's
// stop token is raised, writes `stop_line`, gives the Search button back and
// returns true; the page being fetched was completed before.
bool ended_by_pause(SearchContext& context, std::string_view stop_line);

// The log lines several engines write, GBK, each ending with CR LF.
// "<<<本次搜索内容全部加载完毕，共加载" + pages + "页内容"
std::string all_pages_loaded_line(int pages);
// "<<<本次加载完毕，共加载" + pages + "页内容"
std::string pages_loaded_line(int pages);
// "<<<" + the engine's progress label + "正在加载" + pass + "页内容"
std::string page_progress_line(int engine_number, int pass);

}  // namespace trovix
