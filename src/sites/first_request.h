// What a site's first request (the one that reads the count or the first
// page) brings back: the failover makes it over the site's addresses and the
// site check makes the same request to tell a live site from a parked one.
// Each engine writes its own request and check; the usual single exchange is
// here.
#pragma once

#include <string>
#include <string_view>

#include "web/web_request.h"

namespace trovix {

struct FirstExchange {
  std::string page{};      // the first page's body (engine 1: the page the form led to)
  std::string address{};   // the address `page` was fetched from
  std::string redirect{};  // engine 1: the form's redirect address; empty otherwise
  std::string status{};    // the status text of the exchange that decided
  bool answered = false;   // Response::answered() of that exchange: false for no connection,
                           // a time-out, too many redirects or a 5xx
};

// The usual first request: one exchange with `url`, nothing else set; the
// status decides whether the site answered.
FirstExchange first_page_exchange(const std::string& url, Method method, int timeout_seconds);

}  // namespace trovix
