/*
 * Passes the timeout and CA bundle to their process-wide setters, and reads both back through the
 * matching getters.
 */
#include "web/network_settings.h"

#include "web/request_scope.h"
#include "web/web_request.h"

namespace trovix {

void apply_network_settings(const NetworkSettings& settings) {
  set_process_timeout_seconds(settings.timeout_seconds);
  set_web_ca_file(settings.ca_file);
}

NetworkSettings current_network_settings() {
  return {.timeout_seconds = configured_process_timeout_seconds(), .ca_file = web_ca_file()};
}

}  // namespace trovix
