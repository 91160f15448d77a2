// Sites in the shape of the program's, for the tests of the services file
// and its editing: keys engine1 … engine6 at built-in addresses under
// ".invalid", those of 1, 2 and 4 ending with "/" and that of 6 on https.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sites/service_addresses.h"
#include "sites/sites_draft.h"

namespace trovix::testing {

inline const std::vector<SiteDefault>& six_sites() {
  static const std::vector<SiteDefault> sites = {
      {"engine1", "http://engine1.invalid/"}, {"engine2", "http://engine2.invalid/"},
      {"engine3", "http://engine3.invalid"},  {"engine4", "http://engine4.invalid/"},
      {"engine5", "http://engine5.invalid"},  {"engine6", "https://engine6.invalid"}};
  return sites;
}

// The first address of the site `key`, empty when the services know no such site.
inline std::string first_site(const ServiceAddresses& a, std::string_view key) {
  const std::vector<std::string> sites = a.site_addresses(key);
  return sites.empty() ? std::string() : sites.front();
}

inline ServiceAddresses six_site_defaults() { return default_service_addresses(six_sites()); }

// The sites page's lists of the same sites, captioned "站点1" … "站点6".
inline std::vector<DraftSite> six_draft_sites() {
  std::vector<DraftSite> sites;
  for (const SiteDefault& site : six_sites())
    sites.push_back({site.key, "站点" + site.key.substr(6), site.address});
  return sites;
}

}  // namespace trovix::testing
