#include "search/engine_sites.h"

namespace trovix {

ServiceAddresses default_service_addresses(const EngineList& engines) {
  std::vector<SiteDefault> sites;
  for (const EngineRow* engine : engines.rows())
    if (!engine->services_key.empty())
      sites.push_back({std::string(engine->services_key), std::string(engine->default_site)});
  return default_service_addresses(sites);
}

std::vector<std::string> engine_sites(const ServiceAddresses& addresses, const EngineRow& engine) {
  std::vector<std::string> sites = addresses.site_addresses(engine.services_key);
  if (sites.empty()) sites.emplace_back(engine.default_site);
  return sites;
}

bool engine_unconfigured(const ServiceAddresses& addresses, const EngineRow& engine) {
  for (const std::string& site : engine_sites(addresses, engine))
    if (site != engine.default_site) return false;
  return true;
}

}  // namespace trovix
