/*
 * Runs site probes on a bounded thread pool and gathers their reports. probe_page fetches one
 * address and classifies the answer with the caller's recogniser. check_sites submits each
 * target's own probe to the pool and times it. It hands each report to the optional callback on
 * the worker thread, then collects the futures in target order.
 */
#include "sites/site_check.h"

#include <algorithm>
#include <future>

#include "web/fetch_pool.h"
#include "web/request_scope.h"
#include "web/web_request.h"

namespace trovix {

SiteProbe probe_page(const std::string& address, int timeout_seconds,
                     bool (*recognised)(std::string_view bytes)) {
  Response response = fetch(address, {.timeout_seconds = timeout_seconds});
  // With no answer, the failure's status text becomes the detail.
  if (!response.answered()) return {SiteState::unreachable, std::move(response.status_text)};
  return {recognised(response.bytes) ? SiteState::ok : SiteState::changed,
          std::move(response.status_text)};
}

std::vector<SiteReport> check_sites(const std::vector<SiteTarget>& targets, int parallel,
                                    int timeout_seconds,
                                    const std::function<void(const SiteReport&)>& on_report) {
  // The pool's threads ask under the caller's request scope: its time-out and
  // observer, and its cancel, which abandons every check at once.
  const std::size_t threads =
      std::clamp<std::size_t>(targets.size(), 1, static_cast<std::size_t>(std::max(parallel, 1)));
  // The thread count is targets.size() clamped to 1..max(parallel, 1). For example, 3 targets with
  // parallel 8 give 3 threads, while an empty list or parallel 0 still gives 1.
  FetchPool pool(static_cast<int>(threads));
  std::vector<std::future<SiteReport>> pending;
  pending.reserve(targets.size());
  for (const SiteTarget& target : targets)
    pending.push_back(pool.submit([&target, timeout_seconds, &on_report] {
      const auto start = std::chrono::steady_clock::now();
      SiteProbe probe = target.probe(target.address, timeout_seconds);
      SiteReport report{target.name, target.kind, target.address, std::move(probe),
                        std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)};
      if (on_report) on_report(report);
      return report;
    }));
  std::vector<SiteReport> reports;
  reports.reserve(targets.size());
  // get() blocks in submission order, so the reports keep the targets' order whichever probe
  // finishes first.
  for (std::future<SiteReport>& report : pending) reports.push_back(report.get());
  return reports;
}

// unreachable falls out of the switch to the shared return, which also catches any value outside
// the three.
const char* site_state_name(SiteState state) {
  switch (state) {
    case SiteState::ok:
      return "ok";
    case SiteState::changed:
      return "changed";
    case SiteState::unreachable:
      break;
  }
  return "unreachable";
}

}  // namespace trovix
