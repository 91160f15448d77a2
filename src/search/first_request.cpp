/*
 * Makes an engine's first request and judges the answer. first_page_exchange fetches one page and
 * keeps its address, page and status text; the two lookups find the engine by number and call its
 * hooks, giving an empty exchange or false when the engine or its hook is absent.
 */
#include "search/first_request.h"

#include "search/engine_table.h"

namespace trovix {

// A status text shorter than three characters, or one starting with '7' or '5', counts as a failed
// site; "200" counts as answered.
bool site_failed(std::string_view status) {
  if (status.size() < 3) return true;
  return status[0] == '7' || status[0] == '5';
}

FirstExchange first_page_exchange(const std::string& url, Method method, int timeout_seconds) {
  FirstExchange exchange;
  exchange.address = url;
  exchange.page = web_request(
      url, {.method = method, .timeout_seconds = timeout_seconds, .status_text = &exchange.status});
  exchange.answered = !site_failed(exchange.status);
  return exchange;
}

FirstExchange first_exchange(int engine_number, const std::string& site, const std::string& keyword,
                             int timeout_seconds) {
  const EngineInfo* info = find_engine(engine_number);
  if (info == nullptr || info->first_request == nullptr) return {};
  return info->first_request(site, keyword, timeout_seconds);
}

bool first_page_recognised(int engine_number, const FirstExchange& exchange) {
  const EngineInfo* info = find_engine(engine_number);
  if (info == nullptr || info->first_page_check == nullptr) return false;
  return info->first_page_check(exchange);
}

}  // namespace trovix
