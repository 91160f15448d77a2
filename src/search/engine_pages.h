// What a page step reads out of the bytes of one page: the pure functions
// each engine unit defines (declared in search/engines/engines.h) return
// these, without any request, so the loops, the tests and the fuzz target
// all read a page the same way.
#pragma once

#include <string>
#include <vector>

namespace trovix {

// The cells of a result page's rows (columns 1, 2, …), one entry per row in
// page order, as a fetching thread reads them out of the page.
using PageRows = std::vector<std::vector<std::string>>;

// What the head of a result page says about the whole search.
struct SearchCount {
  bool nothing_found = false;  // the site's nothing-found phrase (engines 1 and 2)
  std::string count_text;      // as the page writes it; empty when its markers are missing
  std::string time_text;       // as the start line writes it
  int page_count = 0;          // the passes of the engine's page loop

  // The page carries what the engine reads from it (its nothing-found phrase
  // or its count): the site is the one the engine knows.
  bool markers_found() const { return nothing_found || !count_text.empty(); }
};

// A cloud-disk result page: the cells each hit lists itself and the address
// of the page that names the hit's share, one entry per hit.
struct CloudHits {
  PageRows cells;
  std::vector<std::string> share_pages;
};

}  // namespace trovix
