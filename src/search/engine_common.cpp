#include "search/engine_common.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "web/codec.h"
#include "web/text_ops.h"

namespace trovix {

namespace {

GbkEngineRow build_row(const EngineInfo& info) {
  GbkEngineRow set;
  for (int i = 0; i < info.column_count(); ++i) {
    const EngineColumnSpec& column = info.columns[static_cast<std::size_t>(i)];
    set.columns.push_back({gbk(column.title), column.width});
  }
  set.link_column = info.link_column;
  set.rows_per_page = info.rows_per_page;
  set.progress_label = gbk(info.progress_label);
  return set;
}

// The program's rows: built once, on first use, from any thread
// (function-local statics are initialised thread-safely).
const std::array<GbkEngineRow, kEngineCount>& program_rows() {
  static const std::array<GbkEngineRow, kEngineCount> rows = [] {
    std::array<GbkEngineRow, kEngineCount> built;
    for (std::size_t i = 0; i < kEngineTable.size(); ++i) built[i] = build_row(kEngineTable[i]);
    return built;
  }();
  return rows;
}

// A row of a table a test installed: built on first use and kept to the end,
// since engines hold the reference while they run.
const GbkEngineRow& installed_row(const EngineInfo& info) {
  static std::mutex mutex;
  static std::map<std::pair<const EngineInfo*, unsigned>, GbkEngineRow> rows;
  const std::lock_guard lock(mutex);
  const auto [at, added] = rows.try_emplace({&info, engine_table_generation()});
  if (added) at->second = build_row(info);
  return at->second;
}

}  // namespace

const GbkEngineRow& gbk_engine_row(int engine_number) {
  static const GbkEngineRow none;
  const EngineInfo* info = find_engine(engine_number);
  if (info == nullptr) return none;
  for (std::size_t i = 0; i < kEngineTable.size(); ++i)
    if (info == &kEngineTable[i]) return program_rows()[i];
  return installed_row(*info);
}

void insert_engine_columns(ResultsList& results, int engine_number) {
  results.delete_all_rows();
  const GbkEngineRow& set = gbk_engine_row(engine_number);
  for (std::size_t i = 0; i < set.columns.size(); ++i)
    results.insert_column(static_cast<int>(i), set.columns[i].title, set.columns[i].width);
}

int page_count_of(std::string_view count_text, int rows_per_page) {
  return pages_for_hits(to_int(count_text), rows_per_page);
}

int pages_for_hits(long long hits, int rows_per_page) {
  if (hits <= 0 || rows_per_page < 1) return 0;
  return static_cast<int>((hits + rows_per_page - 1) / rows_per_page);
}

int RowWriter::add_row(const std::vector<std::string>& cells) {
  std::vector<std::string> row;
  row.reserve(cells.size() + 1);
  row.push_back(number_to_text(next_number_++));
  row.insert(row.end(), cells.begin(), cells.end());
  return results_.append_row(row);
}

int RowWriter::add_hits(const PageRows& hits) {
  for (const std::vector<std::string>& cells : hits) add_row(cells);
  return static_cast<int>(hits.size());
}

int parallel_requests(const SearchContext& context) {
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

std::string page_progress_line(int engine_number, int pass) {
  static const std::string loading = gbk("正在加载");
  static const std::string tail = gbk("页内容\r\n");
  return "<<<" + gbk_engine_row(engine_number).progress_label + loading + number_to_text(pass) +
         tail;
}

bool ended_by_pause(SearchContext& context, std::string_view stop_line) {
  if (!context.stop_requested()) return false;
  context.append_log(stop_line);
  context.enable_search_button();
  return true;
}

}  // namespace trovix
