// What each engine unit offers besides its row, one block per unit: its entry
// (one whole search on the calling thread), its first request and the check
// that the first page is the site it knows (its row names them), and the
// page steps and patterns the tests, benchmarks and fuzz targets read pages
// with. The rest of the program reaches an engine through its row only.
#pragma once

#include <string>
#include <string_view>

#include "search/engine_pages.h"
#include "search/engine_row.h"

namespace trovix {

// The rows the units define (the program's list names them in order).
extern const EngineRow kEngine1Row, kEngine2Row, kEngine3Row, kEngine4Row, kEngine5Row, kEngine6Row,
    kTestEngineRow;

// The built-in test engine: numbered rows page by page, no network.
SearchOutcome run_test_engine(SearchContext& context);

// 种子引擎1 (engine1.cpp). The first request posts the search form and follows
// its redirect by hand.
SearchOutcome run_engine1(SearchContext& context);
FirstExchange engine1_first_exchange(const EngineRow&, const std::string& site,
                                     const std::string& keyword, int timeout_seconds);
bool engine1_first_page_known(const EngineRow&, const FirstExchange& exchange);
SearchCount engine1_search_count(std::string_view first_page);
// The rows of one full result page: the rows per page, empty texts past the
// last match (engines 1 to 3 alike).
PageRows engine1_page_rows(std::string_view page);
// One hit per match; groups title, collected, size, files, speed,
// popularity, magnet link (GBK).
const std::string& engine1_result_pattern();

// 种子引擎2 (engine2.cpp).
SearchOutcome run_engine2(SearchContext& context);
FirstExchange engine2_first_exchange(const EngineRow&, const std::string& site,
                                     const std::string& keyword, int timeout_seconds);
bool engine2_first_page_known(const EngineRow&, const FirstExchange& exchange);
SearchCount engine2_search_count(std::string_view first_page);
PageRows engine2_page_rows(std::string_view page);
// One hit per match (ends with a line feed); groups title, collected, size,
// files, magnet link (GBK).
const std::string& engine2_result_pattern();

// 种子引擎3 (engine3.cpp).
SearchOutcome run_engine3(SearchContext& context);
FirstExchange engine3_first_exchange(const EngineRow&, const std::string& site,
                                     const std::string& keyword, int timeout_seconds);
bool engine3_first_page_known(const EngineRow&, const FirstExchange& exchange);
SearchCount engine3_search_count(std::string_view first_page);
PageRows engine3_page_rows(std::string_view page, std::string_view site);
// Detail path and title script (starts with a line feed) ...
const std::string& engine3_link_pattern();
// ... and the facts: time tag, time, size, popularity (starts with a line feed).
const std::string& engine3_facts_pattern();
// The markers around the magnet link in a detail page's "Magnet Link" panel
// are in its row (magnet_left_marker, magnet_right_marker).

// 种子引擎4 (engine4.cpp): no count; the site's end page ends the search.
SearchOutcome run_engine4(SearchContext& context);
FirstExchange engine4_first_exchange(const EngineRow&, const std::string& site,
                                     const std::string& keyword, int timeout_seconds);
bool engine4_first_page_known(const EngineRow&, const FirstExchange& exchange);
struct Engine4Page {
  bool not_found = false;  // the site's end page
  PageRows rows;
};
Engine4Page engine4_page(std::string_view page);
// Date, size, popularity, download address ...
const std::string& engine4_facts_pattern();
// ... and the highlighted title (ends with a line feed).
const std::string& engine4_title_pattern();

// 网盘引擎1 (engine5.cpp).
SearchOutcome run_engine5(SearchContext& context);
FirstExchange engine5_first_exchange(const EngineRow&, const std::string& site,
                                     const std::string& keyword, int timeout_seconds);
bool engine5_first_page_known(const EngineRow&, const FirstExchange& exchange);
// The titled hits up to the first empty title (fewer than the rows per page
// mean the site has nothing more).
CloudHits engine5_hits(std::string_view page, std::string_view site);
// The share address cut out of the detail page; empty when missing.
std::string engine5_share_address(std::string_view detail_page);
// Detail path, anchor id, title.
const std::string& engine5_result_pattern();

// 网盘引擎2 (engine6.cpp). It reads the number of hits (the start line's
// figure); its page count follows from it. Its count text is empty when
// either marker is missing.
SearchOutcome run_engine6(SearchContext& context);
FirstExchange engine6_first_exchange(const EngineRow&, const std::string& site,
                                     const std::string& keyword, int timeout_seconds);
bool engine6_first_page_known(const EngineRow&, const FirstExchange& exchange);
SearchCount engine6_search_count(std::string_view first_page);
int engine6_hit_count(std::string_view count_text);
// Every row of the page.
CloudHits engine6_hits(std::string_view page, std::string_view site);
// The share address cut out of the redirect page; empty when missing.
std::string engine6_share_address(std::string_view redirect_page);
// File id and title ...
const std::string& engine6_file_pattern();
// ... and the time.
const std::string& engine6_time_pattern();

}  // namespace trovix
