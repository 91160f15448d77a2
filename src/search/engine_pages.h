// The page step of every engine: what its page loop reads out of the bytes of
// one page (the count, the rows through the engine's patterns and clean-up,
// the address of each hit's share). Pure functions over page bytes, without
// any request: the loops fetch a page and hand its bytes here, and the tests
// and the fuzz target call them directly. Each is defined in its engine's unit.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "search/engine_common.h"

namespace trovix {

// What the head of a result page says about the whole search.
struct SearchCount {
  bool nothing_found = false;  // the site's nothing-found phrase (engines 1 and 2)
  std::string count_text;      // as the page writes it; empty when its markers are missing
  std::string time_text;       // as the start line writes it
  int page_count = 0;          // the passes of the engine's page loop
};

SearchCount engine1_search_count(std::string_view first_page);
SearchCount engine2_search_count(std::string_view first_page);
SearchCount engine3_search_count(std::string_view first_page);
// Engine 6 reads the number of hits (the start line's figure); its page count
// follows from it. Its count text is empty when either marker is missing.
SearchCount engine6_search_count(std::string_view first_page);
int engine6_hit_count(std::string_view count_text);

// The rows (columns 1, 2, …) of one full result page: the engine's rows per
// page, empty texts past the last match.
PageRows engine1_page_rows(std::string_view page);
PageRows engine2_page_rows(std::string_view page);
PageRows engine3_page_rows(std::string_view page, std::string_view site);

// Engine 4's page: the site's end page, or its rows.
struct Engine4Page {
  bool not_found = false;
  PageRows rows;
};
Engine4Page engine4_page(std::string_view page);

// A cloud-disk result page: the cells each hit lists itself and the address
// of the page that names the hit's share, one entry per hit.
struct CloudHits {
  PageRows cells;
  std::vector<std::string> share_pages;
};
// Engine 5: the titled hits up to the first empty title (fewer than the rows
// per page mean the site has nothing more). Engine 6: every row of the page.
CloudHits engine5_hits(std::string_view page, std::string_view site);
CloudHits engine6_hits(std::string_view page, std::string_view site);

// The share address cut out of the page that names it; empty when missing.
std::string engine5_share_address(std::string_view detail_page);
std::string engine6_share_address(std::string_view redirect_page);

}  // namespace trovix
