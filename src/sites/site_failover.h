// Failover over a site's mirror list, decided once per search on its first
// request: every engine opens its site through here.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sites/first_request.h"
#include "web/web_request.h"

namespace trovix {

struct OpenedSite {
  std::string site;     // the address the whole search runs on
  FirstExchange first;  // the first request's answer from it
};

// The first request as the caller makes it to one address.
using FirstRequestTo = std::function<FirstExchange(const std::string& site)>;

// Makes `first_request` to each of `sites` in turn, the one that answered for
// `key` in an earlier call of this run first, then the others in their
// order, until one answers (see FirstExchange::answered). That one is
// remembered for `key` when there was a choice. When none answers, the
// search runs on the last address tried with its failed answer, so the
// caller takes its own failure ending. Only addresses of `sites` are ever
// tried; a redirect never becomes the site. Once the thread's request scope
// is cancelled, no further address is tried.
OpenedSite open_site(std::string_view key, std::vector<std::string> sites,
                     const FirstRequestTo& first_request);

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
