// Failover over an engine's mirror list, decided once per search on the
// engine's first request; every engine opens its site through here.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "search/first_request.h"
#include "search/search_context.h"
#include "web/web_request.h"

namespace trovix {

struct OpenedSite {
  std::string site;     // the address the whole search runs on
  FirstExchange first;  // the first request's answer from it
};

// Makes the search's engine's first request on each of its addresses in turn, the one
// that answered in an earlier search of this run first, then the others in
// the file's order, until one answers (see FirstExchange::answered). That one
// is remembered for later searches. When none answers, the search runs on
// the last address tried with its failed answer, so the engine takes its own
// failure ending. Only addresses of the engine's list are ever tried; a
// redirect never becomes the site. The keyword is read once per attempt.
OpenedSite open_engine_site(SearchContext& context);

// A result page as a loop that fetches ahead plans it: `read` over the first
// answer when `address` is the page the first request already brought (no
// page is fetched twice), else over a fresh fetch made when the plan runs.
// `opened` must outlive the plan.
template <class Read>
auto result_page_plan(const OpenedSite& opened, std::string address, Read read)
    -> std::function<decltype(read(std::string_view()))()> {
  if (address == opened.first.address) return [&opened, read] { return read(opened.first.page); };
  return [address = std::move(address), read] { return read(web_request(address)); };
}

// Forgets which addresses answered (for tests that start over).
void forget_working_sites();

}  // namespace trovix
