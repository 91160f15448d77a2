/*
 * Tries an engine's addresses in turn on its first request, putting first the address that
 * answered in an earlier search. That memory is one map for the whole process, keyed by the
 * engine's services key and guarded by one mutex. sites_in_trial_order reads it, open_engine_site
 * writes it when an address answers, and forget_working_sites empties it.
 */
#include "search/site_failover.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "search/engine_sites.h"
#include "web/web_request.h"

namespace trovix {

namespace {

std::mutex memory_mutex;
// The address that answered last, by the engine's services key.
std::map<std::string, std::string, std::less<>>& working_sites() {
  static std::map<std::string, std::string, std::less<>> sites;
  return sites;
}

std::vector<std::string> sites_in_trial_order(const ServiceAddresses& addresses,
                                              const EngineRow& engine) {
  std::vector<std::string> sites = engine_sites(addresses, engine);
  std::lock_guard lock(memory_mutex);
  const auto known = working_sites().find(engine.services_key);
  if (known != working_sites().end()) {
    const auto at = std::find(sites.begin(), sites.end(), known->second);
    // Moves only the remembered address to the front and keeps the others in order: [a, b, c] with
    // c remembered becomes [c, a, b]. A remembered address no longer in the list is ignored.
    if (at != sites.end()) std::rotate(sites.begin(), at, at + 1);
  }
  return sites;
}

}  // namespace

OpenedSite open_engine_site(SearchContext& context) {
  const EngineRow& engine = context.engine;
  const std::vector<std::string> sites = sites_in_trial_order(context.addresses, engine);
  OpenedSite opened;
  if (engine.first_request == nullptr) return opened;
  for (const std::string& site : sites) {
    opened.site = site;
    opened.first = engine.first_request(site, context.keyword(), 0);
    if (opened.first.answered) {
      // An engine with a single address has no order to remember, so it takes no lock and leaves
      // the map alone.
      if (sites.size() > 1) {
        std::lock_guard lock(memory_mutex);
        working_sites()[std::string(engine.services_key)] = site;
      }
      return opened;
    }
    // A superseded search tries no further address.
    if (current_request_scope().cancel.stop_requested()) return opened;
  }
  return opened;
}

void forget_working_sites() {
  std::lock_guard lock(memory_mutex);
  working_sites().clear();
}

}  // namespace trovix
