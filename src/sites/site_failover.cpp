/*
 * Opens a site by trying its mirror addresses in turn. It remembers, per key and for the rest of
 * the process, which address answered, so later calls start there. One mutex guards that map, held
 * only while reordering or recording and never across a request.
 */
#include "sites/site_failover.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "web/request_scope.h"

namespace trovix {

namespace {

std::mutex memory_mutex;
// The address that answered last, by the site's key.
std::map<std::string, std::string, std::less<>>& working_sites() {
  static std::map<std::string, std::string, std::less<>> sites;
  return sites;
}

void put_remembered_first(std::string_view key, std::vector<std::string>& sites) {
  std::lock_guard lock(memory_mutex);
  const auto known = working_sites().find(key);
  if (known == working_sites().end()) return;
  const auto at = std::find(sites.begin(), sites.end(), known->second);
  // rotate moves the remembered address to the front and keeps the others in order: [a, b, c] with
  // c remembered becomes [c, a, b].
  if (at != sites.end()) std::rotate(sites.begin(), at, at + 1);
}

}  // namespace

OpenedSite open_site(std::string_view key, std::vector<std::string> sites,
                     const FirstRequestTo& first_request) {
  put_remembered_first(key, sites);
  OpenedSite opened;
  for (const std::string& site : sites) {
    opened.site = site;
    opened.first = first_request(site);
    if (opened.first.answered) {
      if (sites.size() > 1) {
        std::lock_guard lock(memory_mutex);
        working_sites()[std::string(key)] = site;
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
