// What an engine says of itself. Each engine unit under search/engines/
// defines one EngineRow: its caption, kind, columns (each with a role), rows
// per page, labels, services key, default site, first request, first-page
// check and entry. The window's radio buttons, the command line, the services
// keys, the column sets, the result actions, the filter and the site check
// all read an engine from its row; nothing looks an engine up by number.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace trovix {

struct SearchContext;
struct FirstExchange;
struct EngineRow;
struct EngineDefinition;

enum class EngineKind { torrent, cloud_disk };

// The context menu the results list offers: "普通右击" or "torrent右击".
enum class EngineMenu { normal, torrent };

// What a column holds. Actions, the filter, the sort and the exports find a
// column by its role, never by its index or its header text.
enum class ColumnRole {
  row_number,     // "ID": 1, 2, … across pages
  title,          // the hit's title
  date,           // when the site collected it
  size,           // the size as the site writes it ("1.2 GB")
  popularity,     // the site's popularity or download heat
  magnet_link,    // a magnet link (or the site's download address)
  detail_page,    // the address of the hit's detail page
  share_address,  // a cloud-disk share's address
  share_state,    // "有效" or "无效"
  sources,        // the engines that listed a hit (a merged list)
};

struct ColumnSpec {
  std::string_view title{};  // UTF-8
  int width = 0;             // pixels
  ColumnRole role = ColumnRole::title;
};

inline constexpr int kMaxEngineColumns = 8;

// How a search ended. The engine returns it; the search controller turns it
// into the closing log lines and the Search button's state, for the window
// and the command line alike.
enum class SearchEnding {
  all_loaded,     // every page the site offered (or the engine's page limit) was listed
  nothing_found,  // the site says it has nothing for the keyword
  site_lost,      // the site did not answer as the engine expects
  paused,         // Pause: the page in hand was finished first
  site_not_set,   // the engine still has only its built-in placeholder site
  failed,         // anything else; `reason` says what
};

struct SearchOutcome {
  SearchEnding ending = SearchEnding::all_loaded;
  std::string closing_line;  // GBK, the engine's own last log text (CR LF included); may be empty
  std::string reason;        // failed: why, for the log of the command line (UTF-8)
};

// One whole search on the calling thread.
using EngineEntry = SearchOutcome (*)(SearchContext&);
// The first request of `engine` to `site` for `keyword` (GBK), as the engine
// makes it; a timeout_seconds below 1 leaves the requests their usual
// time-out. Built-in engines ignore the row; a defined engine reads its
// definition from it.
using FirstRequest = FirstExchange (*)(const EngineRow& engine, const std::string& site,
                                       const std::string& keyword, int timeout_seconds);
// True when the first page carries what the engine reads from it (its count
// markers, its nothing-found phrase or its result pattern): the site is the
// one the engine knows, not a parked or redesigned page.
using FirstPageCheck = bool (*)(const EngineRow& engine, const FirstExchange& exchange);

struct EngineRow {
  std::string_view caption{};  // the radio button's caption, UTF-8
  EngineKind kind = EngineKind::torrent;
  // The columns in order (column 0 is "ID"); unused slots have no title.
  std::array<ColumnSpec, kMaxEngineColumns> columns{};
  EngineMenu menu = EngineMenu::normal;
  int rows_per_page = 0;              // rows every full result page adds
  std::string_view progress_label{};  // UTF-8, "1号种子引" in "<<<1号种子引正在加载3页内容"
  std::string_view services_key{};  // the site's key in the services file's [sites]
  std::string_view default_site{};  // built-in site address, written as the engine joins it
  // Built-in mirrors tried after default_site while the services name none
  // for the engine (a defined engine's further addresses).
  std::span<const std::string> default_mirrors{};
  EngineEntry entry = nullptr;
  FirstRequest first_request = nullptr;       // what the failover and the site check ask first
  FirstPageCheck first_page_check = nullptr;  // whether that answer is the site the engine knows
  // Around the magnet link on a hit's detail page, for engines whose rows
  // link to detail pages (the magnet window cuts the link out with them).
  std::string_view magnet_left_marker{};
  std::string_view magnet_right_marker{};
  // False for the built-in test engine: no radio button, no site, no help line.
  bool offered = true;
  // The definition file an engine defined as data runs from (its entry, first
  // request and first-page check read it); null for the built-in engines.
  const EngineDefinition* definition = nullptr;

  constexpr int column_count() const {
    int count = 0;
    while (count < kMaxEngineColumns && !columns[static_cast<std::size_t>(count)].title.empty())
      ++count;
    return count;
  }
  // The first column with `role`, -1 when the engine lists none.
  constexpr int column_of(ColumnRole role) const {
    for (int i = 0; i < column_count(); ++i)
      if (columns[static_cast<std::size_t>(i)].role == role) return i;
    return -1;
  }
  // The column the result actions copy or open: the magnet link, else the
  // detail page, else the share address; -1 when there is none.
  constexpr int link_column() const {
    for (const ColumnRole role :
         {ColumnRole::magnet_link, ColumnRole::detail_page, ColumnRole::share_address})
      if (const int column = column_of(role); column >= 0) return column;
    return -1;
  }
  // The column holding each hit's detail page, -1 when there is none.
  constexpr int detail_column() const { return column_of(ColumnRole::detail_page); }
};

// What every row must be: column 0 is the row number, a title column exists,
// and an offered engine has a link column and pages of rows. Every list of
// engines is built of rows that pass (EngineList leaves out any that does not).
constexpr bool well_formed(const EngineRow& row) {
  return row.column_count() >= 2 && row.columns[0].role == ColumnRole::row_number &&
         row.column_of(ColumnRole::title) > 0 && (!row.offered || row.link_column() > 0) &&
         row.rows_per_page > 0 && !row.caption.empty();
}

}  // namespace trovix
