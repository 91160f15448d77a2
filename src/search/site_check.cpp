/*
 * Checks whether each engine's configured sites still answer as expected. Each probe rates a site
 * as ok, changed (it answered, but the page was not recognised) or unreachable. check_sites runs
 * the targets on a few threads that share an atomic index, and fills the reports in target order,
 * each with its elapsed time. every_engine_reachable then needs at least one ok report for every
 * engine in the table.
 */
#include "search/site_check.h"

#include <algorithm>
#include <atomic>

#include "search/engine_table.h"
#include "search/first_request.h"
#include "web/request_scope.h"
#include "web/stoppable_thread.h"
#include "web/web_request.h"

namespace trovix {

SiteProbe probe_engine_site(int engine_number, const std::string& site, int timeout_seconds) {
  const FirstExchange exchange =
      first_exchange(engine_number, site, kSiteCheckKeyword, timeout_seconds);
  // An unanswered exchange is never judged as a page; its status is still kept for the report.
  if (!exchange.answered) return {SiteState::unreachable, exchange.status};
  return {first_page_recognised(engine_number, exchange) ? SiteState::ok : SiteState::changed,
          exchange.status};
}

SiteProbe probe_page(const std::string& address, int timeout_seconds,
                     bool (*recognised)(std::string_view bytes)) {
  std::string status;
  std::string bytes;
  RequestOptions options;
  options.timeout_seconds = timeout_seconds;
  options.status_text = &status;
  options.response_bytes = &bytes;
  web_request(address, options);
  // A status shorter than three characters, or one starting with '7' or '5', counts as
  // unreachable. Any other status has its body judged.
  if (status.size() < 3 || status[0] == '7' || status[0] == '5')
    return {SiteState::unreachable, status};
  return {recognised(bytes) ? SiteState::ok : SiteState::changed, status};
}

std::vector<SiteTarget> engine_site_targets(const ServiceAddresses& addresses) {
  std::vector<SiteTarget> targets;
  for (const EngineInfo& info : engine_table()) {
    const int engine = info.number;
    // Addresses made before a test installed a longer table have no slot for
    // its further engines.
    if (engine > static_cast<int>(addresses.engine.size())) continue;
    for (const std::string& site : addresses.engine_sites(engine))
      targets.push_back({std::string(info.services_key), engine, site,
                         [engine](const std::string& address, int timeout) {
                           return probe_engine_site(engine, address, timeout);
                         }});
  }
  return targets;
}

std::vector<SiteReport> check_sites(const std::vector<SiteTarget>& targets, int parallel,
                                    int timeout_seconds) {
  std::vector<SiteReport> reports(targets.size());
  std::atomic<std::size_t> next{0};
  auto work = [&](const StoppableThread::Context&) {
    // The atomic post-increment gives each index to exactly one thread, so every report slot has a
    // single writer and needs no lock. The reports stay in target order.
    for (std::size_t i = next++; i < targets.size(); i = next++) {
      const SiteTarget& target = targets[i];
      const auto start = std::chrono::steady_clock::now();
      SiteProbe probe = target.probe(target.address, timeout_seconds);
      reports[i] = {target.name, target.engine, target.address, std::move(probe),
                    std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)};
    }
  };
  // At least one thread runs even when parallel is zero or negative, and never more threads than
  // targets: 3 targets with parallel 8 use 3 threads, and no targets use none, giving empty
  // reports.
  const std::size_t count =
      std::min(targets.size(), static_cast<std::size_t>(std::max(parallel, 1)));
  // Each checking thread asks under the caller's request scope: its time-out
  // and observer, and its cancel, which abandons every check at once.
  std::vector<StoppableThread> workers;
  for (std::size_t t = 0; t < count; ++t) workers.emplace_back(work, current_request_scope());
  // Every worker is joined before returning, because work refers to reports, next and targets on
  // this stack.
  for (StoppableThread& worker : workers) worker.join();
  return reports;
}

bool every_engine_reachable(const std::vector<SiteReport>& reports) {
  // An engine with no report at all counts as not reachable, while an empty engine table yields
  // true.
  for (const EngineInfo& info : engine_table()) {
    const bool ok = std::any_of(reports.begin(), reports.end(), [&info](const SiteReport& r) {
      return r.engine == info.number && r.probe.state == SiteState::ok;
    });
    if (!ok) return false;
  }
  return true;
}

const char* site_state_name(SiteState state) {
  switch (state) {
    case SiteState::ok:
      return "ok";
    case SiteState::changed:
      return "changed";
    case SiteState::unreachable:
      // Falling out of the switch lets every path return, and a value outside the enum also yields
      // "unreachable".
      break;
  }
  return "unreachable";
}

}  // namespace trovix
