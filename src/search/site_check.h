// The site check behind "trovix sites" and the sites page: every configured
// address of every engine (and the program server's information page) asked
// what its user would ask first, a bounded number at a time, each bounded by
// the time-out.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "search/engine_list.h"
#include "search/service_addresses.h"

namespace trovix {

enum class SiteState {
  ok,           // it answers with what the program reads from it
  changed,      // it answers, but the markers are missing: parked or redesigned
  unreachable,  // no answer: no connection, time-out, too many redirects, a 5xx
};

struct SiteProbe {
  SiteState state = SiteState::unreachable;
  std::string detail;  // the status text of the answer or of the failure (GBK)
};

struct SiteTarget {
  std::string name;                   // the engine's services key ("engine1", …), "info_page"
  const EngineRow* engine = nullptr;  // the engine; none for the information page
  std::string address;
  std::function<SiteProbe(const std::string& address, int timeout_seconds)> probe;
};

struct SiteReport {
  std::string name;
  const EngineRow* engine = nullptr;
  std::string address;
  SiteProbe probe;
  std::chrono::milliseconds elapsed{0};
};

// The keyword the check searches for: harmless, and found on any live index.
inline constexpr const char* kSiteCheckKeyword = "linux";

// The engine's first request to `site` for the check's keyword, judged by
// the engine's own markers.
SiteProbe probe_engine_site(const EngineRow& engine, const std::string& site, int timeout_seconds);

// A GET of `address`: unreachable when the site did not answer (no answer,
// a 5xx, a redirect loop: Response::answered), else ok when `recognised`
// finds in the answer's bytes what the program reads there, else changed.
SiteProbe probe_page(const std::string& address, int timeout_seconds,
                     bool (*recognised)(std::string_view bytes));

// One target per address of every offered engine of `engines`, in engine and list order.
std::vector<SiteTarget> engine_site_targets(const EngineList& engines,
                                            const ServiceAddresses& addresses);

// Runs every probe, at most `parallel` at once, with `timeout_seconds` for
// every phase of each request. Reports come in the targets' order.
std::vector<SiteReport> check_sites(const std::vector<SiteTarget>& targets, int parallel,
                                    int timeout_seconds);

// True when each offered engine of `engines` has at least one ok address.
bool every_engine_reachable(const EngineList& engines, const std::vector<SiteReport>& reports);

const char* site_state_name(SiteState state);

}  // namespace trovix
