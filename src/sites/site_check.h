// The site check behind "trovix sites" and the sites page: every address it
// is given asked what its user would ask first, a bounded number at a time,
// each bounded by the time-out. What a probe asks and how it judges the
// answer comes with each target.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sites/service_addresses.h"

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
  std::string name;  // the site's key: an engine's services key ("engine1", …), "info_page"
  SiteKind kind = SiteKind::engine;
  std::string address;
  std::function<SiteProbe(const std::string& address, int timeout_seconds)> probe;
};

struct SiteReport {
  std::string name;
  SiteKind kind = SiteKind::engine;
  std::string address;
  SiteProbe probe;
  std::chrono::milliseconds elapsed{0};
};

// A GET of `address`: unreachable when the site did not answer (no answer,
// a 5xx, a redirect loop: Response::answered), else ok when `recognised`
// finds in the answer's bytes what the program reads there, else changed.
SiteProbe probe_page(const std::string& address, int timeout_seconds,
                     bool (*recognised)(std::string_view bytes));

// Runs every probe, at most `parallel` at once, with `timeout_seconds` for
// every phase of each request. Reports come in the targets' order. Each one
// also goes to `on_report` as soon as its probe ends, on the thread that ran
// it (so possibly on several threads at once, in any order).
std::vector<SiteReport> check_sites(
    const std::vector<SiteTarget>& targets, int parallel, int timeout_seconds,
    const std::function<void(const SiteReport&)>& on_report = nullptr);

const char* site_state_name(SiteState state);

}  // namespace trovix
