// The sites page's rewrite of the services file over arbitrary files and
// values: a save that is not refused loads as exactly the lists asked for and
// keeps every line it did not touch byte for byte; a list of addresses the
// page accepts is never refused (nor is a removal). Input: one byte choosing
// the edits (two bits a site: keep, set, remove), then the file, then after
// a NUL byte the value written.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "search/engine_sites.h"
#include "sites/service_addresses.h"
#include "sites/services_edit.h"
#include "sites/site_list.h"

namespace {

using namespace trovix;

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t end = text.find('\n', begin);
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(begin, next - begin));
    begin = next;
  }
  return lines;
}

bool untouched_lines_kept(std::string_view before, std::string_view after,
                          const std::vector<KeyChange>& changes) {
  const std::vector<std::string_view> new_lines = lines_of(after);
  ServicesReader reader;
  std::size_t at = 0;
  for (const std::string_view line : lines_of(before)) {
    const ServicesLine read = reader.read(line.substr(0, line.find('\n')));
    bool touched = false;
    if (read.kind == ServicesLineKind::key && !reader.section().empty())
      for (const KeyChange& change : changes)
        touched |= change.section == reader.section() && change.key == read.name;
    if (touched) continue;
    // A last line without its end may have gained one.
    auto same = [&](std::string_view now) {
      if (now == line) return true;
      if (line.ends_with('\n') || !now.starts_with(line)) return false;
      const std::string_view added = now.substr(line.size());
      return added == "\n" || added == "\r\n";
    };
    while (at < new_lines.size() && !same(new_lines[at])) ++at;
    if (at == new_lines.size()) return false;
    ++at;
  }
  return true;
}

// A list as the sites page writes it: addresses it accepts, one blank apart.
bool plain_list(std::string_view value) {
  if (value.empty()) return false;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t blank = value.find(' ', begin);
    if (address_refusal(value.substr(begin, blank - begin))) return false;
    if (blank == std::string_view::npos) return true;
    begin = blank + 1;
  }
}

std::map<std::string, std::vector<std::string>> loaded_sites(std::string_view text) {
  ServiceAddresses loaded = default_service_addresses();
  parse_service_addresses(text, "fuzz.ini", loaded);
  return {loaded.sites.begin(), loaded.sites.end()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned choice = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t separator = rest.find('\0');
  const std::string_view text = rest.substr(0, separator);
  const std::string value(separator == std::string_view::npos ? std::string_view("http://a/")
                                                              : rest.substr(separator + 1));
  std::vector<KeyChange> changes;
  const char* keys[] = {"engine1", "engine2", "engine3", "engine4"};
  for (int k = 0; k < 4; ++k) {
    const unsigned what = (choice >> (2 * k)) & 3u;
    if (what == 1) changes.push_back({"sites", keys[k], value});
    if (what == 2) changes.push_back({"sites", keys[k], std::nullopt});
  }

  const std::string after = rewrite_services_text(text, changes);
  if (services_rewrite_refusal(after, changes)) {
    FUZZ_CHECK(!plain_list(value));
    return 0;
  }
  const ServiceAddresses defaults = default_service_addresses();
  std::map<std::string, std::vector<std::string>> expected = loaded_sites(text);
  for (const KeyChange& change : changes) {
    if (!change.value) {
      expected[change.key] = defaults.site_addresses(change.key);
      continue;
    }
    // The loader's rule for a list: its addresses; a value naming none
    // leaves what the lines before it set, and every line of the key now
    // holds that value, so the built-in address stays.
    const SiteList list = parse_site_list(*change.value);
    expected[change.key] =
        list.addresses.empty() ? defaults.site_addresses(change.key) : list.addresses;
  }
  FUZZ_CHECK(loaded_sites(after) == expected);
  FUZZ_CHECK(untouched_lines_kept(text, after, changes));
  return 0;
}
