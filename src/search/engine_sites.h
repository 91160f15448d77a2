// The engines' side of the sites: an engine's addresses in the services the
// program runs with, the sites a list of engines names, the failover and the
// site check as an engine asks them, and the sites page's lists and hints for
// a list of engines.
#pragma once

#include <string>
#include <vector>

#include "search/engine_list.h"
#include "search/engine_row.h"
#include "sites/service_addresses.h"
#include "sites/site_check.h"
#include "sites/site_failover.h"
#include "sites/sites_draft.h"

namespace trovix {

struct SearchContext;

// The sites [sites] may name for `engines`: one per row with a services key,
// at its default site, in the list's order.
std::vector<SiteDefault> site_defaults(const EngineList& engines);

// The built-in values, with one [sites] entry per engine of `engines` that
// has a services key, each at its default site.
ServiceAddresses default_service_addresses(const EngineList& engines = program_engines());

// Every address of the engine, the first one first: those the services name
// under its key, else its built-in default site.
std::vector<std::string> engine_sites(const ServiceAddresses& addresses, const EngineRow& engine);

// True when every address of the engine is its built-in placeholder: the
// user has not pointed the engine at a real site yet (never for a defined
// engine, whose built-in sites are real).
bool engine_unconfigured(const ServiceAddresses& addresses, const EngineRow& engine);

// The search's engine's first request over its addresses (open_site, keyed
// by its services key); the keyword is read once per attempt. An engine
// without a first request opens no site.
OpenedSite open_engine_site(SearchContext& context);

// The keyword the check searches for: harmless, and found on any live index.
inline constexpr const char* kSiteCheckKeyword = "linux";

// The engine's first request to `site` for the check's keyword, judged by
// the engine's own markers.
SiteProbe probe_engine_site(const EngineRow& engine, const std::string& site, int timeout_seconds);

// One target per address of every searchable engine of `engines` (the
// offered ones, then the defined ones), in engine and list order, each named
// by the engine's services key.
std::vector<SiteTarget> engine_site_targets(const EngineList& engines,
                                            const ServiceAddresses& addresses);

// True when each searchable engine of `engines` has at least one ok address
// among the reports of its services key.
bool every_engine_reachable(const EngineList& engines, const std::vector<SiteReport>& reports);

// The sites page's lists for `engines`: each searchable engine with a
// services key, by its caption.
std::vector<DraftSite> draft_sites(const EngineList& engines);

// The log line (GBK) a search on an engine that has only its built-in
// placeholder ends with: the site is not set, and where to set it.
std::string unconfigured_site_line(const EngineRow& engine);
// The log line (GBK) that follows the ready lines when no searchable engine
// of `engines` has a site yet; empty when one has.
std::string no_sites_line(const EngineList& engines, const ServiceAddresses& addresses);

}  // namespace trovix
