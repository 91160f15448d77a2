// What an engine gets to run one search: its own row, the keyword box, the
// list, the log, its Pause token and the services. Engines are Qt-free and
// touch nothing else: the same engine runs in the window, on the command line
// and in tests against the site simulator. An engine returns how its search
// ended (engine_row.h); it never touches the Search button.
#pragma once

#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

#include "search/engine_row.h"
#include "search/results_list.h"
#include "sites/service_addresses.h"

namespace trovix {

struct SearchContext {
  const EngineRow& engine;               // the engine that runs: its own row
  std::function<std::string()> keyword;  // reads the keyword box (GBK)
  ResultsList& results;
  std::function<void(std::string_view)> append_log;  // GBK text, appended as is
  std::stop_token stop;  // raised by Pause; engines read it once per page pass
  const ServiceAddresses& addresses;

  bool stop_requested() const { return stop.stop_requested(); }
};

}  // namespace trovix
