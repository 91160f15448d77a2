#include "sites/first_request.h"

namespace trovix {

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

}  // namespace trovix
