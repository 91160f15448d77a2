// The one table of the search engines. The window's radio buttons, the
// command line's engine check and help, the services keys of the sites, the
// column sets, the result actions' link column and context menu, the site
// check and the dispatcher are all read from it: adding an engine is one row
// here and one engine unit under search/engines/.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "search/engines/engines.h"

namespace trovix {

enum class EngineKind { torrent, cloud_disk };

// The context menu the results list offers: "普通右击" or "torrent右击".
enum class EngineMenu { normal, torrent };

struct EngineColumnSpec {
  std::string_view title;  // UTF-8
  int width = 0;           // pixels
};

inline constexpr int kMaxEngineColumns = 8;

struct EngineInfo {
  int number = 0;            // 1, 2, …: the radio buttons' order and the command line's --engine
  std::string_view caption;  // the radio button's caption, UTF-8
  EngineKind kind = EngineKind::torrent;
  // The columns in order (column 0 is "ID"); unused slots have no title.
  std::array<EngineColumnSpec, kMaxEngineColumns> columns{};
  int link_column = 0;  // the column the result actions copy or open
  // The column holding each hit's detail page, which the magnet window reads
  // the magnet link from; -1 when the engine lists no detail pages.
  int detail_column = -1;
  EngineMenu menu = EngineMenu::normal;
  int rows_per_page = 0;            // rows every result page adds
  std::string_view progress_label;  // UTF-8, "1号种子引" in "<<<1号种子引正在加载3页内容"
  std::string_view services_key;  // the site's key in the services file's [sites]
  std::string_view default_site;  // built-in site address, written as the engine joins it
  EngineEntry entry = nullptr;
  FirstRequest first_request = nullptr;       // what the failover and the site check ask first
  FirstPageCheck first_page_check = nullptr;  // whether that answer is the site the engine knows

  constexpr int column_count() const {
    int count = 0;
    while (count < kMaxEngineColumns && !columns[static_cast<std::size_t>(count)].title.empty())
      ++count;
    return count;
  }
};

// The real sites are not ours to name: every default lies under the reserved
// ".invalid" domain. Engines 1, 2 and 4 join paths to their site after a "/",
// engines 3, 5 and 6 put the "/" in the path.
inline constexpr std::array<EngineInfo, 6> kEngineTable{{
    {.number = 1,
     .caption = "种子引擎1",
     .kind = EngineKind::torrent,
     .columns = {{{"ID", 30},
                  {"标题（右击下载）", 350},
                  {"收录时间", 90},
                  {"文件大小", 65},
                  {"人气值", 65},
                  {"磁力链接", 210}}},
     .link_column = 5,
     .rows_per_page = 20,
     .progress_label = "1号种子引",
     .services_key = "engine1",
     .default_site = "http://engine1.invalid/",
     .entry = run_engine1,
     .first_request = engine1_first_exchange,
     .first_page_check = engine1_first_page_known},
    {.number = 2,
     .caption = "种子引擎2",
     .kind = EngineKind::torrent,
     .columns = {{{"ID", 30},
                  {"标题（右击下载）", 400},
                  {"收录时间", 90},
                  {"文件大小", 70},
                  {"磁力链接", 220}}},
     .link_column = 4,
     .rows_per_page = 20,
     .progress_label = "2号种子引",
     .services_key = "engine2",
     .default_site = "http://engine2.invalid/",
     .entry = run_engine2,
     .first_request = engine2_first_exchange,
     .first_page_check = engine2_first_page_known},
    {.number = 3,
     .caption = "种子引擎3",
     .kind = EngineKind::torrent,
     .columns = {{{"ID", 50},
                  {"标题（右击下载）", 400},
                  {"收录时间", 90},
                  {"文件大小", 90},
                  {"下载热度", 90},
                  {"磁力链接", 210}}},
     .link_column = 5,
     // The "磁力链接" column holds the detail page's address, not the link.
     .detail_column = 5,
     .menu = EngineMenu::torrent,
     .rows_per_page = 10,
     .progress_label = "3号种子引",
     .services_key = "engine3",
     .default_site = "http://engine3.invalid",
     .entry = run_engine3,
     .first_request = engine3_first_exchange,
     .first_page_check = engine3_first_page_known},
    {.number = 4,
     .caption = "种子引擎4",
     .kind = EngineKind::torrent,
     .columns = {{{"ID", 50},
                  {"标题（右击下载）", 400},
                  {"收录时间", 75},
                  {"文件大小", 75},
                  {"下载热度", 90},
                  {"磁力链接", 210}}},
     .link_column = 5,
     .rows_per_page = 10,
     .progress_label = "4号种子引",
     .services_key = "engine4",
     .default_site = "http://engine4.invalid/",
     .entry = run_engine4,
     .first_request = engine4_first_exchange,
     .first_page_check = engine4_first_page_known},
    {.number = 5,
     .caption = "网盘引擎1",
     .kind = EngineKind::cloud_disk,
     .columns = {{{"ID", 30}, {"标题（右击下载）", 300}, {"访问链接", 430}, {"状态", 60}}},
     .link_column = 2,
     .rows_per_page = 10,
     .progress_label = "1号网盘引",
     .services_key = "engine5",
     .default_site = "http://engine5.invalid",
     .entry = run_engine5,
     .first_request = engine5_first_exchange,
     .first_page_check = engine5_first_page_known},
    {.number = 6,
     .caption = "网盘引擎2",
     .kind = EngineKind::cloud_disk,
     .columns = {{{"ID", 35},
                  {"标题（右击下载）", 200},
                  {"收录时间", 90},
                  {"访问链接", 427},
                  {"状态", 60}}},
     .link_column = 3,
     .rows_per_page = 10,
     .progress_label = "2号网盘引",
     .services_key = "engine6",
     .default_site = "https://engine6.invalid",
     .entry = run_engine6,
     .first_request = engine6_first_exchange,
     .first_page_check = engine6_first_page_known},
}};

// The program's engines (its radio buttons, the command line's help).
inline constexpr int kEngineCount = static_cast<int>(kEngineTable.size());

// The engine table everything but the window's radio buttons reads: the
// program's kEngineTable, or the table a ScopedEngineTable installed.
std::span<const EngineInfo> engine_table();

// The row of engine `number` in engine_table(), nullptr when there is none.
const EngineInfo* find_engine(int number);

// The entry of engine `number`, 0 for the built-in test engine (no network,
// no radio button); nullptr for any other number.
EngineEntry engine_entry(int number);

// For tests: while an instance lives, engine_table() is `table` (numbered 1,
// 2, … in order, like the program's). Install it before any search or check
// starts and let it go after they end; instances nest.
class ScopedEngineTable {
 public:
  explicit ScopedEngineTable(std::span<const EngineInfo> table);
  ~ScopedEngineTable();
  ScopedEngineTable(const ScopedEngineTable&) = delete;
  ScopedEngineTable& operator=(const ScopedEngineTable&) = delete;

 private:
  std::span<const EngineInfo> table_;
  const std::span<const EngineInfo>* previous_;
};

// Changes whenever a ScopedEngineTable comes or goes: what is built from a
// row once and kept keys on it, so a row of an earlier test table at the same
// address is never taken for the current one.
unsigned engine_table_generation();

}  // namespace trovix
