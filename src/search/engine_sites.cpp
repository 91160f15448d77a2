/*
 * Connects engine rows to the site machinery: each row's services key, default site and mirrors
 * become a SiteDefault, and engine_sites resolves an engine's addresses from the services in use.
 * A search tries the engine's first request on each address through open_site, and the site check
 * wraps the same request in probe_engine_site, one target per address.
 */
#include "search/engine_sites.h"

#include <algorithm>

#include "search/search_context.h"
#include "sites/first_request.h"
#include "web/codec.h"

namespace trovix {

namespace {

SiteDefault built_in_site(const EngineRow& engine) {
  return {std::string(engine.services_key), std::string(engine.default_site),
          std::vector<std::string>(engine.default_mirrors.begin(), engine.default_mirrors.end())};
}

}  // namespace

std::vector<SiteDefault> site_defaults(const EngineList& engines) {
  std::vector<SiteDefault> sites;
  for (const EngineRow* engine : engines.rows())
    if (!engine->services_key.empty()) sites.push_back(built_in_site(*engine));
  return sites;
}

ServiceAddresses default_service_addresses(const EngineList& engines) {
  return default_service_addresses(site_defaults(engines));
}

std::vector<std::string> engine_sites(const ServiceAddresses& addresses, const EngineRow& engine) {
  std::vector<std::string> sites = addresses_of(addresses, built_in_site(engine));
  // The built-in address alone (named or not) stands for the built-in list.
  if (sites.size() == 1 && sites.front() == engine.default_site)
    sites.insert(sites.end(), engine.default_mirrors.begin(), engine.default_mirrors.end());
  return sites;
}

bool engine_unconfigured(const ServiceAddresses& addresses, const EngineRow& engine) {
  // A defined engine's built-in addresses are the real sites its file names.
  if (engine.definition != nullptr) return false;
  for (const std::string& site : engine_sites(addresses, engine))
    if (site != engine.default_site) return false;
  return true;
}

OpenedSite open_engine_site(SearchContext& context) {
  const EngineRow& engine = context.engine;
  if (engine.first_request == nullptr) return {};
  return open_site(engine.services_key, engine_sites(context.addresses, engine),
                   [&engine, &context](const std::string& site) {
                     return engine.first_request(engine, site, context.keyword(), 0);
                   });
}

SiteProbe probe_engine_site(const EngineRow& engine, const std::string& site, int timeout_seconds) {
  if (engine.first_request == nullptr) return {SiteState::unreachable, {}};
  const FirstExchange exchange =
      engine.first_request(engine, site, kSiteCheckKeyword, timeout_seconds);
  if (!exchange.answered) return {SiteState::unreachable, exchange.status};
  // No answer counts as unreachable; an answer the engine's check does not recognise, or an engine
  // with no check at all, counts as changed.
  const bool known =
      engine.first_page_check != nullptr && engine.first_page_check(engine, exchange);
  return {known ? SiteState::ok : SiteState::changed, exchange.status};
}

std::vector<SiteTarget> engine_site_targets(const EngineList& engines,
                                            const ServiceAddresses& addresses) {
  std::vector<SiteTarget> targets;
  for (const EngineRow* engine : engines.searchable())
    for (const std::string& site : engine_sites(addresses, *engine))
      targets.push_back({std::string(engine->services_key), SiteKind::engine, site,
                         [engine](const std::string& address, int timeout) {
                           return probe_engine_site(*engine, address, timeout);
                         }});
  return targets;
}

bool every_engine_reachable(const EngineList& engines, const std::vector<SiteReport>& reports) {
  for (const EngineRow* engine : engines.searchable()) {
    // Reports are matched by kind and services key, so one ok address of the engine is enough, and
    // an engine with no report fails the whole check.
    const bool ok = std::any_of(reports.begin(), reports.end(), [engine](const SiteReport& r) {
      return r.kind == SiteKind::engine && r.name == engine->services_key &&
             r.probe.state == SiteState::ok;
    });
    if (!ok) return false;
  }
  return true;
}

std::vector<DraftSite> draft_sites(const EngineList& engines) {
  std::vector<DraftSite> sites;
  for (const EngineRow* engine : engines.searchable()) {
    if (engine->services_key.empty()) continue;
    // With no services, an engine's sites are its built-in ones, mirrors included.
    std::vector<std::string> built_in = engine_sites(ServiceAddresses{}, *engine);
    // The first address is the default site, passed on by itself, so only the mirrors stay in this
    // list; the final field is true for built-in engines.
    built_in.erase(built_in.begin());
    sites.push_back({std::string(engine->services_key), std::string(engine->caption),
                     std::string(engine->default_site), std::move(built_in),
                     engine->definition == nullptr});
  }
  return sites;
}

std::string unconfigured_site_line(const EngineRow& engine) {
  return gbk("<<<" + std::string(engine.caption) +
             "的站点还没有设置，请到“站点设置”页添加它的站点地址！\r\n");
}

std::string no_sites_line(const EngineList& engines, const ServiceAddresses& addresses) {
  for (const EngineRow* engine : engines.searchable())
    if (!engine_unconfigured(addresses, *engine)) return {};
  return gbk("<<<温馨提示：搜索引擎的站点都还没有设置，请先到“站点设置”页添加站点地址！\r\n");
}

}  // namespace trovix
