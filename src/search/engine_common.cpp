/*
 * Gives the engines one way to lay out their columns, count pages, write numbered rows and build
 * shared GBK log lines. insert_engine_columns clears the list and adds the engine's columns. A
 * RowWriter, one per search, then appends rows through add_row or add_hits, and holds_page_text
 * picks the cells whose HTML references get decoded. ended and listed wrap the SearchOutcome an
 * engine returns.
 */
#include "search/engine_common.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "web/codec.h"
#include "web/text_ops.h"

namespace trovix {

void insert_engine_columns(ResultsList& results, const EngineRow& engine) {
  results.delete_all_rows();
  for (int i = 0; i < engine.column_count(); ++i) {
    const ColumnSpec& column = engine.columns[static_cast<std::size_t>(i)];
    results.insert_column(i, gbk(column.title), column.width);
  }
}

int page_count_of(std::string_view count_text, int rows_per_page) {
  return pages_for_hits(to_int(count_text), rows_per_page);
}

int pages_for_hits(long long hits, int rows_per_page) {
  if (hits <= 0 || rows_per_page < 1) return 0;
  // Ceiling division: 45 hits at 20 per page gives (45 + 19) / 20 = 3 pages, the last one short,
  // while 40 hits gives exactly 2.
  return static_cast<int>((hits + rows_per_page - 1) / rows_per_page);
}

bool holds_page_text(ColumnRole role) {
  switch (role) {
    case ColumnRole::title:
    case ColumnRole::date:
    case ColumnRole::size:
    case ColumnRole::popularity:
    case ColumnRole::magnet_link:
    case ColumnRole::detail_page:
    case ColumnRole::share_address:
      return true;
    case ColumnRole::row_number:
    case ColumnRole::share_state:
    case ColumnRole::sources:
      return false;
  }
  // Reached only for a value outside the listed enumerators; such a column's cells are not
  // decoded.
  return false;
}

int RowWriter::add_row(const std::vector<std::string>& cells) {
  std::vector<std::string> row;
  row.reserve(cells.size() + 1);
  // The counter is written as cell 0 and advanced at once, so numbering continues across add_row
  // calls and pages of the same writer.
  row.push_back(number_to_text(next_number_++));
  const int columns = engine_.column_count();
  for (std::size_t j = 0; j < cells.size(); ++j) {
    // A cell past the engine's columns is kept as it is; the list drops it.
    const int column = static_cast<int>(j) + 1;
    // cells[j] lands in column j + 1 because column 0 is the counter; e.g. with 5 columns, cells 0
    // to 3 are checked against the roles of columns 1 to 4.
    const bool page_text =
        column < columns && holds_page_text(engine_.columns[static_cast<std::size_t>(column)].role);
    row.push_back(page_text ? decode_html_references(cells[j]) : cells[j]);
  }
  return results_.append_row(row);
}

int RowWriter::add_hits(const PageRows& hits) {
  for (const std::vector<std::string>& cells : hits) add_row(cells);
  return static_cast<int>(hits.size());
}

int parallel_requests(const SearchContext& context) {
  // A configured value of 0 or below still allows one request, and a value above the cap is
  // lowered to kMaxParallelRequests.
  return std::clamp(context.addresses.parallel_requests, 1, kMaxParallelRequests);
}

std::string all_pages_loaded_line(int pages) {
  static const std::string head = gbk("<<<本次搜索内容全部加载完毕，共加载");
  static const std::string tail = gbk("页内容\r\n");
  return head + number_to_text(pages) + tail;
}

std::string pages_loaded_line(int pages) {
  static const std::string head = gbk("<<<本次加载完毕，共加载");
  static const std::string tail = gbk("页内容\r\n");
  return head + number_to_text(pages) + tail;
}

std::string page_progress_line(const EngineRow& engine, int pass) {
  static const std::string loading = gbk("正在加载");
  static const std::string tail = gbk("页内容\r\n");
  return "<<<" + gbk(engine.progress_label) + loading + number_to_text(pass) + tail;
}

SearchOutcome ended(SearchEnding ending, std::string closing_line) {
  return {.ending = ending, .closing_line = std::move(closing_line), .reason = {}};
}

SearchOutcome listed(const FirstExchange& first, std::string closing_line) {
  return ended(first.answered ? SearchEnding::all_loaded : SearchEnding::site_lost,
               std::move(closing_line));
}

std::string detail_page_magnet(std::string_view page, const EngineRow& engine) {
  if (engine.magnet_left_marker.empty() || engine.magnet_right_marker.empty()) return {};
  return text_between(page, engine.magnet_left_marker, engine.magnet_right_marker);
}

}  // namespace trovix
