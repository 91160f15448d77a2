// What the engines share: the columns they insert, the numbered row writing
// across pages, the page count rule, their endings and the log lines more
// than one engine writes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "search/engine_pages.h"
#include "search/engine_row.h"
#include "search/results_list.h"
#include "search/search_context.h"
#include "sites/first_request.h"

namespace trovix {

// Deletes all rows, then inserts the engine's columns at indexes 0, 1, … in
// order, titles in GBK. Columns already present are left alone: the search
// command removes the previous engine's columns before the engine starts.
void insert_engine_columns(ResultsList& results, const EngineRow& engine);

// The result pages a count covers: to_int(count_text) / rows_per_page rounded
// up, so a short last page counts; 0 for a count of 0 or below.
int page_count_of(std::string_view count_text, int rows_per_page);
// The same over a count already read as a number.
int pages_for_hits(long long hits, int rows_per_page);

// Requests the search may have in flight at once: the services file's
// parallel_requests, held to 1 … kMaxParallelRequests.
int parallel_requests(const SearchContext& context);

// Whether the engine's cells in a column of `role` are text from a page, whose
// HTML character references the row writer decodes. Titles, dates, sizes and
// popularity are page text; magnet links, detail pages and share addresses
// come from href attributes (or the page's text), where "&amp;" stands for
// "&" just the same: a magnet link with "&amp;dn=" would name a parameter
// "amp;dn". Row numbers, share states and sources are the program's own.
bool holds_page_text(ColumnRole role);

// The magnet link on a hit's detail page: the text between the markers of
// the engine whose rows link to detail pages (its row names them); empty when
// the page lacks them or the engine names none. The magnet window and a
// search over several engines read detail pages alike.
std::string detail_page_magnet(std::string_view page, const EngineRow& engine);

// Writes numbered rows: column 0 holds a counter that starts at 1 for each
// search and goes up by one for every row, across pages.
class RowWriter {
 public:
  RowWriter(ResultsList& results, const EngineRow& engine) : results_(results), engine_(engine) {}

  // Adds a row at the end in one step: column 0 the counter, then `cells`
  // into columns 1, 2, …, with the HTML character references of page text
  // decoded (holds_page_text); the engine's clean-up of markup comes before.
  // Returns the new row's index.
  int add_row(const std::vector<std::string>& cells);

  // Adds one row per hit of a page, in page order; a page with fewer hits
  // than a full page adds fewer rows, never a row without a hit. Returns the
  // rows added.
  int add_hits(const PageRows& hits);

  int next_number() const { return next_number_; }

  ResultsList& results() { return results_; }

 private:
  ResultsList& results_;
  const EngineRow& engine_;
  int next_number_ = 1;
};

// How a search ended, with the engine's own last log line (GBK); the search
// controller writes the line and gives the Search button back.
SearchOutcome ended(SearchEnding ending, std::string closing_line = {});
// A search that went through its pages: all loaded, unless its first request
// never reached the site (then the site was lost, whatever the engine's last
// line says).
SearchOutcome listed(const FirstExchange& first, std::string closing_line = {});

// The log lines several engines write, GBK, each ending with CR LF.
// "<<<本次搜索内容全部加载完毕，共加载" + pages + "页内容"
std::string all_pages_loaded_line(int pages);
// "<<<本次加载完毕，共加载" + pages + "页内容"
std::string pages_loaded_line(int pages);
// "<<<" + the engine's progress label + "正在加载" + pass + "页内容"
std::string page_progress_line(const EngineRow& engine, int pass);

}  // namespace trovix
