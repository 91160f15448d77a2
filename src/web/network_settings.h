// The process's network settings: what every request of the run follows
// unless its call or its thread's request scope says otherwise. The program
// applies them once, after loading its services; nothing else changes them.
#pragma once

#include <string>

namespace trovix {

struct NetworkSettings {
  // Each phase of a request whose call and thread scope name none. Below 1:
  // none named; requests then take kFallbackTimeoutSeconds, and the start-up's
  // checks keep their own shorter bounds (configured_process_timeout_seconds).
  int timeout_seconds = 0;
  // An extra CA bundle trusted besides the system's; empty: the system's only.
  std::string ca_file;

  bool operator==(const NetworkSettings&) const = default;
};

// Sets both process-wide (set_process_timeout_seconds, set_web_ca_file).
void apply_network_settings(const NetworkSettings& settings);

// The settings in force now.
NetworkSettings current_network_settings();

}  // namespace trovix
