/*
 * Makes one fetch with only method and time-out set and copies its body, status text and answered
 * flag into a FirstExchange, leaving redirect empty.
 */
#include "sites/first_request.h"

namespace trovix {

FirstExchange first_page_exchange(const std::string& url, Method method, int timeout_seconds) {
  FirstExchange exchange;
  exchange.address = url;
  Response response = fetch(url, {.method = method, .timeout_seconds = timeout_seconds});
  exchange.page = std::move(response.body);
  exchange.status = std::move(response.status_text);
  exchange.answered = response.answered();
  return exchange;
}

}  // namespace trovix
