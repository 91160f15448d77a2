// The simulator's log of the requests it received ("METHOD TARGET" lines, in
// arrival order), taken and cleared in one call, so each test step sees only
// its own requests.
#pragma once

#include <string>
#include <vector>

#include "support/sitesim_process.h"
#include "web/web_request.h"

namespace trovix::testing {

inline std::vector<std::string> take_requests(const SiteSimulator& sim) {
  const std::string text = web_request(sim.http_base() + "/sim/requests");
  web_request(sim.http_base() + "/sim/requests/clear");
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

}  // namespace trovix::testing
